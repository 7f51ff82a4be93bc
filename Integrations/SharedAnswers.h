#pragma once

#include "Integrations/CommandRunning.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelvarin {

// Runs one command of a key at a time. Callers that ask while it runs wait and share the next run,
// which starts after all of them asked, so every answer is at least as new as the question. A
// Docker engine answers one `system df -v` at a time and refuses a second that overlaps.
class SharedAnswers final {
public:
    // The answers of one group of questions asked together (the checks of a clean run's objects):
    // the group's first question of a key is asked as any other, and its later questions of that
    // key get that answer, asked after the group began, instead of asking again. Only answers that
    // finished with status 0 are kept for the group; after a failure the next question asks again.
    class Round final {
    public:
        Round() = default;
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        friend class SharedAnswers;
        std::mutex lock_;
        std::map<std::string, CommandRun> answers_;
    };

    // The answer to `key`, from `round` when the round has one.
    CommandRun run(const std::string& key, const std::function<CommandRun()>& command,
                   Round* round = nullptr);

    // The one instance every tool caller of the program shares, so an engine is asked one query at
    // a time whoever asks.
    static const std::shared_ptr<SharedAnswers>& shared();

private:
    CommandRun runShared(const std::string& key, const std::function<CommandRun()>& command);

    struct Line {
        std::uint64_t asked = 0;    // questions so far
        std::uint64_t answered = 0; // questions the last finished run answers
        bool running = false;
        std::optional<CommandRun> answer;
        int waiting = 0;
    };
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Line> lines_;
};

} // namespace kelvarin
