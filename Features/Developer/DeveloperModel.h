#pragma once

#include "Features/Developer/DeveloperStrip.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ToolCards/DeveloperReport.h"
#include "Features/ToolCards/DeveloperReviewState.h"
#include "Features/Trips/TripModels.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "Rules/InactivityPolicy.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

class ReviewStore;
class SettingsStore;
class ToolChecks;
class ToolInventories;

// One project a report's entries belong to, as the project picker lists it.
struct DeveloperProjectChoice {
    std::string id; // the project folder's path, else the project's name
    std::string title;
    friend bool operator==(const DeveloperProjectChoice&, const DeveloperProjectChoice&) = default;

    // Every project of the report once, a name two folders share told apart by the folder above;
    // in the desktop's order of their titles.
    static std::vector<DeveloperProjectChoice> of(const DeveloperReport& report);
};

// The Developer section's state: the report of the startup disk's latest scan, rebuilt off the
// main thread for each revision while the section shows, the user's narrowing choices, the selected
// tool, the inactivity policy's operations and sending items to Review. Main thread only. What is
// derived from the inputs is worked out once per change of them; the age cut reads the clock on
// every read, so it moves with time without a new scan.
class DeveloperModel : public QObject, public DeveloperTripModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(kelvarin::ScanSession* session READ sessionObject CONSTANT)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(Screen screenState READ screenState NOTIFY screenStateChanged)
    Q_PROPERTY(bool hasMovedEntries READ hasMovedEntries NOTIFY derivedChanged)

public:
    enum class Screen { idle, scanning, failed, building, empty, tools };
    Q_ENUM(Screen)

    using Date = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
        // The files open in running processes, read at most every 2 s when items are built.
        std::function<std::optional<OpenFileSnapshot>()> openFiles = [] { return OpenFiles::read(); };
    };

    DeveloperModel(ScanSession& session, ReviewStore& review, SettingsStore& settings, ToolChecks& checks,
                   ToolInventories& inventories, Dependencies dependencies, QObject* parent = nullptr);
    ~DeveloperModel() override;

    ScanSession& session() const { return session_; }
    ScanSession* sessionObject() const { return &session_; }
    ToolInventories& inventories() const { return inventories_; }

    // The follow loop runs while the section shows: starting it catches up with one build, and the
    // Review tray's moved paths are copied in then and on every change.
    bool isRunning() const { return running_; }
    void setRunning(bool running);

    DeveloperFilter filter() const override { return filter_; }
    void setFilter(DeveloperFilter filter) override;
    DeveloperAge age() const override { return age_; }
    void setAge(DeveloperAge age) override;
    DeveloperUsage usage() const override { return usage_; }
    void setUsage(DeveloperUsage usage) override;
    std::optional<std::string> project() const override { return project_; }
    void setProject(std::optional<std::string> project) override;
    std::optional<std::string> selection() const override { return selection_; }
    void setSelection(std::optional<std::string> selection) override;
    std::optional<std::string> arrival() const override { return arrival_; }
    void setArrival(std::optional<std::string> arrival) override;
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    void setMovedPaths(std::set<std::string> paths);
    // None until a build finished for the shown revision.
    const std::shared_ptr<const DeveloperReport>& report() const { return report_; }
    void setReport(std::shared_ptr<const DeveloperReport> report);
    int shownRevision() const { return shownRevision_; }

    Screen screenState() const;
    // The report without entries active since the age's cutoff and without moved entries.
    const DeveloperReport& ageFilteredReport() const;
    // Its tools with the loaded inventories attached, made again only when an input changes.
    const SharedList<DeveloperTool>& ageFilteredTools() const;
    // That, narrowed by class, usage and project.
    const DeveloperReport& visibleReport() const;
    bool hasMovedEntries() const;
    // The visible tool the selection names, else the first visible one; valid until the next change.
    const DeveloperTool* selectedTool() const;
    const std::vector<DeveloperProjectChoice>& projectChoices() const;
    // The cutoff of the age as of now; none for any age.
    std::optional<Date> ageCutoff() const;

    // The inactivity policy: normalised, stored and saved through the settings, whose change the
    // root passes on to the sessions and the Review tray.
    void applyPolicy(InactivityPolicy policy);
    void keepActive(const std::string& path, std::int64_t days, bool forEver);
    void ignore(const std::string& path);
    void unignore(const std::string& path);
    // The selected tool's projects as of the last scan; empty without a tool or a scan.
    const DeveloperStrip& strip() const;

    // The visible tools with the loaded inventories attached, and each item's Review control,
    // worked out once per change of the report, the narrowing, the Review list, its adding, the
    // tool checks or the inventories.
    // One shared list, made again only when an input changes, so holders compare it by identity.
    const SharedList<DeveloperTool>& shownTools() const;
    const std::vector<std::vector<DeveloperReviewState>>& shownReviewStates() const;
    DeveloperReviewState reviewState(const DeveloperItem& item) const;
    const DeveloperReviewFacts& reviewFacts() const;
    // Sends what the item can offer to Review; false when nothing was started. When nothing goes
    // in, `refused` gets why (at once, or on the main thread once the store answered).
    bool sendToReview(const DeveloperItem& item, std::function<void(const QString&)> refused = {});
    // Starts the tool checks of the report's tool-command folders and the missing inventories.
    void loadToolStates();
    static void loadToolStates(const std::vector<DeveloperTool>* tools, ToolChecks& checks,
                               ToolInventories& inventories);

    // The follow loop's step, for tests: brings the report in line with the session's revision.
    void refresh();
    // For tests: a build or a send is under way.
    bool isBusy() const { return !tasks_.empty() || refreshes_.isRefreshing(); }
    int buildCount() const { return buildCount_; }

Q_SIGNALS:
    void runningChanged();
    void filterChanged();
    void ageChanged();
    void usageChanged();
    void projectChanged();
    void selectionChanged();
    void arrivalChanged();
    void movedPathsChanged();
    void reportChanged();
    void screenStateChanged();
    // Anything derived from the inputs may differ.
    void derivedChanged();
    // The shown tools or their Review states may differ.
    void reviewStatesChanged();

private:
    struct Derived;
    void requestRefresh();
    void finishRefresh();
    void inputsChanged();
    void reviewInputsChanged();
    void changePolicy(const std::function<void(InactivityPolicy&)>& change, const std::string& path);
    const Derived& derived() const;
    double scanDate() const;

    ScanSession& session_;
    ReviewStore& review_;
    SettingsStore& settings_;
    ToolChecks& checks_;
    ToolInventories& inventories_;
    Dependencies deps_;

    DeveloperFilter filter_ = DeveloperFilter::all;
    DeveloperAge age_ = DeveloperAge::any;
    DeveloperUsage usage_ = DeveloperUsage::all;
    std::optional<std::string> project_;
    std::optional<std::string> selection_;
    std::optional<std::string> arrival_;
    std::set<std::string> movedPaths_;
    std::shared_ptr<const DeveloperReport> report_;
    std::vector<DeveloperProjectChoice> choices_;
    int shownRevision_ = 0;

    std::uint64_t inputs_ = 0;       // grows with every change of an input of the derived values
    std::uint64_t reviewInputs_ = 0; // and of the Review states
    mutable std::unique_ptr<Derived> derived_;
    mutable std::vector<std::unique_ptr<Derived>> retired_; // freed as the event loop turns
    mutable std::optional<DeveloperReviewFacts> facts_;

    bool running_ = false;
    int buildCount_ = 0;
    SerialRefresh refreshes_;
    QMetaObject::Connection revisionConnection_;
    QMetaObject::Connection movedConnection_;
    MainThreadTasks tasks_{*this};
};

} // namespace kelvarin
