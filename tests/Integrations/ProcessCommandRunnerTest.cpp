/*
 * Runs real programs, mostly small shell scripts written into a temporary folder, and checks the
 * runner's answer for each way a run can end: finished, not started, killed or timed out. Scripts
 * that leave processes behind write the pids into files named by their arguments; the test reads
 * these back and watches whether the processes end. The rule under test is one of ownership: a
 * time-out or a stop must end the tool, its group and helpers that left the group, while a
 * finished run leaves its helpers alone. The lineage parser, checked first, also serves to find
 * children nobody reaped.
 */
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <thread>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::fakeTool;
using test::TempTree;

// The limit for runs that should end by themselves. A runner that hangs then fails the comparison
// instead of blocking the tests.
constexpr auto kLong = std::chrono::seconds(20);

// Whether the process is a child of this one, as a zombie we never reaped would be.
bool isOurChild(pid_t pid) {
    // The whole file is read, not one line, because a process name may hold a newline. A process
    // that is gone gives an empty text, hence no lineage and the answer false.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto lineage = processLineage(line);
    return lineage && lineage->parent == ::getpid();
}

TEST(ProcessLineage, ReadsTheNumbersAfterTheNameWhateverTheNameHolds) {
    struct Case {
        std::string line;
        std::optional<ProcessLineage> lineage;
    };
    // The name stands in parentheses but may hold parentheses, blanks and newlines itself, so the
    // fields are counted from the last ")". In "(a) S 1 2) S 4100 4242", counting from the first
    // would give 1 and 2 instead of 4100 and 4242. A group of 0, a negative or broken number and a
    // missing field all give no lineage.
    const Case cases[] = {
        {"4242 (bash) S 4100 4242 4242 34816 4300 4194304 1207", ProcessLineage{4100, 4242}},
        {"4242 (a) S 1 2) S 4100 4242 0", ProcessLineage{4100, 4242}},
        {"4242 (x (y) z\n) R 7 8 8 0\n", ProcessLineage{7, 8}},
        {"4242 (()) S 9 10", ProcessLineage{9, 10}},
        {"4242 (kthreadd) S 2 0 0", std::nullopt},
        {"4242 (bash) S 4100", std::nullopt},
        {"4242 (bash) S -1 4242", std::nullopt},
        {"4242 (bash) S 41x 4242", std::nullopt},
        {"4242 (bash", std::nullopt},
        {"4242 (bash)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processLineage(c.line), c.lineage) << c.line;

    // This process's own line.
    std::ifstream file("/proc/self/stat");
    // Comparing with getppid and getpgrp checks the order of the two fields against a line the
    // kernel wrote.
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(processLineage(line), (ProcessLineage{::getppid(), ::getpgrp()}));
}

TEST(ProcessCommandRunner, FinishedRunKeepsStatusAndBothTexts) {
    TempTree tree{test::toolFolder()};
    const auto tool = fakeTool(tree, "tool", "echo out; echo err >&2; exit 1");
    ProcessCommandRunner runner;
    // A non-zero status is still a finished run: judging the status is left to the caller.
    const auto run = runner.execute(tool, {}, CommandContext::inherited(), kLong);
    EXPECT_EQ(run,
              CommandRun::finished({.exitStatus = 1, .standardOutput = "out\n", .standardError = "err\n"}));
}

TEST(ProcessCommandRunner, ArgumentsReachTheProgramUnchanged) {
    TempTree tree{test::toolFolder()};
    // The brackets show where each argument begins and ends, so the empty one appears as []. Had a
    // shell expanded the arguments on the way, "$(x)" and "*" would not come back as written.
    const auto tool = fakeTool(tree, "tool", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    ProcessCommandRunner runner;
    const auto run =
        runner.execute(tool, {"a b", "$(x)", "*", "--all", "x\ny", ""}, CommandContext::inherited(), kLong);
    ASSERT_TRUE(run.output());
    EXPECT_EQ(run.output()->standardOutput, "[a b][$(x)][*][--all][x\ny][]");
}

TEST(ProcessCommandRunner, ProgramsThatCannotBeLaunchedAreReportedAtOnce) {
    TempTree tree{test::toolFolder()};
    const auto plain = tree.text("plain", "#!/bin/sh\necho hi\n");
    tree.folder("folder");
    fakeTool(tree, "relative-tool", "echo hi");
    struct Case {
        const char* what;
        std::string executable;
        std::vector<std::string> arguments = {};
        CommandContext context = {};
    };
    // The NUL row gives its length, 3, because a plain literal would end at the NUL. An argument
    // reaches a program as a C string, so "a\0b" would silently arrive as "a"; the runner refuses
    // it instead.
    const Case cases[] = {
        {.what = "missing", .executable = tree.path("missing")},
        {.what = "not executable", .executable = plain},
        {.what = "a folder", .executable = tree.path("folder")},
        {.what = "a relative path", .executable = "relative-tool"},
        {.what = "an argument with a NUL", .executable = "/bin/echo", .arguments = {std::string("a\0b", 3)}},
        {.what = "a missing working folder",
         .executable = "/bin/echo",
         .context = {.currentDirectory = tree.path("gone")}},
    };
    ProcessCommandRunner runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runner.execute(c.executable, c.arguments, c.context, kLong), CommandRun::couldNotStart());
        // The short form takes no context, so only rows with the inherited one can be tried
        // through it. It answers a failed start with no output at all.
        if (c.context == CommandContext::inherited()) {
            EXPECT_EQ(runner.output(c.executable, c.arguments, kLong), std::nullopt);
        }
    }
}

TEST(ProcessCommandRunner, StandardInputIsEmpty) {
    TempTree tree{test::toolFolder()};
    // cat ends only at the end of its input. With an input that stays open it would wait until the
    // time limit, and "done" would never be printed.
    const auto tool = fakeTool(tree, "tool", "cat; echo done");
    ProcessCommandRunner runner;
    const auto output = runner.output(tool, {}, kLong);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->standardOutput, "done\n");
}

TEST(ProcessCommandRunner, EnvironmentIsInheritedOnlyWhenAbsent) {
    ::setenv("KELVARIN_RUNNER_MARK", "inherited", 1);
    TempTree tree{test::toolFolder()};
    ProcessCommandRunner runner;
    struct Case {
        const char* what;
        CommandContext context;
        std::string expected;
    };
    // An absent environment and an empty one differ: the first inherits everything, the second
    // passes nothing. A name holding "=" cannot be passed on faithfully, as "A=B" with the value
    // "x" would read as A with the value "B=x", so such names and the empty one are left out.
    const Case cases[] = {
        {"absent", {}, "KELVARIN_RUNNER_MARK=inherited"},
        {"empty", {.environment = std::map<std::string, std::string>{}}, ""},
        {"given", {.environment = std::map<std::string, std::string>{{"ONLY", "this"}}}, "ONLY=this\n"},
        {"bad names left out",
         {.environment = std::map<std::string, std::string>{{"A=B", "x"}, {"", "y"}, {"OK", "1"}}},
         "OK=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runner.execute("/usr/bin/env", {}, c.context, kLong);
        ASSERT_TRUE(run.output());
        // An inherited environment also prints whatever else this process has set, so only the
        // marker is looked for. A given one must match exactly.
        if (c.context.environment) {
            EXPECT_EQ(run.output()->standardOutput, c.expected);
        } else {
            EXPECT_NE(run.output()->standardOutput.find(c.expected), std::string::npos);
        }
    }
    ::unsetenv("KELVARIN_RUNNER_MARK");
}

TEST(ProcessCommandRunner, RunsInTheGivenWorkingFolder) {
    TempTree tree{test::toolFolder()};
    const auto folder = tree.folder("work");
    ProcessCommandRunner runner;
    // The option -P prints the path with symbolic links resolved, so the expected path is made
    // canonical as well; the temporary folder may itself lie behind a link.
    const auto run = runner.execute("/bin/pwd", {"-P"}, {.currentDirectory = folder}, kLong);
    ASSERT_TRUE(run.output());
    EXPECT_EQ(run.output()->standardOutput, std::filesystem::canonical(folder).string() + "\n");
}

TEST(ProcessCommandRunner, InvalidUtf8BecomesReplacementCharacters) {
    TempTree tree{test::toolFolder()};
    const auto tool = fakeTool(tree, "tool", R"(printf 'a\377b\300'; printf '\355\240\200z' >&2)");
    ProcessCommandRunner runner;
    const auto output = runner.output(tool, {}, kLong);
    ASSERT_TRUE(output);
    // Each stray byte becomes one U+FFFD, which is EF BF BD in UTF-8. The literal is split because
    // "\xBDb" would take the b as a further hex digit.
    EXPECT_EQ(output->standardOutput, "a\xEF\xBF\xBD"
                                      "b\xEF\xBF\xBD");
    // These three bytes encode a surrogate, which UTF-8 forbids. How many replacement characters
    // stand for them is left open; only that there is one and that the text after them survives.
    EXPECT_EQ(output->standardError.substr(output->standardError.size() - 1), "z");
    EXPECT_NE(output->standardError.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(ProcessCommandRunner, FloodOnBothPipesIsDrainedAndCapped) {
    TempTree tree{test::toolFolder()};
    // The error stream is written by a second process at the same time: reading one pipe to its end
    // before the other would leave both writers blocked.
    const auto tool = fakeTool(
        tree, "tool", "head -c 3000000 /dev/zero >&2 & head -c 3000000 /dev/zero; wait; echo end >&2");
    // The cap holds for each stream on its own. Past it the runner must go on reading and drop the
    // rest: if it stopped, the writers would block on full pipes and the run would end as timed
    // out, not with status 0.
    ProcessCommandRunner runner({.outputCap = 65536});
    const auto run = runner.execute(tool, {}, CommandContext::inherited(), kLong);
    ASSERT_EQ(run.kind(), CommandRun::Kind::finished);
    EXPECT_EQ(run.output()->exitStatus, 0);
    EXPECT_EQ(run.output()->standardOutput.size(), 65536u);
    EXPECT_EQ(run.output()->standardError.size(), 65536u);
    EXPECT_TRUE(run.output()->truncated);
}

TEST(ProcessCommandRunner, OutputBelowTheCapIsWholeAndNotTruncated) {
    TempTree tree{test::toolFolder()};
    // The bytes are all NUL, so the size also shows that the text is not cut at the first one. The
    // amount is larger than the cap set in the flood test, which the default must therefore
    // exceed.
    const auto tool = fakeTool(tree, "tool", "head -c 100000 /dev/zero");
    ProcessCommandRunner runner;
    const auto output = runner.output(tool, {}, kLong);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->standardOutput.size(), 100000u);
    EXPECT_FALSE(output->truncated);
}

TEST(ProcessCommandRunner, DeathByAnOutsideSignalIsKilled) {
    TempTree tree{test::toolFolder()};
    // The shell kills itself, so no exit status exists. The text printed before is not part of the
    // answer.
    const auto tool = fakeTool(tree, "tool", "echo partial; kill -KILL $$");
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.execute(tool, {}, CommandContext::inherited(), kLong), CommandRun::killed());
}

TEST(ProcessCommandRunner, TimeOutStopsTheWholeGroupIncludingHelpers) {
    TempTree tree{test::toolFolder()};
    const auto helperFile = tree.path("helper.pid");
    // The script writes down the helper's pid and then waits, so both are alive when the time runs
    // out. A shell running a script keeps background jobs in its own group, which is how one
    // signal to the group reaches the helper.
    const auto tool = fakeTool(tree, "tool", "sleep 60 & echo $! > \"$1\"; wait");
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.execute(tool, {helperFile}, CommandContext::inherited(), 300ms), CommandRun::timedOut());
    const auto helper = test::readPid(helperFile);
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(test::waitForExit(helper, 10000));
}

TEST(ProcessCommandRunner, TimeOutReachesHelpersThatLeftTheGroupWithSetsid) {
    struct Case {
        const char* name;
        const char* body;
    };
    // setsid gives the helper a session and group of its own, so a signal to the tool's group
    // misses it. In the second case the tool has ended, but the helper still holds the output
    // pipes, so the run is not finished and its time still runs out.
    const Case cases[] = {
        {"while the tool still runs", "setsid sleep 60 & echo $! > \"$1\"; wait"},
        {"after the tool ended, the helper holding its output", "setsid sleep 60 & echo $! > \"$1\"; exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree{test::toolFolder()};
        const auto helperFile = tree.path("helper.pid");
        const auto tool = fakeTool(tree, "tool", c.body);
        ProcessCommandRunner runner({.killGrace = 100ms});
        EXPECT_EQ(runner.execute(tool, {helperFile}, CommandContext::inherited(), 300ms),
                  CommandRun::timedOut());
        const auto helper = test::readPid(helperFile);
        // A pid of 0 or below must not get as far as kill, which would take it to mean a whole
        // group or more.
        ASSERT_GT(helper, 0);
        const bool ended = test::waitForExit(helper, 10000);
        EXPECT_TRUE(ended);
        // Ends the helper of a failed check, so it does not sleep on after the test.
        if (!ended)
            ::kill(helper, SIGKILL);
    }
}

// Runs a tool that ignores SIGTERM and leaves a helper behind; answers the helper's pid.
pid_t timeOutStubbornTool(ProcessCommandRunner& runner, TempTree& tree) {
    const auto helperFile = tree.path("helper.pid");
    // An ignored signal stays ignored in the programs a shell starts, so the helper withstands
    // SIGTERM as well and only SIGKILL ends the two.
    const auto tool = fakeTool(tree, "stubborn", "trap '' TERM; sleep 60 & echo $! > \"$1\"; wait; wait");
    EXPECT_EQ(runner.execute(tool, {helperFile}, CommandContext::inherited(), 300ms), CommandRun::timedOut());
    return test::readPid(helperFile);
}

TEST(ProcessCommandRunner, GroupThatIgnoresTerminationIsKilledAfterTheGrace) {
    TempTree tree{test::toolFolder()};
    ProcessCommandRunner runner({.killGrace = 100ms});
    // The runner is still alive while this waits, so the kill has to come from the grace running
    // out and not from the runner's end.
    EXPECT_TRUE(test::waitForExit(timeOutStubbornTool(runner, tree), 10000));
}

TEST(ProcessCommandRunner, EndingTheRunnerKillsGroupsStillInTheirGrace) {
    TempTree tree{test::toolFolder()};
    // Declared outside the block, so the helper can still be watched once the runner is gone. The
    // wait of 2 seconds is shorter than the grace of 5, so a runner that merely let the grace run
    // out would fail.
    pid_t helper = 0;
    {
        ProcessCommandRunner runner; // the production grace of five seconds
        helper = timeOutStubbornTool(runner, tree);
    }
    // The runner's end sent SIGKILL at once; nothing waits out the grace.
    EXPECT_TRUE(test::waitForExit(helper, 2000));
}

TEST(ProcessCommandRunner, ProgramThatClosesItsPipesButKeepsRunningTimesOut) {
    TempTree tree{test::toolFolder()};
    const auto leaderFile = tree.path("leader.pid");
    // After the redirection both pipes reach their end while the program lives on, so the runner
    // must wait for the exit and not take closed pipes for one. exec keeps the pid, so the number
    // written first is also that of the sleep.
    const auto tool = fakeTool(tree, "tool", "echo $$ > \"$1\"; exec >/dev/null 2>&1; exec sleep 60");
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.execute(tool, {leaderFile}, CommandContext::inherited(), 300ms), CommandRun::timedOut());
    EXPECT_TRUE(test::waitForExit(test::readPid(leaderFile), 10000));
}

TEST(ProcessCommandRunner, HelperLeftRunningAfterAFinishedRunIsNotSignalled) {
    TempTree tree{test::toolFolder()};
    const auto helperFile = tree.path("helper.pid");
    // The helper gives up the output pipes, unlike the one in the setsid test, so the run is
    // finished as soon as the shell exits.
    const auto tool = fakeTool(tree, "tool", "sleep 60 >/dev/null 2>&1 & echo $! > \"$1\"; echo ok");
    ProcessCommandRunner runner;
    const auto run = runner.execute(tool, {helperFile}, CommandContext::inherited(), kLong);
    ASSERT_TRUE(run.output());
    EXPECT_EQ(run.output()->standardOutput, "ok\n");
    const auto helper = test::readPid(helperFile);
    ASSERT_GT(helper, 0);
    // With no time to wait this only looks: the helper must still be there. It is then killed by
    // hand, since the runner has no more to do with it.
    EXPECT_FALSE(test::waitForExit(helper, 0));
    ::kill(helper, SIGKILL);
}

TEST(ProcessCommandRunner, WhatAToolLeavesRunningNeverEndsAsAZombieOfOurs) {
    // Its parent gone, the helper ends later; nobody here is waiting to reap it.
    TempTree tree{test::toolFolder()};
    const auto helperFile = tree.path("helper.pid");
    const auto tool = fakeTool(tree, "tool", "sleep 0.2 >/dev/null 2>&1 & echo $! > \"$1\"; echo ok");
    ProcessCommandRunner runner;
    const auto run = runner.execute(tool, {helperFile}, CommandContext::inherited(), kLong);
    ASSERT_EQ(run.kind(), CommandRun::Kind::finished);
    const auto helper = test::readPid(helperFile);
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(test::waitForExit(helper, 10000));
    // Once its parent ends, an orphan goes to init or to the nearest process that adopts orphans.
    // Were this process such an adopter, the helper would become its child and stay a zombie, as
    // nothing here waits for it.
    EXPECT_FALSE(isOurChild(helper));
}

TEST(ProcessCommandRunner, AStopEndsTheToolItsHelpersAndItsStraysBeforeTheAnswer) {
    // The runs below have an hour as their limit, so a stop that went unnoticed would hold up the
    // tests; the watchdog bounds that.
    test::Watchdog watchdog("runs ended by a stop", std::chrono::seconds(60));
    struct Case {
        const char* name;
        const char* body;
        CommandRun answer;
    };
    // The tool's own status is kept, since it had ended before the stop. The output is marked as
    // truncated because the stray still held the pipe open when reading was broken off.
    const auto endedByItself =
        CommandRun::finished({.exitStatus = 3, .standardOutput = "partial\n", .truncated = true});
    // The scripts write the helper's pid to the first file, the stray's to the second and their
    // own to the third. Their own comes last, so once it can be read the others have been written.
    // The last script has no helper and never writes the first file.
    const Case cases[] = {
        {"a tool that ends on SIGTERM",
         "sleep 3600 & echo $! > \"$1\"; setsid sleep 3600 & echo $! > \"$2\"; echo $$ > \"$3\"; wait",
         CommandRun::timedOut()},
        {"a tool that ignores SIGTERM",
         "trap '' TERM; sleep 3600 & echo $! > \"$1\"; setsid sleep 3600 & echo $! > \"$2\"; echo $$ > "
         "\"$3\"; "
         "wait; wait",
         CommandRun::timedOut()},
        {"a tool that ended by itself, a stray still holding its output",
         "echo partial; setsid sleep 3600 & echo $! > \"$2\"; echo $$ > \"$3\"; exit 3", endedByItself},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree{test::toolFolder()};
        const auto helperFile = tree.path("helper.pid");
        const auto strayFile = tree.path("stray.pid");
        const auto leaderFile = tree.path("leader.pid");
        const auto tool = fakeTool(tree, "tool", c.body);
        // Only the last case expects a finished run. Its stop must come after the tool's own exit,
        // or the answer would depend on which came first.
        const bool waitsForTheEnd = c.answer.kind() == CommandRun::Kind::finished;
        std::stop_source stop;
        // Stops once the tool runs (or, for the last case, once it has ended by itself).
        std::jthread stopper([&](std::stop_token own) {
            // The token named own belongs to this thread and only ends the polling; the run is
            // ended through the separate source named stop.
            while (!own.stop_requested() && (test::readPid(leaderFile) <= 0 || test::readPid(strayFile) <= 0))
                std::this_thread::sleep_for(10ms);
            if (waitsForTheEnd)
                test::waitForExit(test::readPid(leaderFile), 10000);
            stop.request_stop();
        });
        // The time-out is never reached: only the stop ends the run.
        ProcessCommandRunner runner({.stopGrace = 200ms});
        // The call blocks until the run has been ended, which is why the stop has to come from
        // another thread.
        const auto run =
            runner.executeStoppable(tool, {helperFile, strayFile, leaderFile}, CommandContext::inherited(),
                                    std::chrono::hours(1), stop.get_token());
        stopper.join();
        EXPECT_EQ(run, c.answer);
        for (const auto& file : {helperFile, strayFile, leaderFile}) {
            const pid_t pid = test::readPid(file);
            // The last case leaves the helper's file unwritten, so there is no pid to check.
            if (pid <= 0)
                continue;
            SCOPED_TRACE(file.filename().string());
            const bool ended = test::waitForExit(pid, 10000);
            EXPECT_TRUE(ended);
            if (!ended)
                ::kill(pid, SIGKILL);
            // The leader is a direct child of this process, so this shows that the runner reaped
            // it. For the helper and the stray it shows that they were not handed over to this
            // process.
            EXPECT_FALSE(isOurChild(pid));
        }
    }
}

TEST(ProcessCommandRunner, AStopNeverRequestedLeavesTheRunAlone) {
    TempTree tree{test::toolFolder()};
    const auto tool = fakeTool(tree, "tool", "sleep 0.1; echo done");
    std::stop_source stop;
    ProcessCommandRunner runner;
    // The token belongs to a live source that could still ask for a stop. Merely watching it must
    // not alter the answer or mark the output as truncated.
    EXPECT_EQ(runner.executeStoppable(tool, {}, CommandContext::inherited(), kLong, stop.get_token()),
              CommandRun::finished({.exitStatus = 0, .standardOutput = "done\n"}));
}

TEST(ProcessCommandRunner, StatusReapedElsewhereIsNeverAFinishedRun) {
    // In a child process of its own: ignoring SIGCHLD makes the kernel reap every child at once. The
    // lost status reads as stopped, at once rather than at the deadline, whether the program was
    // reaped before or after the runner took hold of it (repeated, so both orders occur).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would let it carry on as a second copy of the
    // test program. Its exit status carries the result: 0 if all 40 runs were answered as killed,
    // otherwise 1 plus the number of the wrong kind, so that a kind numbered 0 is not taken for
    // success.
    if (child == 0) {
        ::signal(SIGCHLD, SIG_IGN);
        ProcessCommandRunner runner;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const auto run = runner.execute("/bin/true", {}, CommandContext::inherited(), kLong);
            if (run.kind() != CommandRun::Kind::killed)
                ::_exit(1 + static_cast<int>(run.kind()));
        }
        ::_exit(0);
    }
    int status = 0;
    // Waiting works here because SIGCHLD is ignored only in the child; the parent's own children
    // still keep their status until it is collected.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace kelvarin
