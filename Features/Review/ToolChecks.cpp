#include "Features/Review/ToolChecks.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/Review/ToolStatusText.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QPointer>

#include <cstdlib>

namespace kelvarin {
namespace {

// The object of a QML line: a map with "kind" and "id" (and, for the digest test, "facts").
std::optional<ToolObject> objectOf(const QVariantMap& map) {
    if (map.isEmpty())
        return std::nullopt;
    const auto kind = parse<ToolObjectKind>(map.value("kind").toString().toStdString());
    if (!kind)
        return std::nullopt;
    ToolObject object;
    object.kind = *kind;
    object.id = map.value("id").toString().toStdString();
    object.name = map.value("name").toString().toStdString();
    if (const QString context = map.value("context").toString(); !context.isEmpty())
        object.context = context.toStdString();
    const QVariantMap facts = map.value("facts").toMap();
    for (auto fact = facts.begin(); fact != facts.end(); ++fact)
        object.facts.emplace(fact.key().toStdString(), fact.value().toString().toStdString());
    return object;
}

// What a line shows of a readiness answer: the tool of a prepared command, or the problem.
ToolCheckState shownState(const ToolReadiness& readiness) {
    if (const auto* command = std::get_if<PreparedToolCommand>(&readiness.value))
        return ToolCheckState::ready(command->tool);
    return ToolCheckState::unavailable(std::get<ToolProblem>(readiness.value));
}

} // namespace

std::optional<ToolCheckState>
ToolCheckState::combined(const std::vector<std::optional<ToolCheckState>>& states) {
    if (states.empty())
        return std::nullopt;
    for (const auto& state : states)
        if (!state || state->isChecking())
            return checking();
    for (const auto& state : states)
        if (state->tool())
            return state;
    return states.front();
}

ToolChecks::ToolChecks(std::shared_ptr<ToolCommandPerforming> tools, QObject* parent)
    : QObject(parent), tools_(std::move(tools)) {}

ToolChecks::~ToolChecks() {
    workers_.clear(); // joins; their answers find no receiver
}

ToolChecks& ToolChecks::shared() {
    static ToolChecks* const checks = [] {
        auto* made = new ToolChecks(ToolCommandBridge::standard(FileSystemEnvironment::homeFolderOrRoot()));
        // The shared checks are never destroyed, so their threads are settled as the program
        // exits: a finished one is joined, one still waiting on its tool is let go rather than
        // holding the exit for the tool's time limit.
        std::atexit([] { shared().workers_.settle(); });
        return made;
    }();
    return *checks;
}

ToolChecks* ToolChecks::create(QQmlEngine*, QJSEngine*) {
    ToolChecks* checks = &shared();
    QJSEngine::setObjectOwnership(checks, QJSEngine::CppOwnership);
    return checks;
}

std::string ToolChecks::key(const std::string& ruleID, const std::string& folder,
                            const std::optional<ToolObject>& object) {
    std::string out = ruleID + "|" + folder;
    if (object)
        out += "|" + std::string(name(object->kind)) + ":" + object->id;
    return out;
}

std::optional<ToolCheckState> ToolChecks::state(const std::string& ruleID, const std::string& folder,
                                                const std::optional<ToolObject>& object) const {
    const auto found = states_.find(key(ruleID, folder, object));
    if (found == states_.end())
        return std::nullopt;
    return found->second;
}

void ToolChecks::setStates(States states) {
    if (states == states_)
        return;
    states_ = std::move(states);
    ++revision_;
    emit statesChanged();
}

void ToolChecks::check(const std::string& ruleID, const std::string& folder,
                       const std::optional<ToolObject>& object) {
    std::string lineKey = key(ruleID, folder, object);
    if (states_.contains(lineKey))
        return;
    states_.emplace(lineKey, ToolCheckState::checking());
    ++revision_;
    emit statesChanged();
    ++underWay_;
    QPointer<ToolChecks> guard(this);
    // Without a bridge no tool can be asked: every line has no command.
    workers_.start(
        "Review.toolCheck", [guard, tools = tools_, ruleID, folder, object, lineKey = std::move(lineKey)] {
            // The prepared command is dropped here, with the work folder it holds: the main thread
            // never removes files.
            ToolCheckState state = shownState(tools ? tools->prepare(ruleID, folder, object)
                                                    : ToolReadiness::unavailable(ToolProblem::noCommand()));
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, lineKey, state = std::move(state)]() mutable {
                    if (guard)
                        guard->answer(lineKey, std::move(state));
                },
                Qt::QueuedConnection);
        });
}

void ToolChecks::answer(const std::string& key, ToolCheckState state) {
    --underWay_;
    const auto found = states_.find(key);
    // After a reset, or once another answer is in, this one is late.
    if (found == states_.end() || !found->second.isChecking())
        return;
    found->second = std::move(state);
    ++revision_;
    emit statesChanged();
}

void ToolChecks::check(const QString& ruleID, const QString& folderKey, const QVariantMap& object) {
    if (const auto folder = pathOfKey(folderKey))
        check(ruleID.toStdString(), *folder, objectOf(object));
}

QVariantMap ToolChecks::stateOf(const QString& ruleID, const QString& folderKey,
                                const QVariantMap& object) const {
    QVariantMap map;
    const auto folder = pathOfKey(folderKey);
    const auto found = folder ? state(ruleID.toStdString(), *folder, objectOf(object)) : std::nullopt;
    if (!found) {
        map["state"] = QString();
    } else if (const ToolDescription* tool = found->tool()) {
        map["state"] = "ready";
        map["name"] = QString::fromStdString(tool->name);
        map["version"] = QString::fromStdString(tool->version);
        map["executable"] = QString::fromStdString(tool->executable);
    } else if (const ToolProblem* problem = found->problem()) {
        map["state"] = "unavailable";
        map["problem"] = QString::fromStdString(std::string(name(problem->kind)));
        map["tool"] = QString::fromStdString(problem->tool);
        map["text"] = QString::fromStdString(problem->text);
    } else {
        map["state"] = "checking";
    }
    map["statusText"] = toolStatusText(found, FileSystemEnvironment::homeFolderOrRoot());
    return map;
}

} // namespace kelvarin
