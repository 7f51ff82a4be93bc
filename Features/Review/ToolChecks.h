#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include "Cleanup/ToolCommand.h"
#include "Cleanup/ToolObject.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// Whether one Review line's tool can act: ready with the tool found, unavailable with the reason,
// or a check still running.
struct ToolCheckState {
    struct Checking {
        friend bool operator==(const Checking&, const Checking&) = default;
    };
    std::variant<ToolDescription, ToolProblem, Checking> value;

    static ToolCheckState ready(ToolDescription tool) { return {std::move(tool)}; }
    static ToolCheckState unavailable(ToolProblem problem) { return {std::move(problem)}; }
    static ToolCheckState checking() { return {Checking{}}; }

    const ToolDescription* tool() const { return std::get_if<ToolDescription>(&value); }
    const ToolProblem* problem() const { return std::get_if<ToolProblem>(&value); }
    bool isChecking() const { return std::holds_alternative<Checking>(value); }

    // For a line standing for several: none for none; checking while any is unknown or checking;
    // else the first ready one; else the first.
    static std::optional<ToolCheckState> combined(const std::vector<std::optional<ToolCheckState>>& states);

    friend bool operator==(const ToolCheckState&, const ToolCheckState&) = default;
};

// Per Review line, whether its outside tool can act. One check per line until the next reset: a
// tool found unavailable is not asked again. Answers that arrive after a reset are dropped. Main
// thread only; the tools are asked on worker threads.
class ToolChecks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY statesChanged)

public:
    using States = std::map<std::string, ToolCheckState>;

    explicit ToolChecks(std::shared_ptr<ToolCommandPerforming> tools, QObject* parent = nullptr);
    ~ToolChecks() override; // waits for the checks under way

    // The one instance of the process, over the standard tool bridge.
    static ToolChecks& shared();
    static ToolChecks* create(QQmlEngine*, QJSEngine*);

    // Rule id, "|", folder; with an object further "|", its kind's case name, ":" and its id.
    static std::string key(const std::string& ruleID, const std::string& folder,
                           const std::optional<ToolObject>& object);

    std::optional<ToolCheckState> state(const std::string& ruleID, const std::string& folder,
                                        const std::optional<ToolObject>& object) const;
    // Starts a check of the line unless its state is known.
    void check(const std::string& ruleID, const std::string& folder, const std::optional<ToolObject>& object);

    const States& states() const { return states_; }
    // Notifies only when the value differs.
    void setStates(States states);
    // Forgets every state; checks still running drop their answers. The shell calls it when the
    // startup disk counts a new scan.
    Q_INVOKABLE void reset() { setStates({}); }

    // QML: the folder is a key (FileTexts' pathKey), so its bytes are exact; the object is a map
    // with "kind" (case name) and "id", or empty. An empty folder stays empty. The state map holds
    // "state" ("" unknown, "checking", "ready", "unavailable"); ready: "name", "version",
    // "executable"; unavailable: "problem" (case name), "tool", "text".
    Q_INVOKABLE void check(const QString& ruleID, const QString& folderKey, const QVariantMap& object);
    Q_INVOKABLE QVariantMap stateOf(const QString& ruleID, const QString& folderKey,
                                    const QVariantMap& object) const;

    // Grows with every change of the states, so QML bindings that read stateOf follow.
    int revision() const { return revision_; }
    // Checks whose answer has not come back yet, dropped ones included.
    int checksUnderWay() const { return underWay_; }

signals:
    void statesChanged();

private:
    void answer(const std::string& key, ToolCheckState state);

    std::shared_ptr<ToolCommandPerforming> tools_;
    States states_;
    int revision_ = 0;
    int underWay_ = 0;
    ThreadList workers_;
};

// The text of a problem's kind: "notFound", "unsupported", ... "noCommand".
template <>
inline constexpr auto enumNames<ToolProblem::Kind> = nameTable<ToolProblem::Kind>({
    {ToolProblem::Kind::notFound, "notFound"},
    {ToolProblem::Kind::unsupported, "unsupported"},
    {ToolProblem::Kind::otherFolder, "otherFolder"},
    {ToolProblem::Kind::failed, "failed"},
    {ToolProblem::Kind::noCommand, "noCommand"},
    {ToolProblem::Kind::notRunning, "notRunning"},
    {ToolProblem::Kind::objectGone, "objectGone"},
    {ToolProblem::Kind::objectBlocked, "objectBlocked"},
    {ToolProblem::Kind::objectChanged, "objectChanged"},
});

} // namespace kelvarin
