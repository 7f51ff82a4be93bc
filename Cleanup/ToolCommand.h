#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/ToolObject.h"
#include "Integrations/CommandRunning.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace kelvarin {

// A ready tool as the user is told about it.
struct ToolDescription {
    std::string name;
    std::string version; // "major.minor.patch"
    std::string executable;
    friend bool operator==(const ToolDescription&, const ToolDescription&) = default;
};

// Why a tool cannot act on an item now. Every case but noCommand names the tool.
struct ToolProblem {
    enum class Kind {
        notFound,
        unsupported,
        otherFolder,
        failed,
        noCommand,
        notRunning,
        objectGone,
        objectBlocked,
        objectChanged
    };
    Kind kind = Kind::noCommand;
    std::string tool;
    // The version, folder, message or reason, for the cases that carry one; for objectChanged, the
    // size at review and now joined by " -> " when the object only grew or shrank.
    std::string text;

    static ToolProblem noCommand() { return {Kind::noCommand, {}, {}}; }

    // The reason recorded for the problem.
    CleanupReason reason() const;
    std::optional<std::string> toolName() const;

    friend bool operator==(const ToolProblem&, const ToolProblem&) = default;
};

// How one run of a prepared command ended.
struct ToolCleanOutcome {
    enum class Kind { succeeded, failed, timedOut, couldNotRun };
    Kind kind = Kind::couldNotRun;
    std::string message; // failed only; may be empty
    friend bool operator==(const ToolCleanOutcome&, const ToolCleanOutcome&) = default;
};

// A checked command that can run now, once. `run` keeps its own time limit and never throws; a
// stop request ends it early (the program is quitting) with timedOut, unless the tool had already
// ended by itself.
struct PreparedToolCommand {
    ToolDescription tool;
    std::function<ToolCleanOutcome(std::stop_token)> run;
};

struct ToolReadiness {
    std::variant<PreparedToolCommand, ToolProblem> value;

    static ToolReadiness ready(PreparedToolCommand command) { return {std::move(command)}; }
    static ToolReadiness unavailable(ToolProblem problem) { return {std::move(problem)}; }

    std::optional<ToolProblem> problem() const {
        if (const auto* p = std::get_if<ToolProblem>(&value))
            return *p;
        return std::nullopt;
    }
};

// Checks made together, such as a run's checks of many objects before it acts: what a tool told
// one check of the group, asked after the group began, serves the group's later checks, so a group
// asks a Docker engine for its objects once, not once per object. The caller holds it for the
// group's life; an implementation keeps in it what its checks share.
class ToolCheckGroup {
public:
    virtual ~ToolCheckGroup() = default;
};

// The one way the cleanup reaches outside tools; the Review tray supplies the implementation.
class ToolCommandPerforming {
public:
    virtual ~ToolCommandPerforming() = default;
    virtual ToolReadiness prepare(const std::string& ruleID, const std::string& folder) = 0;
    // An implementation without tool objects answers noCommand for any object.
    virtual ToolReadiness prepare(const std::string& ruleID, const std::string& folder,
                                  const std::optional<ToolObject>& object) {
        if (object)
            return ToolReadiness::unavailable(ToolProblem::noCommand());
        return prepare(ruleID, folder);
    }
    // A new group of checks; none when the implementation's checks share nothing.
    virtual std::unique_ptr<ToolCheckGroup> beginGroup() { return nullptr; }
    // A check made within `group` (none: a check on its own).
    virtual ToolReadiness prepare(const std::string& ruleID, const std::string& folder,
                                  const std::optional<ToolObject>& object, ToolCheckGroup* group) {
        (void)group;
        return prepare(ruleID, folder, object);
    }
};

// How a run of a tool's command ended: exit status 0 succeeded, another status failed with the
// tool's failure line, a time-out timedOut, anything else couldNotRun.
ToolCleanOutcome cleanOutcome(const CommandRun& run);

// A command that runs the tool's executable with `arguments` (an argument vector, never a shell
// line) through the command runner, within `timeout`.
PreparedToolCommand commandThrough(std::shared_ptr<CommandRunning> runner, ToolDescription tool,
                                   std::vector<std::string> arguments, CommandContext context,
                                   CommandRunning::Duration timeout);

} // namespace kelvarin
