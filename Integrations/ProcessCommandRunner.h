#pragma once

#include "Integrations/CommandRunning.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace kelvarin {

// A process's parent and process group, as its /proc/<pid>/stat line gives them; none when the line
// holds no such numbers. The name in parentheses may hold anything, ")" and spaces among it.
struct ProcessLineage {
    pid_t parent = 0;
    pid_t group = 0;
    friend bool operator==(const ProcessLineage&, const ProcessLineage&) = default;
};
std::optional<ProcessLineage> processLineage(std::string_view stat);

// Runs outside programs with posix_spawn and an argument vector, never through a shell. Standard
// input is the null device; standard output and standard error are drained together so a program
// that fills one pipe never blocks. Each program leads its own process group: on time-out the
// whole group gets SIGTERM at once and SIGKILL after `killGrace`, so helpers it started are
// stopped too, and so are helpers that left the group with setsid but still hold its output. The
// leader is reaped only after the last signal, so its group id cannot be reused by an unrelated
// process while we may still signal it. The runner never becomes a subreaper: what a tool leaves
// running belongs to init, and nothing it leaves ends as a zombie of this process.
class ProcessCommandRunner final : public CommandRunning {
public:
    struct Limits {
        // Bytes kept per stream. Past it the runner keeps reading and drops the rest (the program
        // never blocks on a full pipe) and marks the output truncated.
        std::size_t outputCap = 32 * 1024 * 1024;
        // Time between SIGTERM and SIGKILL after a time-out.
        Duration killGrace = std::chrono::milliseconds(5000);
        // After a stop request: how long the program gets to end after SIGTERM before SIGKILL, and
        // again to end after SIGKILL, before the answer. Short, since the program is quitting.
        Duration stopGrace = std::chrono::milliseconds(1500);
    };

    ProcessCommandRunner();
    explicit ProcessCommandRunner(Limits limits);
    // Groups still waiting for their SIGKILL get it now, and their leaders are reaped.
    ~ProcessCommandRunner() override;
    ProcessCommandRunner(const ProcessCommandRunner&) = delete;
    ProcessCommandRunner& operator=(const ProcessCommandRunner&) = delete;

    CommandRun execute(const std::string& executable, const std::vector<std::string>& arguments,
                       const CommandContext& context, Duration timeout) override;
    CommandRun executeStoppable(const std::string& executable, const std::vector<std::string>& arguments,
                                const CommandContext& context, Duration timeout,
                                std::stop_token stop) override;

private:
    class Reaper;
    Limits limits_;
    std::unique_ptr<Reaper> reaper_;
};

} // namespace kelvarin
