/*
 * Follows ToolProbe from finding an executable, through the questions for its version and folder,
 * to running the clean command. The probe's locator, home and work area all point into a temporary
 * tree, where the tests put fake tools. Some tests hand the probe a FakeRunner, which answers from
 * a lambda and records its calls; others start the fake scripts through ProcessCommandRunner, to
 * see which environment and working folder a tool gets. A check that ends ready carries a
 * ToolInfo, which the tests pass on to clean. The last test compares the home before and after a
 * check.
 */
#include "Integrations/ToolProbe.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::finished;
using Args = std::vector<std::string>;

class ToolProbeTest : public ::testing::Test {
protected:
    ToolProbeTest() : area(*ToolWorkArea::open(tree.path("work"))) {}

    // Builds a new probe at each call, so two probes in one test search the same tree. The
    // parameter is a copy of the shared pointer: moving it into the probe leaves the test's own
    // runner usable, which the tests need to read calls() afterwards. The designated initializers
    // have to follow the order in which ToolProbe declares its fields.
    ToolProbe probe(std::shared_ptr<CommandRunning> runner) const {
        return ToolProbe{.runner = std::move(runner),
                         .locator = {.home = tree.path("home").string(), .root = tree.root().string()},
                         .home = tree.path("home").string(),
                         .workArea = area,
                         .queryTimeout = std::chrono::seconds(10)};
    }
    std::string pipFolder() { return tree.folder("home/.cache/pip").string(); }

    // Has to stay above area: members are built in the order of their declaration, and the
    // constructor opens the work area at a path taken from this tree.
    test::TempTree tree{test::toolFolder()};
    ToolWorkArea area;
};

TEST_F(ToolProbeTest, NoExecutableRunsNothing) {
    auto runner =
        std::make_shared<test::FakeRunner>([](auto&, auto&) { return CommandRun::couldNotStart(); });
    // No fake tool is in the tree here. The answer must be notFound and not a failure: the runner
    // would have said couldNotStart, and the empty call list shows that it was never asked.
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
    // Each row spoils one answer and leaves the other usable, so the expected result names its
    // cause. "pip 27.0" becomes {27, 0, 0}: a missing third part counts as zero. Status 1 fails
    // even beside a readable version, and the text is the error output without its line end,
    // "boom\n" giving "boom". An empty answer with status 0 is a failure with an empty text. The
    // reported folder loses its trailing space and line end before it is compared.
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
        // The two questions are told apart by their last argument: "--version" for the version,
        // "dir" for pip's folder. The lambda holds c by reference, which is enough because the
        // runner is used and dropped within this pass of the loop.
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
    // Only the Homebrew candidate fails to start. The one in usr/local/bin answers both questions,
    // its folder with a line end and two spaces behind it, which must be gone from the
    // reportedFolder compared below.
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
    // One call for the first candidate, which is not asked for its folder once it could not start,
    // then two for the second: version and folder. The indexes 1 and 2 below rest on this order,
    // hence the ASSERT.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].arguments, (Args{"-m", "pip", "--version"}));
    EXPECT_EQ(calls[2].arguments, (Args{"-m", "pip", "cache", "dir"}));
    EXPECT_EQ(calls[2].context, result.info()->context);
    // The text of PATH up to its first colon is its first entry, and that must be the folder of
    // the executable that was found. With "/a/bin:/b" the substr gives "/a/bin"; without a colon,
    // find gives npos and the whole value is compared.
    EXPECT_EQ(calls[2].context.environment->at("PATH").substr(
                  0, calls[2].context.environment->at("PATH").find(':')),
              tree.path("usr/local/bin").string());

    // Both candidates are now too old, with different versions. The result must carry 1.2.3 from
    // the first one; 2.0.0 would mean that a later failure had replaced it.
    auto old = std::make_shared<test::FakeRunner>(
        [&](const std::string& exe, const Args&) { return finished(0, exe == first ? "1.2.3" : "2.0.0"); });
    EXPECT_EQ(probe(old).check(*ToolCatalog::profile("python.pip-cache"), folder),
              ToolCheck::unsupported({1, 2, 3}));
}

TEST_F(ToolProbeTest, CleanRunsTheCatalogCommandInTheCheckContext) {
    auto runner =
        std::make_shared<test::FakeRunner>([](auto&, auto&) { return finished(1, "", "denied\n"); });
    // Filled in by hand, without a check before it. The context has a value of its own, "/w", so
    // the comparison below shows that clean passes on the context it is given and does not build
    // another. The executable's path is never started, since the runner is a fake.
    const ToolInfo info{.ruleID = "python.pip-cache",
                        .name = "pip",
                        .executable = "/usr/bin/python3",
                        .version = {24, 0, 0},
                        .reportedFolder = "/x",
                        .context = {.currentDirectory = "/w"}};
    // Status 1 is kept in the result, and the error text "denied\n" arrives as "denied".
    EXPECT_EQ(probe(runner).clean(*ToolCatalog::profile("python.pip-cache"), info),
              ToolCleanRun::failed(1, "denied"));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (Args{"-m", "pip", "cache", "purge"}));
    EXPECT_EQ(calls[0].context, info.context);
    // The clean has a limit of its own: 300 seconds, not the 10 seconds the fixture sets as
    // queryTimeout.
    EXPECT_EQ(calls[0].timeout, std::chrono::seconds(300));
}

TEST_F(ToolProbeTest, FakeNpmAnswersThroughTheRealRunner) {
    // The rule's folder is .npm/_cacache, while the fake npm reports its parent, .npm. The check
    // must still end ready, so the reported folder need not equal the rule's folder.
    const auto cache = tree.folder("home/.npm/_cacache").string();
    test::fakeTool(tree, "usr/bin/node", "exit 0");
    // The fake npm answers from its fixed environment and working folder, never from ours.
    test::fakeTool(tree, "usr/bin/npm",
                   "case \"$1\" in --version) echo 10.8.2;; config) echo \"$HOME/.npm\";; "
                   "cache) [ \"$PWD\" != / ] && [ -z \"$KELVARIN_LEAK\" ] && exit 0; exit 3;; esac");
    ::setenv("KELVARIN_LEAK", "1", 1);
    // The variable set above is in this process's environment while the tool runs. The fake's
    // cache command ends with status 0 only if that variable is empty for it and its working
    // folder is not "/"; otherwise it ends with 3 and the clean below fails.
    const auto result =
        probe(std::make_shared<ProcessCommandRunner>()).check(*ToolCatalog::profile("node.npm-cache"), cache);
    ASSERT_EQ(result.kind, ToolCheck::Kind::ready) << result.text;
    EXPECT_EQ(probe(std::make_shared<ProcessCommandRunner>())
                  .clean(*ToolCatalog::profile("node.npm-cache"), *result.info()),
              ToolCleanRun::succeeded());
    ::unsetenv("KELVARIN_LEAK");
}

// Debian's yarnpkg package installs Yarn 1 as /usr/bin/yarnpkg; /usr/bin/yarn, when there, is
// cmdtest's. The clean runs the yarnpkg that was found, by its path.
TEST_F(ToolProbeTest, DebiansYarnpkgIsFoundAndRunsItsOwnClean) {
    const std::string home = tree.path("home").string();
    const std::string cache = tree.folder("home/.cache/yarn").string();
    const std::string ran = tree.path("ran").string();
    test::fakeTool(tree, "usr/bin/node", "exit 0");
    // The script matches its first two arguments joined by a space. With "--version" alone the
    // second is empty, so the joined text ends in a space, which the first pattern allows for. The
    // clean writes "$0 $*", the path it was started by and its arguments, into the ran file; other
    // commands end with status 2.
    test::fakeTool(
        tree, "usr/bin/yarnpkg",
        "case \"$1 $2\" in '--version '*) echo 1.22.19;; 'cache dir') echo \"$HOME/.cache/yarn/v6\";; "
        "'cache clean') echo \"$0 $*\" > '" +
            ran + "';; *) exit 2;; esac");
    const std::string yarnpkg = tree.path("usr/bin/yarnpkg").string();
    const auto* yarn = ToolCatalog::profile("node.yarn-cache");
    // The order matters: the fake yarn stays in the tree once it is written, so the pass without
    // it has to come first.
    for (const bool cmdtest : {false, true}) {
        SCOPED_TRACE(cmdtest ? "beside cmdtest's yarn" : "alone");
        if (cmdtest)
            test::fakeTool(tree, "usr/bin/yarn", "echo 'yarn 0.32'");
        const auto result = probe(std::make_shared<ProcessCommandRunner>()).check(*yarn, cache);
        ASSERT_EQ(result.kind, ToolCheck::Kind::ready) << result.text;
        EXPECT_EQ(result.info()->executable, yarnpkg);
        EXPECT_EQ(result.info()->reportedFolder, home + "/.cache/yarn/v6");
        // Drops the record of the pass before, so that the read below cannot be satisfied by an
        // old file. In the first pass there is nothing to remove, which std::filesystem::remove
        // reports by returning false, not as an error.
        std::filesystem::remove(ran);
        EXPECT_EQ(probe(std::make_shared<ProcessCommandRunner>()).clean(*yarn, *result.info()),
                  ToolCleanRun::succeeded());
        // The path in front shows which script ran: yarnpkg itself, even with a yarn beside it.
        // The line end comes from echo.
        EXPECT_EQ(WholeFile::read(AT_FDCWD, ran.c_str()), yarnpkg + " cache clean\n");
    }
}

// What each tool writes into the home at a look when its switch is missing, as the real tools do:
// the fakes write the same unless the fixed environment turns it off.
struct HomeWrite {
    const char* variable;
    const char* value;
    const char* file; // below the home
};

// Returns one shell line for each write. For npm's logs it reads: if $npm_config_logs_max equals 0
// do nothing, otherwise make the folder and append "run" to the file. Appending makes a file that
// was already there grow, so homeState sees that as well as a new file.
std::string writesUnlessTurnedOff(std::initializer_list<HomeWrite> writes) {
    std::string script;
    for (const HomeWrite& write : writes) {
        // $HOME is left for the shell to expand, so the write lands in whatever home the probe
        // gives the tool. The quotes belong to the text and keep a path with spaces in one piece.
        const std::string file = std::string("\"$HOME/") + write.file + "\"";
        script += std::string("[ \"$") + write.variable + "\" = " + write.value +
                  " ] || { mkdir -p \"$(dirname " + file + ")\" && echo run >> " + file + "; }\n";
    }
    return script;
}

// Every entry below the home with its size and modification time, links not followed.
std::vector<std::string> homeState(const std::filesystem::path& home) {
    std::vector<std::string> entries;
    // Directories are listed too, and their modification times change when an entry is made or
    // removed in them. So a file that was written and deleted again still shows through its
    // folder. The home folder itself is not in the list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        // The nanoseconds are not padded to nine digits, so this text serves to compare two states
        // for equality and not to order times.
        entries.push_back(entry.path().string() + " " + std::to_string(info.st_size) + " " +
                          std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec));
    }
    // The iterator gives no fixed order, and the two lists are compared element by element.
    std::ranges::sort(entries);
    return entries;
}

TEST(ToolLook, WritesNothingIntoAHomeHoldingTheToolsFolders) {
    // Yarn and pnpm come through Corepack's shims, which note the newest release they saw.
    const HomeWrite corepack{"COREPACK_DEFAULT_TO_LATEST", "0", ".cache/node/corepack/lastKnownGood.json"};
    struct Case {
        const char* ruleID;
        const char* executable;
        const char* ruleFolder; // below the home
        const char* versionAnswer;
        const char* locationAnswer; // below the home
        std::string writes;
    };
    // The reported folder may lie above the rule's folder (npm, Yarn 4), below it (Yarn 1, pnpm)
    // or be the same (pip), and the check must end ready for all of them. The two Yarn rules share
    // one executable name, and their fakes differ in the version they answer: 1.22.22 and 4.5.0.
    const Case cases[] = {
        {.ruleID = "node.npm-cache",
         .executable = "npm",
         .ruleFolder = ".npm/_cacache",
         .versionAnswer = "10.8.2",
         .locationAnswer = ".npm",
         .writes = writesUnlessTurnedOff(
             {{"npm_config_logs_max", "0", ".npm/_logs/run-debug-0.log"},
              {"npm_config_update_notifier", "false", ".npm/_update-notifier-last-checked"}})},
        {.ruleID = "node.yarn-cache",
         .executable = "yarn",
         .ruleFolder = ".cache/yarn",
         .versionAnswer = "1.22.22",
         .locationAnswer = ".cache/yarn/v6",
         .writes = writesUnlessTurnedOff({{"YARN_DISABLE_SELF_UPDATE_CHECK", "true", ".yarnrc"}, corepack})},
        {.ruleID = "node.yarn-berry-cache",
         .executable = "yarn",
         .ruleFolder = ".yarn/berry/cache",
         .versionAnswer = "4.5.0",
         .locationAnswer = ".yarn/berry",
         .writes =
             writesUnlessTurnedOff({{"YARN_ENABLE_TELEMETRY", "0", ".yarn/berry/telemetry.json"}, corepack})},
        {.ruleID = "node.pnpm-store",
         .executable = "pnpm",
         .ruleFolder = ".local/share/pnpm/store",
         .versionAnswer = "9.12.0",
         .locationAnswer = ".local/share/pnpm/store/v3",
         .writes = writesUnlessTurnedOff(
             {{"pnpm_config_update_notifier", "false", ".local/state/pnpm/pnpm-state.json"}, corepack})},
        {.ruleID = "python.pip-cache",
         .executable = "python3",
         .ruleFolder = ".cache/pip",
         .versionAnswer = "pip 24.0 from /usr/lib/python3/dist-packages/pip (python 3.11)",
         .locationAnswer = ".cache/pip",
         .writes = writesUnlessTurnedOff(
             {{"PIP_DISABLE_PIP_VERSION_CHECK", "1", ".cache/pip/selfcheck/run.json"},
              {"PYTHONDONTWRITEBYTECODE", "1",
               ".local/lib/python3.11/site-packages/pip/__pycache__/__init__.cpython-311.pyc"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruleID);
        // A new tree for each case, so that the fake yarn of one rule is not found while the other
        // is checked.
        test::TempTree tree{test::toolFolder()};
        const auto area = ToolWorkArea::open(tree.path("work"));
        ASSERT_TRUE(area) << area.error();
        const std::string home = tree.folder("home").string();
        for (const char* folder : {".npm/_cacache", ".cache/yarn/v6", ".yarn/berry/cache",
                                   ".local/share/pnpm/store/v3", ".local/state/pnpm", ".cache/pip/http",
                                   ".cache/node/corepack", ".local/lib/python3.11/site-packages/pip"})
            tree.folder(std::string("home/") + folder);
        // The Yarn fake would append to this file, so it exists beforehand with known text. Its
        // modification time is set far back, which makes even a rewrite of the same length
        // visible.
        tree.text("home/.yarnrc", "--install.check-files true\n");
        tree.text("home/.local/lib/python3.11/site-packages/pip/__init__.py", "");
        tree.setModificationTime("home/.yarnrc", 1'600'000'000);
        test::fakeTool(tree, "usr/bin/node", "exit 0");
        // The command word: pip's comes after "-m pip".
        const std::string word = std::string(c.executable) == "python3" ? "$3" : "$1";
        // The writes stand before the case, so they are tried at the version question as well as
        // at the folder question. Any command word but --version gets the folder as its answer.
        test::fakeTool(tree, std::string("usr/bin/") + c.executable,
                       c.writes + "case \"" + word + "\" in --version) echo \"" + c.versionAnswer +
                           "\";; *) echo \"$HOME/" + c.locationAnswer + "\";; esac");
        // Taken after the last change the test itself makes in the home, or the comparison at the
        // end would report the test's own files.
        const auto before = homeState(home);
        const ToolProbe probe{.runner = std::make_shared<ProcessCommandRunner>(),
                              .locator = {.home = home, .root = tree.root().string()},
                              .home = home,
                              .workArea = *area,
                              .queryTimeout = std::chrono::seconds(10)};
        const auto result = probe.check(*ToolCatalog::profile(c.ruleID), home + "/" + c.ruleFolder);
        ASSERT_EQ(result.kind, ToolCheck::Kind::ready) << result.text;
        EXPECT_EQ(homeState(home), before);
    }
}

} // namespace
} // namespace kelvarin
