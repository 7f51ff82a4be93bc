#include "Integrations/SharedAnswers.h"

namespace kelvarin {

CommandRun SharedAnswers::run(const std::string& key, const std::function<CommandRun()>& command,
                              Round* round) {
    if (round == nullptr)
        return runShared(key, command);
    // The round's lock is held while its first question is asked, so a second question of the
    // round waits for that answer rather than asking beside it.
    std::lock_guard guard(round->lock_);
    if (const auto known = round->answers_.find(key); known != round->answers_.end())
        return known->second;
    CommandRun answer = runShared(key, command);
    // Only a whole answer serves the rest of the round: a time-out or a refusal (the engine busy
    // with the user's own query) is this question's alone, and the next one asks again.
    if (answer.kind() == CommandRun::Kind::finished && answer.output()->exitStatus == 0)
        round->answers_.insert_or_assign(key, answer);
    return answer;
}

const std::shared_ptr<SharedAnswers>& SharedAnswers::shared() {
    static const std::shared_ptr<SharedAnswers> answers = std::make_shared<SharedAnswers>();
    return answers;
}

CommandRun SharedAnswers::runShared(const std::string& key, const std::function<CommandRun()>& command) {
    std::unique_lock guard(lock_);
    Line& line = lines_[key];
    const std::uint64_t question = ++line.asked;
    ++line.waiting;
    // A run that started before this question was asked cannot answer it: wait for it to end, then
    // either a later run answered this one too, or this caller runs for everyone waiting.
    changed_.wait(guard, [&] { return line.answered >= question || !line.running; });
    if (line.answered < question) {
        line.running = true;
        const std::uint64_t covers = line.asked;
        guard.unlock();
        CommandRun answer = command();
        guard.lock();
        line.answer = std::move(answer);
        line.answered = covers;
        line.running = false;
        changed_.notify_all();
    }
    CommandRun answer = *line.answer;
    if (--line.waiting == 0 && !line.running)
        lines_.erase(key);
    return answer;
}

} // namespace kelvarin
