#pragma once

#include "Cleanup/ToolInventory.h"
#include "Features/ToolCards/DeveloperReport.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// What outside tools hold right now, one state per rule id (per engine folder for Docker, inventoryKey):
// asked once, kept until the next reset, answers that come after a reset dropped. Main thread only; the tools
// are asked on worker threads.
class ToolInventories : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Grows with every change of the states, so bindings over them follow.
    Q_PROPERTY(int revision READ revision NOTIFY statesChanged)

public:
    using States = DeveloperTool::InventoryStates;

    // A rule whose objects a report's tools hold, and the folder they are listed in.
    struct Target {
        std::string ruleID;
        std::string folder;
        friend bool operator==(const Target&, const Target&) = default;
    };

    explicit ToolInventories(std::shared_ptr<ToolInventorying> tools, QObject* parent = nullptr);
    ~ToolInventories() override; // waits for the listings under way

    // The one instance of the process, over the standard tool bridge of the user's home.
    static ToolInventories& shared();
    static ToolInventories* create(QQmlEngine*, QJSEngine*);

    const States& states() const { return states_; }
    // Notifies only when the map differs.
    void setStates(States states);
    std::int64_t generation() const { return generation_; }
    // A new scan, or a clean run that removed tool objects: every rule is asked again next time,
    // and listings still under way leave no trace.
    Q_INVOKABLE void reset();

    // Starts listing the rule's objects unless it has a state; true when it started.
    bool load(const std::string& ruleID, const std::string& folder);
    // One listing for the rules without a state whose objects lie in one folder: the tool is asked
    // once for all of them. How many rules it covers.
    int load(const std::vector<std::string>& ruleIDs, const std::string& folder);
    // Starts a listing for each target of the tools without a state; how many started.
    int loadMissing(const std::vector<DeveloperTool>& tools);
    // Anchored items with their anchor, and the simulators item with the folder of its first entry.
    static std::vector<Target> targets(const std::vector<DeveloperTool>& tools);

    int revision() const { return revision_; }
    // Listings whose answer has not come back yet, dropped ones included.
    int loadsUnderWay() const { return underWay_; }

signals:
    void statesChanged();

private:
    void answer(const std::string& key, std::int64_t generation, ToolInventoryState state);
    void changed();

    std::shared_ptr<ToolInventorying> tools_;
    States states_;
    std::int64_t generation_ = 0;
    int revision_ = 0;
    int underWay_ = 0;
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

} // namespace kelvarin
