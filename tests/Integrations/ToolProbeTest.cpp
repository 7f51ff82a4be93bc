#include "Integrations/ToolProbe.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kelvarin {
namespace {

using test::finished;
using Args = std::vector<std::string>;

class ToolProbeTest : public ::testing::Test {
protected:
    ToolProbeTest() : area(*ToolWorkArea::open(tree.path("work"))) {}

    ToolProbe probe(std::shared_ptr<CommandRunning> runner) const {
        return ToolProbe{.runner = std::move(runner),
                         .locator = {.home = tree.path("home").string(), .root = tree.root().string()},
                         .home = tree.path("home").string(),
                         .workArea = area,
                         .queryTimeout = std::chrono::seconds(10)};
    }
    std::string pipFolder() { return tree.folder("home/.cache/pip").string(); }

    test::TempTree tree{test::toolFolder()};
    ToolWorkArea area;
};

TEST_F(ToolProbeTest, NoExecutableRunsNothing) {
    auto runner =
        std::make_shared<test::FakeRunner>([](auto&, auto&) { return CommandRun::couldNotStart(); });
    EXPECT_EQ(probe(runner).check(*ToolCatalog::profile("python.pip-cache"), pipFolder()),
              ToolCheck::notFound());
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(ToolProbeTest, ReadinessProblemsOfTheFirstCandidate) {
    test::fakeTool(tree, "usr/local/bin/python3", "exit 0");
    const auto folder = pipFolder();
    struct Case {
        const char* what;
        CommandRun version;
        CommandRun location;
        ToolCheck expected;
    };
    const Case cases[] = {
        {"too old", finished(0, "pip 20.0.2 from x"), finished(0, folder),
         ToolCheck::unsupported({20, 0, 2})},
        {"too new", finished(0, "pip 27.0 from x"), finished(0, folder), ToolCheck::unsupported({27, 0, 0})},
        {"version timed out", CommandRun::timedOut(), finished(0, folder),
         ToolCheck::failed("It did not answer in time.")},
        {"location timed out", finished(0, "pip 24.0"), CommandRun::timedOut(),
         ToolCheck::failed("It did not answer in time.")},
        {"could not start", CommandRun::couldNotStart(), finished(0, folder),
         ToolCheck::failed("It could not be started.")},
        {"stopped", CommandRun::killed(), finished(0, folder), ToolCheck::failed("It was stopped.")},
        {"status 1 with a version", finished(1, "pip 24.0", "boom\n"), finished(0, folder),
         ToolCheck::failed("boom")},
        {"silent", finished(0, ""), finished(0, folder), ToolCheck::failed("")},
        {"other folder", finished(0, "pip 24.0"), finished(0, "/elsewhere/pip \n"),
         ToolCheck::otherFolder("/elsewhere/pip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto runner = std::make_shared<test::FakeRunner>(
            [&](auto&, const Args& args) { return args.back() == "--version" ? c.version : c.location; });
        EXPECT_EQ(probe(runner).check(*ToolCatalog::profile("python.pip-cache"), folder), c.expected);
    }
}

TEST_F(ToolProbeTest, LaterCandidateMayBeReadyButNeverReplacesTheFirstFailure) {
    test::fakeTool(tree, "opt/homebrew/bin/python3", "exit 0");
    test::fakeTool(tree, "usr/local/bin/python3", "exit 0");
    const auto folder = pipFolder();
    const auto first = tree.path("opt/homebrew/bin/python3").string();
    auto runner = std::make_shared<test::FakeRunner>([&](const std::string& exe, const Args& args) {
        if (exe == first)
            return CommandRun::couldNotStart();
        return args.back() == "--version" ? finished(0, "pip 24.0 from x") : finished(0, folder + "\n  ");
    });
    const auto result = probe(runner).check(*ToolCatalog::profile("python.pip-cache"), folder);
    ASSERT_EQ(result.kind, ToolCheck::Kind::ready);
    EXPECT_EQ(result.info()->executable, tree.path("usr/local/bin/python3").string());
    EXPECT_EQ(result.info()->reportedFolder, folder);
    EXPECT_EQ(result.info()->version, (ToolVersion{24, 0, 0}));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].arguments, (Args{"-m", "pip", "--version"}));
    EXPECT_EQ(calls[2].arguments, (Args{"-m", "pip", "cache", "dir"}));
    EXPECT_EQ(calls[2].context, result.info()->context);
    EXPECT_EQ(calls[2].context.environment->at("PATH").substr(
                  0, calls[2].context.environment->at("PATH").find(':')),
              tree.path("usr/local/bin").string());

    auto old = std::make_shared<test::FakeRunner>(
        [&](const std::string& exe, const Args&) { return finished(0, exe == first ? "1.2.3" : "2.0.0"); });
    EXPECT_EQ(probe(old).check(*ToolCatalog::profile("python.pip-cache"), folder),
              ToolCheck::unsupported({1, 2, 3}));
}

TEST_F(ToolProbeTest, CleanRunsTheCatalogCommandInTheCheckContext) {
    auto runner =
        std::make_shared<test::FakeRunner>([](auto&, auto&) { return finished(1, "", "denied\n"); });
    const ToolInfo info{.ruleID = "python.pip-cache",
                        .name = "pip",
                        .executable = "/usr/bin/python3",
                        .version = {24, 0, 0},
                        .reportedFolder = "/x",
                        .context = {.currentDirectory = "/w"}};
    EXPECT_EQ(probe(runner).clean(*ToolCatalog::profile("python.pip-cache"), info),
              ToolCleanRun::failed(1, "denied"));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (Args{"-m", "pip", "cache", "purge"}));
    EXPECT_EQ(calls[0].context, info.context);
    EXPECT_EQ(calls[0].timeout, std::chrono::seconds(300));
}

TEST_F(ToolProbeTest, FakeNpmAnswersThroughTheRealRunner) {
    const auto cache = tree.folder("home/.npm/_cacache").string();
    test::fakeTool(tree, "usr/bin/node", "exit 0");
    // The fake npm answers from its fixed environment and working folder, never from ours.
    test::fakeTool(tree, "usr/bin/npm",
                   "case \"$1\" in --version) echo 10.8.2;; config) echo \"$HOME/.npm\";; "
                   "cache) [ \"$PWD\" != / ] && [ -z \"$KELVARIN_LEAK\" ] && exit 0; exit 3;; esac");
    ::setenv("KELVARIN_LEAK", "1", 1);
    const auto result =
        probe(std::make_shared<ProcessCommandRunner>()).check(*ToolCatalog::profile("node.npm-cache"), cache);
    ASSERT_EQ(result.kind, ToolCheck::Kind::ready) << result.text;
    EXPECT_EQ(probe(std::make_shared<ProcessCommandRunner>())
                  .clean(*ToolCatalog::profile("node.npm-cache"), *result.info()),
              ToolCleanRun::succeeded());
    ::unsetenv("KELVARIN_LEAK");
}

// npm logs every run into its cache's _logs folder unless logs-max is 0; the fake does the same, so
// a look that leaves that switch out writes into the home.
TEST_F(ToolProbeTest, ALookAtNpmWritesNothingIntoTheHome) {
    const auto cache = tree.folder("home/.npm/_cacache").string();
    test::fakeTool(tree, "usr/bin/node", "exit 0");
    test::fakeTool(tree, "usr/bin/npm",
                   "[ \"$npm_config_logs_max\" = 0 ] || { mkdir -p \"$HOME/.npm/_logs\" && echo run > "
                   "\"$HOME/.npm/_logs/$$-debug-0.log\"; }\n"
                   "case \"$1\" in --version) echo 10.8.2;; config) echo \"$HOME/.npm\";; esac");
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path("home")))
            names.push_back(entry.path().string());
        std::ranges::sort(names);
        return names;
    };
    const auto before = listing();
    const auto result =
        probe(std::make_shared<ProcessCommandRunner>()).check(*ToolCatalog::profile("node.npm-cache"), cache);
    ASSERT_EQ(result.kind, ToolCheck::Kind::ready) << result.text;
    EXPECT_EQ(listing(), before);
}

} // namespace
} // namespace kelvarin
