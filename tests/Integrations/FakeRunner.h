/*
 * Stands in for the command runner in tests: execute() records the call, then returns what the
 * test's answer function gives for that executable and those arguments, and finished() builds a
 * result for such an answer.
 */
#pragma once

#include "Integrations/CommandRunning.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kelvarin::test {

// Answers runs from a table the test writes and records every call.
class FakeRunner final : public CommandRunning {
public:
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        CommandContext context;
        Duration timeout;
    };
    using Answer =
        std::function<CommandRun(const std::string& executable, const std::vector<std::string>& arguments)>;

    explicit FakeRunner(Answer answer) : answer_(std::move(answer)) {}

    CommandRun execute(const std::string& executable, const std::vector<std::string>& arguments,
                       const CommandContext& context, Duration timeout) override {
        // The lock is held while the answer runs too, so concurrent runs take turns. The answer
        // must not call back into this runner, since one thread may not lock a std::mutex twice.
        std::lock_guard lock(mutex_);
        // Kept without its work folder, which a runner lets go once the program ended.
        CommandContext kept = context;
        kept.workFolder.reset();
        calls_.push_back({executable, arguments, std::move(kept), timeout});
        return answer_(executable, arguments);
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

inline CommandRun finished(int status, std::string out, std::string err = {}) {
    return CommandRun::finished(
        {.exitStatus = status, .standardOutput = std::move(out), .standardError = std::move(err)});
}

} // namespace kelvarin::test
