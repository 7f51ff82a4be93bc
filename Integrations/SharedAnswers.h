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
    CommandRun run(const std::string& key, const std::function<CommandRun()>& command);

private:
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
