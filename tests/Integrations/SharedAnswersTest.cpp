#include "Integrations/SharedAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

CommandRun exited(std::int32_t status, std::string output) {
    return CommandRun::finished(CommandOutput{status, std::move(output), {}, false});
}

// Within one round, a key's answer serves its later questions only when it finished with status 0:
// a failure (timed out, refused, ...) is asked again by the next question, whose answer counts.
TEST(SharedAnswers, ARoundSharesOnlyAnswersThatFinishedWithStatusZero) {
    struct Case {
        const char* name;
        CommandRun first;
        bool shared;
    };
    const std::vector<Case> cases{
        {"finished with status 0", exited(0, "first"), true},
        {"finished with status 1", exited(1, "refused"), false},
        {"timed out", CommandRun::timedOut(), false},
        {"could not start", CommandRun::couldNotStart(), false},
        {"killed", CommandRun::killed(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedAnswers answers;
        SharedAnswers::Round round;
        const std::vector<CommandRun> replies{c.first, exited(0, "second"), exited(0, "third"),
                                              exited(0, "fourth")};
        std::size_t asked = 0;
        const auto command = [&] { return replies.at(asked++); };
        EXPECT_EQ(answers.run("docker df", command, &round), c.first);
        const CommandRun second = answers.run("docker df", command, &round);
        EXPECT_EQ(second, c.shared ? c.first : replies[1]);
        // Once a whole answer came, it serves the rest of the round.
        EXPECT_EQ(answers.run("docker df", command, &round), second);
        ASSERT_EQ(asked, c.shared ? 1u : 2u);
        // Another key, and a question outside the round, ask for themselves.
        const CommandRun otherKey = answers.run("docker images", command, &round);
        EXPECT_EQ(otherKey, replies[asked - 1]);
        const CommandRun outside = answers.run("docker df", command);
        EXPECT_EQ(outside, replies[asked - 1]);
        EXPECT_EQ(asked, c.shared ? 3u : 4u);
    }
}

} // namespace
} // namespace kelvarin
