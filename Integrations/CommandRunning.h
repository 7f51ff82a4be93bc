#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class WorkFolder;

// How an outside program is started.
struct CommandContext {
    // When present, the program's whole environment: nothing of ours is added. When absent the
    // program inherits our environment.
    std::optional<std::map<std::string, std::string>> environment = {};
    // When absent the program inherits our working folder.
    std::optional<std::filesystem::path> currentDirectory = {};
    // The work folder made for this context's commands, kept while any copy of the context lives
    // and removed with the last one. Not part of what the context is: equality leaves it out.
    std::shared_ptr<const WorkFolder> workFolder = {};

    // Both fields absent.
    static const CommandContext& inherited();

    friend bool operator==(const CommandContext& a, const CommandContext& b) {
        return a.environment == b.environment && a.currentDirectory == b.currentDirectory;
    }
};

// What a finished program left. Both texts are decoded as UTF-8, invalid bytes becoming U+FFFD.
struct CommandOutput {
    std::int32_t exitStatus = 0;
    std::string standardOutput = {};
    std::string standardError = {};
    // Output is gathered up to a cap per stream (ProcessCommandRunner::outputCap); the rest is read
    // and dropped so the program never blocks on a full pipe. A cut output is never a whole answer:
    // readers of a listing treat it as no answer.
    bool truncated = false;

    friend bool operator==(const CommandOutput&, const CommandOutput&) = default;
};

// How a run ended.
class CommandRun final {
public:
    enum class Kind {
        finished,      // exited by itself, with any exit status
        couldNotStart, // the program could not be launched
        timedOut,      // the time-out passed before the result was in
        killed,        // ended through a signal the runner did not send
    };

    static CommandRun finished(CommandOutput output) { return CommandRun(Kind::finished, std::move(output)); }
    static CommandRun couldNotStart() { return CommandRun(Kind::couldNotStart, std::nullopt); }
    static CommandRun timedOut() { return CommandRun(Kind::timedOut, std::nullopt); }
    static CommandRun killed() { return CommandRun(Kind::killed, std::nullopt); }

    Kind kind() const { return kind_; }
    // The output of a finished run; absent for the other cases.
    const std::optional<CommandOutput>& output() const { return output_; }

    friend bool operator==(const CommandRun&, const CommandRun&) = default;

private:
    CommandRun(Kind kind, std::optional<CommandOutput> output) : kind_(kind), output_(std::move(output)) {}

    Kind kind_;
    std::optional<CommandOutput> output_;
};

// Starts every outside program. The one production form is ProcessCommandRunner; tests pass fakes.
class CommandRunning {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~CommandRunning() = default;

    // Runs `executable` (an absolute path) with `arguments` passed unchanged: no shell, no quoting, no
    // expansion. Never fails: every outcome is a CommandRun. Blocks the calling thread until the
    // result is in, so callers run it off the main thread.
    virtual CommandRun execute(const std::string& executable, const std::vector<std::string>& arguments,
                               const CommandContext& context, Duration timeout) = 0;
    // The same, ended early when `stop` is requested (the program is quitting): the program and
    // its helpers are stopped as at a time-out, within a short bounded wait, and the answer is
    // timedOut, unless the program had already ended by itself, whose answer it keeps. This default
    // ignores `stop` and runs the program to its end, for runners that cannot stop one early.
    virtual CommandRun executeStoppable(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const CommandContext& context, Duration timeout,
                                        std::stop_token stop) {
        (void)stop;
        return execute(executable, arguments, context, timeout);
    }

    // The output of a finished run whatever its exit status, with our own environment and working
    // folder; absent when the run did not finish.
    std::optional<CommandOutput> output(const std::string& executable,
                                        const std::vector<std::string>& arguments, Duration timeout);
};

// A tool's text as the history, the log and the screen get it: user names and passwords in URLs
// removed, since tools echo the registry URLs they were configured with. Every tool text that
// leaves the runner's caller goes through this one function.
std::string withoutURLCredentials(std::string_view text);

} // namespace kelvarin

template <> struct std::hash<kelvarin::CommandContext> {
    std::size_t operator()(const kelvarin::CommandContext& context) const noexcept;
};
