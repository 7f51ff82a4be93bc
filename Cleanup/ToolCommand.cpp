/*
 * Translates a tool's problem into the reason a cleanup records, and packs a runner, a tool and
 * its arguments into a command that runs later. Nothing starts when commandThrough is called: the
 * closure it returns starts the tool, and cleanOutcome turns the finished run into an outcome.
 */
#include "Cleanup/ToolCommand.h"

#include "Integrations/ToolProbe.h"

namespace kelvarin {

CleanupReason ToolProblem::reason() const {
    using Code = CleanupReason::Code;
    switch (kind) {
    case Kind::notFound:
        return {Code::toolNotFound, tool};
    case Kind::unsupported:
        // The detail joins tool and version, so tool "podman" with text "3.4.0" gives "podman
        // 3.4.0".
        return {Code::toolUnsupportedVersion, tool + " " + withoutURLCredentials(text)};
    case Kind::otherFolder:
        return {Code::toolOtherFolder, withoutURLCredentials(text)};
    case Kind::failed:
        return {Code::toolCheckFailed, withoutURLCredentials(text)};
    case Kind::noCommand:
        return {Code::notCleanable, std::nullopt};
    case Kind::notRunning:
        return {Code::toolNotRunning, tool};
    case Kind::objectGone:
        return {Code::toolObjectGone, tool};
    case Kind::objectBlocked:
        return {Code::toolObjectBlocked, withoutURLCredentials(text)};
    case Kind::objectChanged:
        // An object that only changed size is the one reviewed, changed as a file that grew.
        if (!text.empty())
            return {Code::changedSize, text};
        return {Code::toolObjectChanged, tool};
    }
    // Every case above returns, so only a value outside the enumerators gets here.
    return {Code::notCleanable, std::nullopt};
}

std::optional<std::string> ToolProblem::toolName() const {
    // noCommand() leaves the tool empty, so none is answered instead of an empty name.
    if (kind == Kind::noCommand)
        return std::nullopt;
    return tool;
}

ToolCleanOutcome cleanOutcome(const CommandRun& run) {
    switch (run.kind()) {
    case CommandRun::Kind::finished:
        if (run.output()->exitStatus == 0)
            return {ToolCleanOutcome::Kind::succeeded, {}};
        return {ToolCleanOutcome::Kind::failed, failureMessage(*run.output())};
    case CommandRun::Kind::timedOut:
        return {ToolCleanOutcome::Kind::timedOut, {}};
    case CommandRun::Kind::couldNotStart:
    case CommandRun::Kind::killed:
        break;
    }
    return {ToolCleanOutcome::Kind::couldNotRun, {}};
}

PreparedToolCommand commandThrough(std::shared_ptr<CommandRunning> runner, ToolDescription tool,
                                   std::vector<std::string> arguments, CommandContext context,
                                   CommandRunning::Duration timeout) {
    // Copied before the move below: the braces initialise left to right, so the closure's captures
    // would read the executable from a tool already moved from.
    std::string executable = tool.executable;
    return PreparedToolCommand{
        std::move(tool),
        [runner = std::move(runner), executable = std::move(executable), arguments = std::move(arguments),
         context = std::move(context), timeout](std::stop_token stop) {
            return cleanOutcome(
                runner->executeStoppable(executable, arguments, context, timeout, std::move(stop)));
        }};
}

} // namespace kelvarin
