#pragma once

#include "Integrations/CommandRunning.h"
#include "Integrations/ToolCatalog.h"
#include "Integrations/ToolEnvironment.h"
#include "Integrations/ToolLocator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// What a ready check found; the clean command runs with the same executable and context.
struct ToolInfo {
    std::string ruleID;
    std::string name;
    std::string executable;
    ToolVersion version;
    std::string reportedFolder;
    CommandContext context;

    friend bool operator==(const ToolInfo&, const ToolInfo&) = default;
};

struct ToolCheck {
    enum class Kind { ready, unsupported, otherFolder, failed, notFound };
    Kind kind = Kind::notFound;
    std::optional<ToolInfo> readyInfo = {};  // ready
    std::optional<ToolVersion> version = {}; // unsupported
    std::string text = {};                   // otherFolder: the reported folder; failed: why

    static ToolCheck ready(ToolInfo info) { return {Kind::ready, std::move(info)}; }
    static ToolCheck unsupported(ToolVersion version) { return {Kind::unsupported, std::nullopt, version}; }
    static ToolCheck otherFolder(std::string folder) {
        return {Kind::otherFolder, std::nullopt, std::nullopt, std::move(folder)};
    }
    static ToolCheck failed(std::string why) {
        return {Kind::failed, std::nullopt, std::nullopt, std::move(why)};
    }
    static ToolCheck notFound() { return {}; }

    // The info of a ready check; absent otherwise.
    const std::optional<ToolInfo>& info() const { return readyInfo; }

    friend bool operator==(const ToolCheck&, const ToolCheck&) = default;
};

// How a clean or delete command ended.
struct ToolCleanRun {
    enum class Kind { succeeded, failed, timedOut, couldNotRun };
    Kind kind = Kind::couldNotRun;
    std::int32_t exitStatus = 0; // failed
    std::string message = {};    // failed: the failure line

    static ToolCleanRun succeeded() { return {Kind::succeeded}; }
    static ToolCleanRun failed(std::int32_t status, std::string message) {
        return {Kind::failed, status, std::move(message)};
    }
    static ToolCleanRun timedOut() { return {Kind::timedOut}; }
    static ToolCleanRun couldNotRun() { return {Kind::couldNotRun}; }
    // The answer of a finished, timed-out, unstartable or killed command.
    static ToolCleanRun from(const CommandRun& run);

    friend bool operator==(const ToolCleanRun&, const ToolCleanRun&) = default;
};

// "It could not be started.", "It did not answer in time.", "It was stopped."; empty for a finished run.
std::string_view runText(const CommandRun& run);
inline constexpr std::string_view unreadableAnswerText = "The tool's answer could not be read.";
// The last non-blank line of the error output (of the standard output when the error output is
// empty), trimmed, at most 200 characters.
std::string failureMessage(const CommandOutput& output);

// Checks that a package manager may empty the cache folder a rule matched, and runs its command.
struct ToolProbe {
    std::shared_ptr<CommandRunning> runner;
    ToolLocator locator;
    std::string home;
    ToolWorkArea workArea;
    std::map<std::string, std::string> extraEnvironment = {};
    CommandRunning::Duration queryTimeout = std::chrono::seconds(10);
    CommandRunning::Duration cleanTimeout = std::chrono::seconds(300);

    ToolCheck check(const ToolProfile& profile, std::string_view folder) const;
    // A stop request ends the command early (CommandRunning::executeStoppable).
    ToolCleanRun clean(const ToolProfile& profile, const ToolInfo& info, std::stop_token stop = {}) const;

private:
    ToolCheck checkCandidate(const ToolProfile& profile, const ToolLaunch& launch,
                             std::string_view folder) const;
};

} // namespace kelvarin
