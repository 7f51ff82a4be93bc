#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/ToolCommand.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Integrations/ToolProbe.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/Watchdog.h"

#include <signal.h>

#include <map>
#include <set>
#include <stop_token>
#include <thread>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;
using Code = CleanupReason::Code;

namespace {

// Answers every run with what the test set, and remembers the argument vectors it was given.
class FakeCommandRunner final : public CommandRunning {
public:
    explicit FakeCommandRunner(CommandRun answer, std::function<void()> effect = {})
        : answer_(std::move(answer)), effect_(std::move(effect)) {}
    CommandRun execute(const std::string& executable, const std::vector<std::string>& arguments,
                       const CommandContext&, Duration) override {
        calls.push_back({executable, arguments});
        if (effect_)
            effect_();
        return answer_;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;

private:
    CommandRun answer_;
    std::function<void()> effect_;
};

// Ready with the fake runner's command, or unavailable with a problem per call.
class FakeTools final : public ToolCommandPerforming {
public:
    std::shared_ptr<FakeCommandRunner> runner;
    std::vector<std::optional<ToolProblem>> problems; // per call, in order; missing: ready
    int calls = 0;

    ToolReadiness prepare(const std::string&, const std::string& folder) override {
        const std::size_t call = static_cast<std::size_t>(calls++);
        if (call < problems.size() && problems[call])
            return ToolReadiness::unavailable(*problems[call]);
        return ToolReadiness::ready(commandThrough(runner, {"npm", "9.1.0", "/usr/bin/npm"},
                                                   {"cache", "clean", "--force", folder}, {},
                                                   std::chrono::seconds(300)));
    }
};

} // namespace

class ToolBranchTest : public CleanupFixture {
public:
    ReviewItem toolItem(const fs::path& folder) {
        auto item = itemAt(folder);
        item.action = RuleAction::toolCommand;
        item.ruleID = "npm.cache";
        return item;
    }
    CleanupRunResult runWith(FakeTools& tools, const std::vector<ReviewItem>& items) {
        SystemTrashMover mover(environment());
        CleanupRunner run = runner(mover);
        run.tools = &tools;
        return run.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
    }
};

TEST_F(ToolBranchTest, EachWayACommandEndsIsRecorded) {
    struct Case {
        const char* name;
        CommandRun answer;
        bool removesFolder = false;
        ItemStatus status;
        std::optional<CleanupReason> reason;
        std::optional<std::string> storedReason;
        bool freed = false;
    };
    const auto finished = [](int status, std::string error) {
        return CommandRun::finished(CommandOutput{status, {}, std::move(error), false});
    };
    const Case cases[] = {
        {.name = "succeeded",
         .answer = finished(0, ""),
         .removesFolder = true,
         .status = ItemStatus::cleanedByTool,
         .freed = true},
        {.name = "failed, with a registry password in its message",
         .answer = finished(1, "npm ERR! 401 https://ann:s3cret@registry.example.com/pkg"),
         .status = ItemStatus::failed,
         .reason = CleanupReason{Code::toolFailed, "npm ERR! 401 https://registry.example.com/pkg"},
         .storedReason = "toolFailed: npm ERR! 401 https://registry.example.com/pkg"},
        {.name = "failed without a message",
         .answer = finished(1, ""),
         .status = ItemStatus::failed,
         .reason = CleanupReason{Code::toolFailed, std::nullopt},
         .storedReason = "toolFailed"},
        {.name = "timed out",
         .answer = CommandRun::timedOut(),
         .status = ItemStatus::unknown,
         .reason = CleanupReason{Code::toolTimedOut, std::nullopt},
         .storedReason = "toolTimedOut"},
        {.name = "could not start",
         .answer = CommandRun::couldNotStart(),
         .status = ItemStatus::failed,
         .reason = CleanupReason{Code::toolCouldNotRun, std::nullopt},
         .storedReason = "toolCouldNotRun"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = tree.path("npm" + std::to_string(round++) + "/_cacache");
        tree.file((folder / "index").string().substr(tree.root().string().size() + 1), 3000);
        // Freed as the scan counts: the blocks the folder's file took, not its length.
        struct stat index {};
        ASSERT_EQ(::lstat((folder / "index").c_str(), &index), 0);
        const std::int64_t taken = std::int64_t(index.st_blocks) * 512;
        FakeTools tools;
        tools.runner = std::make_shared<FakeCommandRunner>(c.answer, [&] {
            if (c.removesFolder)
                fs::remove_all(folder);
        });
        const auto result = runWith(tools, {toolItem(folder)});
        const auto* done = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(done, nullptr);
        ASSERT_EQ(done->report.results.size(), 1u);
        const ItemResult& r = done->report.results[0];
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_FALSE(r.trashPath);
        EXPECT_EQ(r.freedBytes, c.freed ? std::optional<std::int64_t>(taken) : std::nullopt);
        EXPECT_EQ(store->item(*r.historyItemID)->reason, c.storedReason);
        ASSERT_EQ(tools.runner->calls.size(), 1u);
        EXPECT_EQ(tools.runner->calls[0].first, "/usr/bin/npm");
        EXPECT_EQ(tools.runner->calls[0].second,
                  (std::vector<std::string>{"cache", "clean", "--force", folder.string()}));
    }
}

TEST_F(ToolBranchTest, AToolNotReadyStopsTheRunOrIsRecordedWhenItsTurnComes) {
    const auto folder = tree.folder("npm/_cacache");
    tree.text("npm/_cacache/index", "x");
    {
        FakeTools tools;
        tools.runner = std::make_shared<FakeCommandRunner>(CommandRun::couldNotStart());
        tools.problems = {ToolProblem{ToolProblem::Kind::notFound, "npm", {}}};
        const auto result = runWith(tools, {toolItem(folder)});
        const auto* review = result.as<CleanupRunResult::NeedsReview>();
        ASSERT_NE(review, nullptr);
        ASSERT_EQ(review->checks.size(), 1u);
        EXPECT_EQ(review->checks[0].result.reason(), (CleanupReason{Code::toolNotFound, "npm"}));
    }
    {
        auto noRule = toolItem(folder);
        noRule.ruleID.reset();
        FakeTools tools;
        const auto result = runWith(tools, {noRule});
        ASSERT_NE(result.as<CleanupRunResult::NeedsReview>(), nullptr);
        EXPECT_EQ(result.as<CleanupRunResult::NeedsReview>()->checks[0].result.reason(),
                  (CleanupReason{Code::notCleanable, std::nullopt}));
        EXPECT_EQ(tools.calls, 0);
    }
    {
        FakeTools tools;
        tools.runner = std::make_shared<FakeCommandRunner>(CommandRun::couldNotStart());
        tools.problems = {std::nullopt, ToolProblem{ToolProblem::Kind::objectGone, "docker", {}}};
        const auto result = runWith(tools, {toolItem(folder)});
        const auto& results = result.as<CleanupRunResult::Finished>()->report.results;
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, ItemStatus::needsReview);
        EXPECT_EQ(results[0].reason, (CleanupReason{Code::toolObjectGone, "docker"}));
        EXPECT_TRUE(tools.runner->calls.empty());
    }
}

TEST_F(ToolBranchTest, QuittingDuringAToolCommandStopsTheToolAndSettlesTheRun) {
    test::Watchdog watchdog("a run stopped during a tool command", std::chrono::seconds(60));
    using namespace std::chrono_literals;
    test::TempTree tools{test::toolFolder()};
    // A tool that hangs and ignores SIGTERM, with a helper in its group and one that left it.
    const auto tool = test::fakeTool(tools, "npm",
                                     "trap '' TERM; sleep 3600 & echo $! > \"$1\"; setsid sleep 3600 & "
                                     "echo $! > \"$2\"; echo $$ > \"$3\"; wait; wait");
    const auto pidFiles = {tools.path("helper.pid"), tools.path("stray.pid"), tools.path("leader.pid")};
    class HangingTool final : public ToolCommandPerforming {
    public:
        std::shared_ptr<CommandRunning> runner =
            std::make_shared<ProcessCommandRunner>(ProcessCommandRunner::Limits{.stopGrace = 200ms});
        std::string executable;
        std::vector<std::string> arguments;
        ToolReadiness prepare(const std::string&, const std::string&) override {
            return ToolReadiness::ready(
                commandThrough(runner, {"npm", "9.1.0", executable}, arguments, {}, std::chrono::hours(1)));
        }
    } hanging;
    hanging.executable = tool.string();
    for (const auto& file : pidFiles)
        hanging.arguments.push_back(file.string());

    tree.text("one/_cacache/index", "x");
    tree.text("two/_cacache/index", "x");
    const std::vector<ReviewItem> items = {toolItem(tree.path("one/_cacache")),
                                           toolItem(tree.path("two/_cacache"))};
    SystemTrashMover mover(environment());
    CleanupRunner run = runner(mover);
    run.tools = &hanging;
    std::stop_source quit;
    std::optional<CleanupRunResult> result;
    std::jthread cleaning([&] {
        result = run.run(
            items, [] { return std::vector<RunningApplication>{}; }, {}, {}, quit.get_token());
    });
    while (test::readPid(tools.path("leader.pid")) <= 0)
        std::this_thread::sleep_for(10ms);
    quit.request_stop();
    cleaning.join();

    ASSERT_TRUE(result);
    const auto* done = result->as<CleanupRunResult::Finished>();
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->report.historyError);
    ASSERT_EQ(done->report.results.size(), 2u);
    // The stopped tool had begun and may have done part of its work; the next item never started.
    EXPECT_EQ(done->report.results[0].status, ItemStatus::unknown);
    EXPECT_EQ(done->report.results[0].reason, (CleanupReason{Code::interruptedToolCommand, std::nullopt}));
    EXPECT_EQ(done->report.results[1].status, ItemStatus::skipped);
    EXPECT_EQ(done->report.results[1].reason, (CleanupReason{Code::cancelled, std::nullopt}));
    const auto session = store->session(done->report.session.id);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->finishedAt);
    const auto rows = store->items(done->report.session.id);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    for (const HistoryItem& row : *rows)
        EXPECT_NE(row.status, ItemStatus::pending);
    EXPECT_EQ((*rows)[0].reason, "interruptedToolCommand");
    EXPECT_EQ((*rows)[1].reason, "cancelled");
    for (const auto& file : pidFiles) {
        SCOPED_TRACE(file.filename().string());
        const pid_t pid = test::readPid(file);
        ASSERT_GT(pid, 0);
        const bool ended = test::waitForExit(pid, 10000);
        EXPECT_TRUE(ended);
        if (!ended)
            ::kill(pid, SIGKILL);
    }
}

// A user Flatpak's removal: the app's tool item runs first, and its data, guarded by the app's
// absence, is checked at its own turn, once Flatpak has removed the app.
class FlatpakRunTest : public CleanupFixture {
public:
    // Flatpak through a fake bridge: removing the app takes it out of `listed`.
    class Flatpak final : public ToolCommandPerforming {
    public:
        std::set<std::string>* listed = nullptr;
        std::vector<std::string> removed;
        ToolReadiness prepare(const std::string& rule, const std::string& folder) override {
            return prepare(rule, folder, std::nullopt);
        }
        ToolReadiness prepare(const std::string&, const std::string&,
                              const std::optional<ToolObject>& object) override {
            return ToolReadiness::ready(
                PreparedToolCommand{{"Flatpak", "1.14.10", "/usr/bin/flatpak"}, [=, this](std::stop_token) {
                                        removed.push_back(object->id);
                                        listed->erase("org.example.Fake");
                                        return ToolCleanOutcome{ToolCleanOutcome::Kind::succeeded, {}};
                                    }});
        }
    };

    ReviewItem appItem(const fs::path& deploy) {
        auto item = itemAt(deploy);
        item.action = RuleAction::toolCommand;
        item.ruleID = "footprint.linux.flatpak-app";
        item.risk = Risk::review;
        item.toolObject = ToolObject{
            ToolObjectKind::flatpakApp, "app/org.example.Fake/x86_64/stable", "Fake", std::nullopt, {}};
        return item;
    }
    ReviewItem dataItem(const fs::path& data) {
        auto item = itemAt(data);
        item.requiresAbsentApp =
            AbsentApp{.identifier = "org.example.Fake", .appGroups = {}, .flatpakOnly = true};
        return item;
    }
    CleanupRunResult run(const std::vector<ReviewItem>& items) {
        SystemTrashMover mover(environment());
        CleanupRunner runner = this->runner(mover);
        runner.tools = &flatpak;
        runner.revalidator.isInstalled = [this](const AbsentApp& app) {
            return listed.contains(app.identifier);
        };
        return runner.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
    }

    std::set<std::string> listed{"org.example.Fake"};
    Flatpak flatpak;
};

TEST_F(FlatpakRunTest, TheAppGoesFirstAndItsDataAtItsTurn) {
    flatpak.listed = &listed;
    const auto deploy = tree.folder("flatpak/app/org.example.Fake/x86_64/stable");
    const auto data = tree.folder("home/.var/app/org.example.Fake");
    tree.text("home/.var/app/org.example.Fake/config", "x");

    // Selected data in front of its app in the list: the app still runs first.
    const auto result = run({dataItem(data), appItem(deploy)});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    const auto& results = finished->report.results;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, ItemStatus::cleanedByTool);
    EXPECT_EQ(results[1].status, ItemStatus::trashed);
    EXPECT_EQ(flatpak.removed, std::vector<std::string>{"app/org.example.Fake/x86_64/stable"});
    EXPECT_FALSE(isPresent(data));
}

TEST_F(FlatpakRunTest, DataWaitsOnlyForAnAppThisRunRemoves) {
    flatpak.listed = &listed;
    const auto deploy = tree.folder("flatpak/app/org.example.Fake/x86_64/stable");
    const auto data = tree.folder("home/.var/app/org.example.Fake");
    {
        // The app's item deselected: the run stops at the data's check, nothing moves.
        auto app = appItem(deploy);
        app.isSelected = false;
        const auto result = run({app, dataItem(data)});
        const auto* review = result.as<CleanupRunResult::NeedsReview>();
        ASSERT_NE(review, nullptr);
        ASSERT_EQ(review->checks.size(), 1u);
        EXPECT_EQ(review->checks[0].result.kind, Revalidation::Kind::appInstalled);
        EXPECT_TRUE(flatpak.removed.empty());
    }
    {
        // Another installation still lists the ID after the removal: the data stays, recorded.
        std::set<std::string> stillListed{"org.example.Fake"};
        Flatpak keeps;
        keeps.listed = &stillListed; // removes from a list the check does not read
        SystemTrashMover mover(environment());
        CleanupRunner runner = this->runner(mover);
        runner.tools = &keeps;
        runner.revalidator.isInstalled = [this](const AbsentApp& app) {
            return listed.contains(app.identifier);
        };
        const auto result = runner.run({appItem(deploy), dataItem(data)},
                                       [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto& results = result.as<CleanupRunResult::Finished>()->report.results;
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].status, ItemStatus::cleanedByTool);
        EXPECT_EQ(results[1].status, ItemStatus::needsReview);
        EXPECT_TRUE(isPresent(data));
    }
}

TEST(ToolText, CredentialsInURLsAreRemoved) {
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {"fetch https://user:pw@host.example/a failed", "fetch https://host.example/a failed"},
        {"git+ssh://git@github.com/x.git and http://a@b@c/d", "git+ssh://github.com/x.git and http://c/d"},
        {"no url here: user@example.com", "no url here: user@example.com"},
        {"http://host/path?x=a@b", "http://host/path?x=a@b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutURLCredentials(c.text), c.kept);
    }
}

TEST(ToolText, EveryToolTextKeptOrShownLosesItsCredentials) {
    const std::string secret = "https://ann:s3cret@registry.example.com/pkg";
    const std::string clean = "https://registry.example.com/pkg";
    struct Case {
        const char* name;
        CleanupReason reason;
        CleanupReason expected;
    };
    const auto problem = [&](ToolProblem::Kind kind) {
        return ToolProblem{kind, "npm", "npm error 401 " + secret}.reason();
    };
    const Case cases[] = {
        {"a failed check",
         problem(ToolProblem::Kind::failed),
         {Code::toolCheckFailed, "npm error 401 " + clean}},
        {"another folder",
         problem(ToolProblem::Kind::otherFolder),
         {Code::toolOtherFolder, "npm error 401 " + clean}},
        {"a blocked object",
         problem(ToolProblem::Kind::objectBlocked),
         {Code::toolObjectBlocked, "npm error 401 " + clean}},
        {"an unsupported version",
         problem(ToolProblem::Kind::unsupported),
         {Code::toolUnsupportedVersion, "npm npm error 401 " + clean}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reason, c.expected);
    }
    // A failure line longer than the kept 200 characters is cleaned before it is cut, so no part
    // of the password survives the cut either.
    const std::string line = std::string(180, 'x') + " " + secret;
    const std::string message = failureMessage(CommandOutput{1, {}, line, false});
    EXPECT_EQ(message.find("ann"), std::string::npos);
    EXPECT_EQ(message.find("s3c"), std::string::npos);
}

} // namespace kelvarin
