/*
 * Exercises the review list from adding items to running a cleanup on them, saving, restoring and
 * showing them, together with the queue, the saver and the history provider it works with. A
 * fixture builds the store's collaborators over a temporary tree, and a test swaps one of them,
 * such as the cleanup function or the keeper, before it constructs its store. Much of the work
 * ends later or on another thread, so tests start it and pump events with test::runUntil until a
 * phase or a callback shows the end. Tests with the real runner then look at the disk and the
 * history rows, while the others feed made-up results and check phase, list and view values. The
 * queue and saver tests drive those classes without a store, running posted results by hand to fix
 * the order of events.
 */
#include "Features/Review/ReviewStore.h"
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ReviewItemCodec.h"
#include "Cleanup/TrashReader.h"
#include "Cleanup/VolumeIdentity.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/RestoredReview.h"
#include "Features/Review/ResultRow.h"
#include "Features/Review/ReviewDetailList.h"
#include "Features/Review/ReviewResultLine.h"
#include "Features/Review/ReviewSaver.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/ScanSessions/DiskChange.h"
#include "FileSystemPrimitives/FolderMoveProbe.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Persistence/HistoryStore.h"
#include "Rules/RuleMatch.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/Integrations/FakeRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/ChangeTime.h"
#include "tests/Support/DeadMountChild.h"
#include "tests/Support/PostedWork.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>

#include <QTranslator>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace kelvarin {
namespace {

using test::measuredItem;
using test::TempTree;
using test::testApplication;

// Stores built in one test share this fixture's history, queue and clock, so a second store sees
// what the first recorded and waits behind what it queued. The stores are locals of the test
// bodies and hold a clock that captures this, which works because a body's locals are destroyed
// before the fixture is.
class ReviewStoreTest : public ::testing::Test {
protected:
    ReviewStoreTest() { testApplication(); }

    // Returns a fresh value at each call, so a test can replace a member without touching another
    // store, but it must do so before passing the value to the constructor. The provider is shared
    // and the queue belongs to the fixture. The clock moves one step per reading: fetch_add gives
    // the old value, so the first answer is 1000 + 1 = 1001, the next 1002, and two equal dates
    // mean a single reading.
    ReviewStore::Collaborators collaborators() {
        return test::reviewCollaborators(provider, queue, tree.path("home").string(),
                                         [this] { return clock.fetch_add(1) + 1; });
    }

    // Puts the Trash inside the temporary tree: what a run moves lands in data/Trash/files, where
    // the tests look for it, and the Trash of the user running the tests is left alone.
    TrashEnvironment trash() const { return {tree.path("data"), {"/"}, ::getuid()}; }

    // The one item a store holding only `item` lists after Review again of it; none when it left.
    std::optional<ReviewItem> reviewedAgain(const ReviewItem& item) {
        // Works on a store of its own, so nothing but the given item decides the outcome. The
        // caller must have put the disk in its new state beforehand, since the item is measured
        // again inside reviewAgain.
        auto c = collaborators();
        ReviewStore store(c);
        store.add({item}, {});
        bool done = false;
        store.reviewAgain({item.id}, [&] { done = true; });
        test::runUntil([&] { return done; });
        if (store.list().items.size() != 1)
            return std::nullopt;
        // Copied into the optional before the local store and its list are destroyed; a reference
        // would dangle as soon as the function returned.
        return store.list().items[0];
    }

    // Declared first because the provider below takes its path from the tree while the members are
    // being initialised. Destruction runs the other way round, so the fixture's provider lets go
    // of the history before the folder holding it goes.
    TempTree tree;
    std::shared_ptr<HistoryProvider> provider = test::historyAt(tree.path("history/history.sqlite"));
    HistoryQueue queue;
    // Atomic because the store's collaborators also read the time off the main thread, as the
    // batch test further down shows.
    std::atomic<double> clock = 1000;
};

// Follows two selected files and one unselected file through a real run and checks the places that
// must agree afterwards: the disk, the Trash, the list, the moved paths, the change told to
// listeners, the history rows and the result rows.
TEST_F(ReviewStoreTest, CleanRunWithTheRealRunnerTrashesRecordsAndReports) {
    const auto one = tree.file("work/one.bin", 4096);
    const auto two = tree.file("work/sub/two.bin", 100);
    const auto kept = tree.file("work/kept.bin", 10);
    auto c = collaborators();
    // No tool performer is given, since every item here is a plain file. The app check answers
    // true, which means present, but it holds nothing back because no item names an application
    // that must be absent.
    c.cleanup =
        ReviewStore::runnerCleanup(provider, nullptr, c.now, trash(), [](const AbsentApp&) { return true; });
    ReviewStore store(c);
    std::vector<DiskChange> changes;
    store.setOnDiskChange([&](const DiskChange& change) { changes.push_back(change); });
    ReviewItem unselected = measuredItem(kept);
    // Leaves the third item listed but outside the run, so the test can tell "moved what was
    // selected" from "moved the whole list".
    unselected.select(false);
    store.add({measuredItem(one), measuredItem(two), unselected}, {});
    ASSERT_EQ(store.selectedCount(), 2);

    ASSERT_TRUE(store.clean());
    // The phase changes inside clean() itself, before any event is processed, which is what lets
    // the second press below be refused at once.
    EXPECT_EQ(store.phaseName(), "checking");
    EXPECT_FALSE(store.clean()); // one run at a time
    test::runUntil([&] { return store.phaseName() == "finished"; });

    EXPECT_FALSE(std::filesystem::exists(one));
    EXPECT_FALSE(std::filesystem::exists(two));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(tree.path("data/Trash/files/one.bin")));
    EXPECT_TRUE(std::filesystem::exists(tree.path("data/Trash/files/two.bin")));
    // Trashed items leave the list, the unselected one stays: 3 added, 2 moved, 1 left.
    ASSERT_EQ(store.list().items.size(), 1u);
    EXPECT_EQ(store.list().items[0].path(), kept.string());
    EXPECT_EQ(store.movedPaths(), (std::set<std::string>{one.string(), two.string()}));
    // Listeners hear one change for the whole run with both paths in it, not one change per file.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].settled.contains(one.string()));
    EXPECT_TRUE(changes[0].settled.contains(two.string()));

    // The pointer is null in any other phase and points into the store's own phase value, so it is
    // checked first and used before the phase can change again.
    const auto* finished = store.phaseValue().as<ReviewPhase::Finished>();
    ASSERT_NE(finished, nullptr);
    const auto history = provider->store();
    ASSERT_TRUE(history.has_value());
    // History rows are looked up by the session id the report carries, which ties the result on
    // screen to what was recorded on disk.
    const auto rows = (*history)->items(finished->report.session.id);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    for (const HistoryItem& row : *rows)
        EXPECT_EQ(row.status, ItemStatus::trashed);
    EXPECT_EQ(store.resultRowValues().size(), 2u); // two hand-picked files: one group each
    EXPECT_TRUE(store.runSummary()["succeeded"].toBool());
    // The run gives its turn in the queue back when it ends. If it kept it, the next operation on
    // the history would wait for ever.
    EXPECT_TRUE(queue.isIdle());
}

// The store's own run asks the check it was given at start-up: an application that must be absent
// and is present refuses the item; once the check answers gone the item moves.
TEST_F(ReviewStoreTest, TheGivenAppCheckGuardsItemsOfAbsentApplications) {
    // This store is given no cleanup function, so its own run chooses the Trash from the
    // environment. XDG_DATA_HOME decides where the home Trash lies, and it has to point into the
    // tree before the first run starts.
    ScopedVariable data("XDG_DATA_HOME", tree.path("data").c_str());
    const auto folder = tree.file("work/org.example.Gone/config", 10).parent_path();
    // The order matters. With the application present the folder is refused and stays, so the
    // second round still has something to move; the other way round the first pass would take it
    // away.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        ReviewStore store(collaborators());
        std::vector<std::string> asked;
        std::mutex askedLock;
        store.setAppChecks(
            [&](const AbsentApp& app) {
                // The check is called from the run, which may be on another thread, so the list is
                // guarded while it grows. It is read below without the lock only once the store is
                // no longer busy.
                std::lock_guard lock(askedLock);
                asked.push_back(app.identifier);
                return present;
            },
            [] { return std::vector<RunningApplication>{}; });
        ReviewItem item = measuredItem(folder);
        item.requiresAbsentApp = AbsentApp{.identifier = "org.example.Gone", .appGroups = {}};
        store.add({item}, {});
        ASSERT_TRUE(store.clean());
        test::runUntil([&] { return !store.isBusy(); });
        // Asked at the check before the run and, for an item that passed, again right before it moves.
        ASSERT_FALSE(asked.empty());
        // all_of is true for an empty list, so this line says something only because the assertion
        // before it showed that the check was asked at all.
        EXPECT_TRUE(
            std::ranges::all_of(asked, [](const std::string& id) { return id == "org.example.Gone"; }));
        // Present gives "changed" with the folder still on disk; absent gives "finished" with the
        // folder gone. That is why the existence of the folder is compared with the flag itself.
        EXPECT_EQ(store.phaseName(), present ? "changed" : "finished");
        EXPECT_EQ(std::filesystem::exists(folder), present);
    }
}

// Quitting mid-run (the window closed, SIGTERM): the run stops after the item in hand, the rest
// is recorded as cancelled, the session is finished and the saved list no longer holds what moved.
TEST_F(ReviewStoreTest, QuittingMidRunStopsTheRunFinishesTheSessionAndSavesWhatIsLeft) {
    std::vector<ReviewItem> items;
    // One file more than a group would do; 100 more leaves plenty that has not been started when
    // the stop arrives.
    for (std::size_t i = 0; i < CleanupRunner::moveGroupItems + 100; ++i) // more than one group of the run
        items.push_back(measuredItem(tree.file("work/f" + std::to_string(i) + ".bin", 10)));
    auto c = collaborators();
    c.keeper = ReviewStore::keeperOver(provider);
    // Kept as the real runner so that files, sessions and rows are truly written; the wrapper
    // below only slows it down at a known point.
    const auto real =
        ReviewStore::runnerCleanup(provider, nullptr, c.now, trash(), [](const AbsentApp&) { return true; });
    // After its first item the run waits for the quit's stop, as a long run would still be moving.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    // The wrapper copies real and reached, because the store keeps this function after the
    // assignment. The inner callback may take progress by reference, since real returns before the
    // wrapper does, but it copies the stop token it polls.
    c.cleanup = [real, reached](const std::vector<ReviewItem>& run, const ReviewStore::RunningApps& apps,
                                const ReviewStore::ProgressCallback& progress,
                                const ReviewStore::FreeingCallback& freeing, std::stop_token stop) {
        return real(
            run, apps,
            [&, stop](const CleanupProgress& value) {
                progress(value);
                // exchange returns the value from before, so the first report finds false and goes
                // on to wait, while later ones find true and return at once. The report is passed
                // on before that, so the store sees the progress in both cases.
                if (reached->exchange(true))
                    return;
                // The wait has an end of its own. If the stop never came, the run would go on
                // after ten seconds and the checks below would fail, instead of the test hanging.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            freeing, stop);
    };
    ReviewStore store(c);
    bool restored = false;
    // The restore is awaited before items are added because saving depends on how it ended: a list
    // that could not be read keeps saving off, and the saved paths compared at the end would then
    // prove nothing.
    store.restore([&] { restored = true; });
    test::runUntil([&] { return restored; });
    store.add(items, {});
    ASSERT_TRUE(store.clean());
    // Waiting for the first report guarantees that at least one item was handled before the stop.
    // A stop before that could leave the set of moved files empty.
    test::runUntil([&] { return reached->load(); });

    // stopRun waits up to the given time and answers whether the run has ended. It comes before
    // flush, since the moved items leave the list when the result is applied; flushing first would
    // save items that are already in the Trash.
    ASSERT_TRUE(store.stopRun(std::chrono::seconds(5)));
    store.flush();

    const auto history = provider->store();
    ASSERT_TRUE(history.has_value());
    const auto sessions = (*history)->sessions();
    ASSERT_TRUE(sessions.has_value());
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_TRUE(sessions->front().finishedAt.has_value());
    const auto rows = (*history)->items(sessions->front().id);
    ASSERT_TRUE(rows.has_value());
    // Items the run did not reach have a row too, so the history accounts for the whole press and
    // not just for the part that ran.
    ASSERT_EQ(rows->size(), items.size());
    std::set<std::string> moved, cancelled;
    for (const HistoryItem& row : *rows) {
        EXPECT_NE(row.status, ItemStatus::pending) << row.originalPath;
        if (row.status == ItemStatus::trashed)
            moved.insert(row.originalPath);
        else if (row.status == ItemStatus::skipped) // cancelled
            cancelled.insert(row.originalPath);
    }
    EXPECT_FALSE(moved.empty());
    EXPECT_FALSE(cancelled.empty());
    // Paths are unique, so the two sets adding up to the number of items shows that no row ended
    // in a third state such as failed or unknown.
    EXPECT_EQ(moved.size() + cancelled.size(), items.size());
    EXPECT_EQ(store.phaseName(), "finished");

    // Read back through the keeper, so this is what the next start would find and not the list in
    // memory. It must hold exactly the cancelled files.
    const auto saved = c.keeper->load();
    ASSERT_TRUE(saved.has_value());
    std::set<std::string> savedPaths;
    for (const SavedReviewItem& item : *saved)
        savedPaths.insert(item.path);
    EXPECT_EQ(savedPaths, cancelled);
    // Nothing runs any more: a second quit has nothing to stop.
    EXPECT_TRUE(store.stopRun(std::chrono::milliseconds(0)));
}

// Quitting while a tool's command hangs: the quit's bounded stop ends the tool and everything it
// started, the item is settled as interrupted (the command had begun, as after a kill) and the
// session is finished.
TEST_F(ReviewStoreTest, QuittingDuringAHangingToolCommandStopsTheToolAndFinishesTheSession) {
    // A tool that is not ended would block the test for an hour, so the whole test has a time
    // limit as well as the bounded waits inside it.
    test::Watchdog watchdog("a quit during a tool command", std::chrono::seconds(60));
    TempTree tools{test::toolFolder()};
    // The script writes its own process number ($$) to the first file, starts a long sleep in the
    // background, writes that one's number ($!) to the second and waits. There are thus two
    // processes to end, and killing the shell alone would leave the sleep running.
    const auto tool = test::fakeTool(tools, "npm", "echo $$ > \"$1\"; sleep 3600 & echo $! > \"$2\"; wait");
    const auto leaderFile = tools.path("leader.pid");
    const auto helperFile = tools.path("helper.pid");
    // Answers every request as ready, whatever it is asked, with a command run by the real process
    // runner. The members are filled in before the cleanup function is built and only read
    // afterwards.
    class HangingTool final : public ToolCommandPerforming {
    public:
        std::vector<std::string> arguments;
        std::string executable;
        ToolReadiness prepare(const std::string&, const std::string&) override {
            // With a limit of one hour the command cannot end through its own timeout while the
            // test runs, so an ended process is the work of the stop.
            return ToolReadiness::ready(commandThrough(std::make_shared<ProcessCommandRunner>(),
                                                       {"npm", "9.1.0", executable}, arguments, {},
                                                       std::chrono::hours(1)));
        }
    };
    auto hanging = std::make_shared<HangingTool>();
    hanging->executable = tool.string();
    hanging->arguments = {leaderFile.string(), helperFile.string()};

    tree.text("work/npm/_cacache/index", "x");
    ReviewItem item = measuredItem(tree.path("work/npm/_cacache"));
    item.action = RuleAction::toolCommand;
    item.ruleID = "npm.cache";
    auto c = collaborators();
    c.cleanup =
        ReviewStore::runnerCleanup(provider, hanging, c.now, trash(), [](const AbsentApp&) { return true; });
    ReviewStore store(c);
    store.add({item}, {});
    ASSERT_TRUE(store.clean());
    // The helper's number is written after the leader's, so a number there means both files are
    // filled. The second condition ends the wait when the run is over without the tool having
    // started, and the assertion below then prints the phase it reached.
    test::runUntil([&] { return test::readPid(helperFile) > 0 || store.phaseName() != "checking"; });
    ASSERT_GT(test::readPid(helperFile), 0) << store.phaseName().toStdString();

    // The quit's own bound.
    ASSERT_TRUE(store.stopRun(std::chrono::seconds(5)));
    EXPECT_EQ(store.phaseName(), "finished");
    const auto history = provider->store();
    ASSERT_TRUE(history.has_value());
    const auto sessions = (*history)->sessions();
    ASSERT_TRUE(sessions.has_value());
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_TRUE(sessions->front().finishedAt.has_value());
    const auto rows = (*history)->items(sessions->front().id);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    // A command that had begun may have removed some or all of the folder, so the row says unknown
    // instead of claiming success or failure, with the reason beside it.
    EXPECT_EQ(rows->front().status, ItemStatus::unknown);
    EXPECT_EQ(rows->front().reason, "interruptedToolCommand");
    // Both processes are looked at, the shell and the sleep it started. One still alive is
    // reported and then killed, so a failing run leaves no sleeper behind for an hour.
    for (const auto& file : {leaderFile, helperFile}) {
        const bool ended = test::waitForExit(test::readPid(file), 10000);
        EXPECT_TRUE(ended) << file.filename();
        if (!ended)
            ::kill(test::readPid(file), SIGKILL);
    }
}

// The history must be open before anything moves, so that each move can be recorded. When it
// cannot be opened the phase is "failed", the file is still on disk and the item still listed.
TEST_F(ReviewStoreTest, RunWithoutHistoryFailsAndTouchesNothing) {
    const auto file = tree.file("work/one.bin", 10);
    // A plain file named blocked stands where a folder is needed, so the database below it can be
    // neither created nor opened. This fails for any user, unlike a folder closed by its
    // permissions.
    tree.file("blocked", 1); // a file where the history folder should be
    auto c = collaborators();
    c.history = test::historyAt(tree.path("blocked/history.sqlite"));
    // Given the same provider as c.history; with the fixture's one the runner would find a working
    // history and move the file.
    c.cleanup =
        ReviewStore::runnerCleanup(c.history, nullptr, c.now, trash(), [](const AbsentApp&) { return true; });
    ReviewStore store(c);
    store.add({measuredItem(file)}, {});
    ASSERT_TRUE(store.clean());
    test::runUntil([&] { return !store.isBusy(); });
    EXPECT_EQ(store.phaseName(), "failed");
    EXPECT_FALSE(store.failureText().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(store.list().items.size(), 1u);
}

// A cleanup that reports progress and freeing from its own thread, then returns what it is told.
struct FakeCleanup {
    // What the function returns once its reports are made, whatever it was asked to run. A result
    // therefore has to name the ids of the items the test added if the list is to react to it.
    CleanupRunResult result;
    bool reportProgress = true;
    // Shared by pointer because function() copies the whole object into its lambda: the copy sets
    // the flag during the run and the test reads it through its own object.
    std::shared_ptr<std::atomic<bool>> sawStop = std::make_shared<std::atomic<bool>>(false);

    // Captures a copy of the object, so the function stays valid when it is made from a temporary,
    // as in FakeCleanup{...}.function().
    ReviewStore::CleanupFunction function() const {
        return [*this](const std::vector<ReviewItem>& items, const ReviewStore::RunningApps&,
                       const ReviewStore::ProgressCallback& progress,
                       const ReviewStore::FreeingCallback& freeing, std::stop_token stop) {
            // The reports name the first item, so an empty run must skip them.
            if (reportProgress && !items.empty()) {
                // Freeing is told before the progress for the same item, which leaves the store
                // with something to clear when the result arrives; a test checks that isFreeing()
                // is false by then.
                freeing(items.front().id, 5);
                progress(CleanupProgress{1, static_cast<std::int64_t>(items.size()),
                                         ItemResult{.reviewItemID = items.front().id}});
            }
            *sawStop = stop.stop_requested();
            return result;
        };
    }
};

// The id is what ties a result to a listed item; the path is carried along because the moved paths
// are read from results too.
ItemResult resultFor(const ReviewItem& item, ItemStatus status) {
    return ItemResult{.reviewItemID = item.id, .path = item.path(), .status = status};
}

// Takes the four kinds of answer a cleanup can give and checks where each leaves the phase and the
// list. In three of them nothing moved, so all 3 items stay; in the finished one only the trashed
// item leaves, 3 - 1 = 2, and the failed and skipped ones stay.
TEST_F(ReviewStoreTest, RunResultsMoveThePhaseAndTheList) {
    const ReviewItem a = test::itemAt("/v/a", 1);
    const ReviewItem b = test::itemAt("/v/b", 2);
    const ReviewItem c3 = test::itemAt("/v/c", 3);
    CleanupReport report;
    report.results = {resultFor(a, ItemStatus::trashed), resultFor(b, ItemStatus::failed),
                      resultFor(c3, ItemStatus::skipped)};
    struct Case {
        std::string name;
        CleanupRunResult result;
        std::string phase;
        std::size_t listed;
    };
    const Case cases[] = {
        {.name = "finished",
         .result = {CleanupRunResult::Finished{report}},
         .phase = "finished",
         .listed = 2},
        {.name = "changed",
         .result = {CleanupRunResult::NeedsReview{
             {ItemCheck{b, Revalidation::of(Revalidation::Kind::missing)}}}},
         .phase = "changed",
         .listed = 3},
        {.name = "history",
         .result = {CleanupRunResult::HistoryUnavailable{"no history"}},
         .phase = "failed",
         .listed = 3},
        {.name = "nothing", .result = {CleanupRunResult::NothingSelected{}}, .phase = "editing", .listed = 3},
    };
    for (const Case& test : cases) {
        auto c = collaborators();
        c.cleanup = FakeCleanup{test.result}.function();
        ReviewStore store(c);
        store.add({a, b, c3}, {});
        int progressSeen = 0;
        // Counts the changes that arrive with the phase at "running". The bool adds 1 or 0, and as
        // the cleanup reports progress once, the total must be exactly 1.
        QObject::connect(&store, &ReviewStore::phaseChanged,
                         [&] { progressSeen += store.phaseName() == "running"; });
        ASSERT_TRUE(store.clean()) << test.name;
        test::runUntil([&] { return !store.isBusy(); });
        EXPECT_EQ(store.phaseName().toStdString(), test.phase) << test.name;
        EXPECT_EQ(store.list().items.size(), test.listed) << test.name;
        EXPECT_EQ(progressSeen, 1) << test.name;
        EXPECT_FALSE(store.isFreeing()) << test.name; // cleared when the result is applied
        if (test.name == "finished") {
            EXPECT_EQ(store.movedPaths(), (std::set<std::string>{"/v/a"}));
        }
        // Late progress is dropped once the result is in.
        store.noteProgress(CleanupProgress{3, 3, {}});
        EXPECT_EQ(store.phaseName().toStdString(), test.phase) << test.name;
    }
}

// A press that cleaned nothing says nothing was moved, whatever it held: tool items alone failed or
// stayed as well.
TEST_F(ReviewStoreTest, APressThatCleanedNothingSaysNothingWasMovedWhateverItHeld) {
    // Differs from a plain item by its action alone: it would be removed through a tool's command
    // and not by a move to the Trash. That is enough for a press to hold one kind, the other or
    // both.
    const auto toolItem = [](std::string path, std::uint64_t inode) {
        ReviewItem item = test::itemAt(std::move(path), inode);
        item.action = RuleAction::toolCommand;
        return ReviewItem::make(item, true);
    };
    const ReviewItem file = test::itemAt("/v/file", 1);
    const ReviewItem image = toolItem("/v/image", 2);
    const ReviewItem volume = toolItem("/v/volume", 3);
    struct Case {
        const char* name;
        std::vector<ReviewItem> press;
    };
    const Case cases[] = {
        {.name = "an item for the Trash", .press = {file}},
        {.name = "tool items alone", .press = {image, volume}},
        {.name = "both kinds", .press = {file, image}},
    };
    // Runs one press to its end and hands the store over for inspection. The checks inside are
    // EXPECT because gtest's ASSERT needs a function that returns void, and the store is held by
    // pointer because a QObject cannot be copied or moved.
    const auto pressed = [&](const std::vector<ReviewItem>& press, CleanupRunResult result) {
        auto c = collaborators();
        c.cleanup = FakeCleanup{std::move(result)}.function();
        auto store = std::make_unique<ReviewStore>(c);
        store->add(press, {});
        EXPECT_TRUE(store->clean());
        test::runUntil([&] { return !store->isBusy(); });
        return store;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With why: a disk found full says so, not only that the history could not be opened.
        const std::string why = "The history could not be written because its disk is full: No space left on "
                                "device. The history is kept in /h/history.sqlite.";
        // The first of three ways to move nothing: the history did not open. The line joins the
        // fixed opening with the whole reason, so a full disk is named to the user.
        const auto failed = pressed(c.press, {CleanupRunResult::HistoryUnavailable{why}});
        EXPECT_EQ(failed->failedLine().toStdString(), "Nothing was moved. " + why);

        // Only the last item of the press is reported as changed. The line therefore counts 1 item
        // even for the presses that held two, and failedLine stays empty because a changed item is
        // not a failed run.
        const auto changed = pressed(
            c.press, {CleanupRunResult::NeedsReview{
                         {ItemCheck{c.press.back(), Revalidation::of(Revalidation::Kind::missing)}}}});
        EXPECT_EQ(changed->failedLine(), "");
        const std::string line = changed->stayed().value("line").toString().toStdString();
        EXPECT_TRUE(line.starts_with("Nothing was moved. Look at 1 item: ")) << line;

        // Here the run did finish, yet each item failed. The panel must still say that nothing was
        // moved, so its wording follows the results and not the phase.
        CleanupReport report;
        for (const ReviewItem& item : c.press)
            report.results.push_back(resultFor(item, ItemStatus::failed));
        const auto finished = pressed(c.press, {CleanupRunResult::Finished{report}});
        const QVariantMap panel = ReviewResultLine::panel(finished->resultRows(), finished->runSummary());
        EXPECT_TRUE(panel.value("nothingMoved").toBool());
        EXPECT_EQ(panel.value("trashLabel").toString().toStdString(), "Nothing was moved");
    }
}

// The item did reach the Trash, but the record of it could not be written. The run then counts as
// not succeeded and shows the history's message, even though the only item result is a good one.
TEST_F(ReviewStoreTest, HistoryWriteFailureReadsAsFailure) {
    const ReviewItem a = test::itemAt("/v/a", 1);
    CleanupReport report;
    report.results = {resultFor(a, ItemStatus::trashed)};
    report.historyError = "The history could not be written.";
    auto c = collaborators();
    c.cleanup = FakeCleanup{{CleanupRunResult::Finished{report}}}.function();
    ReviewStore store(c);
    store.add({a}, {});
    ASSERT_TRUE(store.clean());
    test::runUntil([&] { return !store.isBusy(); });
    EXPECT_FALSE(store.runSummary()["succeeded"].toBool());
    EXPECT_EQ(store.failureText(), "The history could not be written.");
}

TEST_F(ReviewStoreTest, CancelStopsTheRunThroughItsTask) {
    const ReviewItem a = test::itemAt("/v/a", 1);
    // Hold the queue with a first operation, so the run waits its turn and sees the stop when it starts.
    HistoryQueue::Finished release;
    // The operation keeps its finished callback and does not call it, so the queue stays taken and
    // the cleanup cannot start until release() is called.
    queue.enqueue(
        [&](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) { release = finished; });
    auto c = collaborators();
    // Reports no progress, since the subject here is only whether the stop reached the function.
    FakeCleanup fake{{CleanupRunResult::NothingSelected{}}, false};
    c.cleanup = fake.function();
    ReviewStore store(c);
    store.add({a}, {});
    ASSERT_TRUE(store.clean());
    // Called while the run still waits in the queue. The cleanup is called all the same after
    // release(), with a stop token that already asks for the stop, so it is up to the function to
    // look at it.
    store.cancel();
    release();
    test::runUntil([&] { return !store.isBusy(); });
    EXPECT_TRUE(*fake.sawStop);
}

// Operations run one at a time in the order they were added, and cancelling only marks a task. The
// cancelled one still gets its turn, learns of it through isCancelled() and must call finished
// like the others, or those behind it would never start.
TEST(HistoryQueue, RunsInOrderAndACancelledOneStillRunsInTurn) {
    HistoryQueue queue;
    std::vector<std::string> log;
    HistoryQueue::Finished finishFirst;
    // Runs at once inside enqueue because the queue is empty. Putting the callback aside instead
    // of calling it keeps the next two waiting.
    queue.enqueue([&](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) {
        log.push_back("first started");
        finishFirst = finished;
    });
    auto second =
        queue.enqueue([&](const std::shared_ptr<QueuedTask>& task, HistoryQueue::Finished finished) {
            log.push_back(task->isCancelled() ? "second cancelled" : "second");
            finished();
        });
    queue.enqueue([&](const std::shared_ptr<QueuedTask>& task, HistoryQueue::Finished finished) {
        log.push_back(task->isCancelled() ? "third cancelled" : "third");
        finished();
    });
    second->cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"first started"}));
    // Ending the first runs the second and then the third inside this same call, since both finish
    // at once. The log can therefore be compared right away without pumping events.
    finishFirst();
    finishFirst(); // a second call changes nothing
    EXPECT_EQ(log, (std::vector<std::string>{"first started", "second cancelled", "third"}));
    EXPECT_TRUE(queue.isIdle());
}

// First a path that cannot be opened, then one that can, asked for by four threads at the same
// moment. A failure must not be kept, or the program could never recover; a success must be, or
// each caller would open the database for itself.
TEST(HistoryProvider, ConcurrentFirstCallsOpenOneStoreAndFailuresAreNotRemembered) {
    TempTree tree;
    std::atomic<int> asked = 0;
    std::filesystem::path where = tree.path("blocked/history.sqlite");
    tree.file("blocked", 1);
    std::mutex lock;
    // Called each time the provider tries to open a store, so the counter shows how many attempts
    // were made and not how many callers there were.
    HistoryProvider provider([&]() -> std::expected<std::filesystem::path, std::string> {
        ++asked;
        std::lock_guard guard(lock);
        return where;
    });
    EXPECT_FALSE(provider.store().has_value());
    {
        std::lock_guard guard(lock);
        where = tree.path("history/history.sqlite");
    }
    // Sized before the threads start: each thread writes its own slot, and no later growth can
    // move the slots under the references they hold.
    std::vector<std::shared_ptr<HistoryStore>> stores(4);
    {
        // The jthreads join when this block ends, so the slots are complete and can be read
        // without a lock afterwards.
        std::vector<std::jthread> threads;
        for (auto& slot : stores)
            threads.emplace_back([&provider, &slot] { slot = provider.store().value_or(nullptr); });
    }
    for (const auto& store : stores) {
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store, stores.front());
    }
    EXPECT_EQ(asked.load(), 2); // once failing, once opening
}

TEST(ReviewSaver, TenChangesDuringASlowWriteGiveOneMoreWriteOfTheNewest) {
    // Collects what the saver posts to the main thread and runs it when told. The test thus
    // decides when a write's result is heard, which is also the moment when the next write may
    // start.
    test::PostedWork main;
    std::promise<void> gate;
    // A shared future can be waited on more than once. The first write stops here until the gate
    // opens, and the second passes straight through.
    std::shared_future<void> open = gate.get_future().share();
    std::mutex lock;
    std::vector<std::size_t> written;
    std::vector<bool> results;
    ReviewSaver saver(
        [&](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            open.wait();
            std::lock_guard guard(lock);
            written.push_back(rows.size());
            return {};
        },
        [&](bool ok) { results.push_back(ok); }, main.post(), [] { return 5.0; });
    std::vector<ReviewItem> items;
    items.push_back(test::itemAt("/v/0", 1));
    saver.save(items, {});
    // The first save is already being written with 1 item. These ten make the list 2, 3 and so on
    // up to 11 items long while that write is held, and just the newest list is kept, so the sizes
    // written are 1 and then 11.
    for (int change = 1; change <= 10; ++change) {
        items.push_back(test::itemAt("/v/" + std::to_string(change), static_cast<std::uint64_t>(change) + 1));
        saver.save(items, {});
    }
    gate.set_value();
    main.runOne(); // the first write's result starts the next write
    main.runOne();
    EXPECT_FALSE(saver.isWriting());
    EXPECT_EQ(written, (std::vector<std::size_t>{1, 11}));
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    saver.flush(); // already written: nothing more
    EXPECT_EQ(written.size(), 2u);
}

// After a failed write the saver must go on working, and a later flush must leave the newest list
// as the last one written.
TEST(ReviewSaver, FailedWriteReportsAndANewerListIsNeverOverwrittenByAnOlder) {
    test::PostedWork main;
    std::vector<std::size_t> written;
    bool fail = true;
    std::vector<bool> results;
    ReviewSaver saver(
        [&](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            if (fail)
                return std::unexpected(std::string("disk full"));
            written.push_back(rows.size());
            return {};
        },
        [&](bool ok) { results.push_back(ok); }, main.post(), [] { return 5.0; });
    saver.save({test::itemAt("/v/a", 1)}, {});
    main.runOne();
    EXPECT_EQ(results, (std::vector<bool>{false}));
    // A plain bool is enough: the first write has reported its result, so no writing thread is
    // reading it while it changes.
    fail = false;
    saver.save({test::itemAt("/v/a", 1), test::itemAt("/v/b", 2)}, {});
    saver.flush(); // writes the newest on the spot, after the background write
    main.runOne();
    // The list of two reaches the writer once. The background write and the flush together neither
    // repeat it nor bring the failed list of one back.
    EXPECT_EQ(written, (std::vector<std::size_t>{2}));
}

TEST(ReviewSaver, AnItemWhosePathsAreNotUtf8IsSavedWithTheRest) {
    test::PostedWork main;
    std::vector<SavedReviewItem> last;
    std::vector<bool> results;
    ReviewSaver saver(
        [&](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            last = rows;
            return {};
        },
        [&](bool ok) { results.push_back(ok); }, main.post(), [] { return 5.0; });
    // A lone byte E9 at the end of a name is not valid UTF-8, and FF below cannot occur in UTF-8
    // at all. Linux allows both in file names, so the saver has to cope with them.
    auto odd = test::itemAt("/v/caf\xE9", 1);
    odd.owner = ItemOwner{"App", "/opt/\xFF.app"};
    saver.save({odd, test::itemAt("/v/b", 2)}, {});
    saver.flush();
    main.runOne();
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].path, "/v/caf\xE9");
    // The JSON library refuses bytes that are not UTF-8, when it writes with its default settings
    // as well as when it parses. That the payload parses and still has its owner shows that the
    // odd path was put in another form, not dropped. The path column keeps the raw bytes.
    const auto payload = nlohmann::json::parse(last[0].payload.begin(), last[0].payload.end());
    EXPECT_TRUE(payload.contains("owner"));
}

// Rows already encoded may be used again between saves, so this test changes an item without
// changing its id and checks that the row follows. An id alone must not be taken as proof that the
// row is still right.
TEST(ReviewSaver, AnItemChangedInPlaceIsWrittenAsItIsNow) {
    test::PostedWork main;
    std::vector<SavedReviewItem> last;
    ReviewSaver saver(
        [&](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            last = rows;
            return {};
        },
        [](bool) {}, main.post(), [] { return 5.0; });
    const ReviewItem a = test::itemAt("/v/a", 1);
    ReviewItem b = test::itemAt("/v/b", 2);
    const ReviewItem c = test::itemAt("/v/c", 3);
    const std::map<Uuid, double> dates{{a.id, 1}, {b.id, 2}, {c.id, 3}};
    saver.save({a, b, c}, dates);
    main.runOne();
    b.select(false);
    // Two items in a new order, one of them unticked, and a gone. Without a list of changes the
    // saver has to find all of this by itself.
    saver.save({c, b}, dates); // moved, changed, and one gone
    main.runOne();
    EXPECT_EQ(last,
              (std::vector<SavedReviewItem>{*ReviewItemCodec::encode(c, 3), *ReviewItemCodec::encode(b, 2)}));

    // Told what changed, as the store tells a tick: the changed item and the new one are taken as
    // they are now, the others in their places kept with their dates.
    const ReviewItem d = test::itemAt("/v/d", 4);
    b.select(true);
    const std::unordered_set<Uuid> changed{b.id, d.id};
    // With a list of changes only b and d are taken anew. c is given the date 30 here but is not
    // named, so its row keeps the date 3; b is named and goes from 2 to 20. A caller that leaves a
    // changed item out of the set would therefore have its old row kept.
    saver.save({c, b, d}, {{c.id, 30}, {b.id, 20}, {d.id, 4}}, &changed);
    main.runOne();
    EXPECT_EQ(last,
              (std::vector<SavedReviewItem>{*ReviewItemCodec::encode(c, 3), *ReviewItemCodec::encode(b, 20),
                                            *ReviewItemCodec::encode(d, 4)}));
}

// Over a real history: after the first write of a long list, a change writes only the rows it
// touched, and what reloads is exactly the list as it is now, in its order.
TEST(ReviewSaver, AChangeAmongManyItemsWritesItsRowsAndReloadsExactly) {
    test::TempTree tree;
    auto opened = HistoryStore::open(tree.path("history.sqlite"));
    ASSERT_TRUE(opened.has_value());
    std::shared_ptr<HistoryStore> history = std::move(*opened);
    test::PostedWork main;
    std::vector<std::size_t> whole;
    std::vector<std::pair<std::size_t, std::size_t>> updates; // rows removed, rows written
    std::vector<bool> results;
    // Given two ways to write: the whole list, and an update with ids to remove and rows with
    // their places. Both go to a real database and note their sizes, so the test sees which way
    // was taken and how much it wrote.
    ReviewSaver saver(
        [&](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            whole.push_back(rows.size());
            if (!history->saveReviewItems(rows))
                return std::unexpected(std::string("unwritable"));
            return {};
        },
        [&](bool ok) { results.push_back(ok); }, main.post(), [] { return 5.0; },
        [&](std::span<const Uuid> removed,
            std::span<const PlacedReviewItem> written) -> std::expected<void, std::string> {
            updates.emplace_back(removed.size(), written.size());
            if (!history->updateReviewItems(removed, written))
                return std::unexpected(std::string("unwritable"));
            return {};
        });
    std::vector<ReviewItem> items;
    std::map<Uuid, double> dates;
    for (int i = 0; i < 2'000; ++i) {
        items.push_back(test::itemAt("/v/" + std::to_string(i), static_cast<std::uint64_t>(i) + 1));
        dates[items.back().id] = 100 + i;
    }
    // Encodes the live list with its dates and compares it with what the database gives back,
    // order included. The comparison is made inside EXPECT_TRUE so that a difference prints a row
    // count and not two thousand rows.
    const auto expectSaved = [&] {
        std::vector<SavedReviewItem> expected;
        for (const ReviewItem& item : items)
            expected.push_back(*ReviewItemCodec::encode(item, dates.at(item.id)));
        const auto loaded = history->loadReviewItems();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_TRUE(*loaded == expected) << loaded->size() << " rows";
    };
    saver.save(items, dates);
    main.runOne();
    EXPECT_EQ(whole, std::vector<std::size_t>{2'000});
    expectSaved();

    // change alters the list when its step runs and returns the ids it touched; written is the
    // expected pair of rows removed and rows written.
    struct Step {
        const char* name;
        std::function<std::unordered_set<Uuid>()> change;
        std::pair<std::size_t, std::size_t> written;
    };
    // The steps build on each other and must stay in this order: the last one counts on the gap
    // that the second one left.
    const std::vector<Step> steps{
        {"one unticked",
         [&] {
             items[1'000].select(false);
             return std::unordered_set{items[1'000].id};
         },
         {0, 1}},
        {"one removed",
         [&] {
             // The id is copied out first, because erase moves the later items down and destroys
             // the element it would otherwise be read from.
             const Uuid gone = items[500].id;
             items.erase(items.begin() + 500);
             return std::unordered_set{gone};
         },
         {1, 0}},
        {"one added last",
         [&] {
             items.push_back(test::itemAt("/v/last", 7));
             dates[items.back().id] = 9'000;
             return std::unordered_set{items.back().id};
         },
         {0, 1}},
        {"one added first",
         [&] {
             // The removal left place 500 free. The new row takes place 0 and the rows at 0 to 499
             // move to 1 to 500, which fills the gap, so nothing beyond it has to move: 500 + 1 =
             // 501 rows written, where renumbering the whole list would take about two thousand.
             items.insert(items.begin(), test::itemAt("/v/first", 8));
             dates[items.front().id] = 9'001;
             return std::unordered_set{items.front().id};
         },
         {0, 501}}, // rows move down one place as far as the gap the removed row left
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto changed = step.change();
        saver.save(items, dates, &changed);
        main.runOne();
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back(), step.written);
        expectSaved();
    }
    // Ticks one after another, each written before the next, and two in one burst while a write
    // runs: each list as it is then is what reloads.
    for (const int burst : {1, 1, 2}) {
        std::unordered_set<Uuid> changed;
        for (int k = 0; k < burst; ++k) {
            ReviewItem& ticked = items[std::size_t(300 + 7 * k)];
            ticked.select(!ticked.isSelected);
            changed = {ticked.id};
            saver.save(items, dates, &changed);
        }
        // Hearing one result can start the next waiting write, so a single runOne would not be
        // enough after a burst.
        while (saver.isWriting())
            main.runOne();
        expectSaved();
    }
    // Unchanged items are not encoded again, so no step wrote the whole list again.
    EXPECT_EQ(whole.size(), 1u);
    // One result for each save: 1 for the first list, 4 for the steps and 1 + 1 + 2 = 4 for the
    // ticks, 9 in all.
    EXPECT_EQ(results, std::vector<bool>(9, true));
}

// Saved rows come back ahead of items added before the restore. Those whose file is gone from a
// mounted volume leave and are counted, those on a volume that is not mounted stay, and a row in
// another format is passed over without being counted.
TEST_F(ReviewStoreTest, RestoreMergesSavedItemsFirstAndDropsTheGone) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(tree.file("saved/f" + std::to_string(i), 10));
    std::vector<ReviewItem> saved;
    for (const auto& file : files)
        saved.push_back(measuredItem(file));
    ReviewItem offline = test::itemAt("/media/offline/disk/file", 77); // volume "VOL" is not mounted
    std::vector<SavedReviewItem> rows;
    double date = 500;
    // The dates become 510, 520 and so on up to 550, while the offline item below gets 400. That
    // makes 400 the oldest date in the list, which is what keptSince() must give.
    for (const ReviewItem& item : saved)
        rows.push_back(*ReviewItemCodec::encode(item, date += 10));
    rows.push_back(*ReviewItemCodec::encode(offline, 400));
    rows.push_back(SavedReviewItem{Uuid::random(), 99, {'{', '}'}, 1, "/x", "VOL"}); // another format
    ASSERT_TRUE((*provider->store())->saveReviewItems(rows).has_value());
    // Removed only after the rows were encoded, since measuring an item needs its file. These two
    // are the "2 items" of the note.
    std::filesystem::remove(files[1]);
    std::filesystem::remove(files[3]);

    auto c = collaborators();
    // A weak pointer keeps the keeper from prolonging the provider's life. It can be locked
    // without a check here because the fixture holds the provider for the whole test.
    std::weak_ptr<HistoryProvider> weak = provider;
    c.keeper =
        ReviewKeeper{[weak]() -> std::expected<std::vector<SavedReviewItem>, std::string> {
                         auto rows = (*weak.lock()->store())->loadReviewItems();
                         if (!rows)
                             return std::unexpected(std::string("unreadable"));
                         return *rows;
                     },
                     [weak](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
                         if (!(*weak.lock()->store())->saveReviewItems(rows))
                             return std::unexpected(std::string("unwritable"));
                         return {};
                     }};
    const std::string volume = saved[0].fileIdentity.volumeUUID;
    // Only the volume of the temporary tree counts as mounted. A missing file there is really
    // gone, while one on an absent disk says nothing about whether it still exists.
    c.mountedVolumes = [volume] { return std::set<std::string>{volume}; };
    ReviewStore store(c);
    const auto early = tree.file("early", 3);
    // saved[0] is now in the list and among the saved rows. It must appear once, in its saved
    // place at the front, and the new item goes after the saved ones.
    store.add({measuredItem(early), saved[0]}, {}); // one new, one that duplicates a saved item
    bool done = false;
    store.restore([&] { done = true; });
    store.restore(); // a second call does nothing
    test::runUntil([&] { return done; });

    std::vector<std::string> paths;
    for (const ReviewItem& item : store.list().items)
        paths.push_back(item.path());
    EXPECT_EQ(paths, (std::vector<std::string>{files[0].string(), files[2].string(), files[4].string(),
                                               offline.path(), early.string()}));
    EXPECT_EQ(store.launchNoteText().toStdString(),
              "2 items are gone from their folders, so they left Review.");
    EXPECT_EQ(store.keptSince(), 400);
    EXPECT_TRUE(store.isRestored());
    EXPECT_FALSE(store.isNotSaved());
    store.flush();
    const auto savedNow = (*provider->store())->loadReviewItems();
    ASSERT_TRUE(savedNow.has_value());
    // Five rows, the same as the list. The two gone items and the row in another format are no
    // longer among them.
    ASSERT_EQ(savedNow->size(), 5u);
    EXPECT_EQ((*savedNow)[0].path, files[0].string());
    EXPECT_EQ((*savedNow)[4].path, early.string());
}

// Being refused access is not proof that a file is gone. In a folder it may not search, the user
// gets a permission error and not "no such file", and such an item must stay in the list.
TEST_F(ReviewStoreTest, RestoreCountsAnItemItMayNotExamineAsPresent) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    tree.folder("locked", 0700);
    const auto inside = tree.file("locked/item", 10);
    const auto gone = tree.file("gone", 10);
    std::vector<SavedReviewItem> rows{*ReviewItemCodec::encode(measuredItem(inside), 10),
                                      *ReviewItemCodec::encode(measuredItem(gone), 20)};
    std::filesystem::remove(gone);
    ASSERT_TRUE((*provider->store())->saveReviewItems(rows).has_value());
    // Everything that needs access to the tree is read here, with the rights of the test: the
    // rows, the catalog and the volume. The code run as the other user gets them ready-made and
    // has only the item paths left to examine.
    const auto saved = (*provider->store())->loadReviewItems();
    ASSERT_TRUE(saved.has_value());
    const ReviewRuleCatalog catalog = ReviewRuleCatalog::builtIn(tree.path("home").string());
    const std::string volume = *VolumeIdentity::uuidOfPath(inside.string());
    // The outcome comes back as a number, 0 when exactly the locked item was kept and one item was
    // counted as gone, 1 otherwise, and the check is made here.
    const int status = test::runAsUnprivileged([&] {
        // Read back as a user who may not search the locked folder: its item cannot be told gone.
        const ReviewKeeper keeper{
            [&]() -> std::expected<std::vector<SavedReviewItem>, std::string> { return *saved; }, {}};
        const auto restored = RestoredReview::load(
            keeper, catalog, ReviewPruner{[&] { return std::set<std::string>{volume}; }});
        return restored && restored->items.size() == 1 && restored->items[0].path() == inside.string() &&
                       restored->goneCount == 1
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

// The saved list is read back at every start beside a FUSE mount whose server never answers (a
// stale network mount, in the home or beside it), with the mounts judged as the program judges
// them: the gone item still leaves, and a hang ends the child (128 + SIGALRM).
TEST_F(ReviewStoreTest, RestoreIsNotHeldByAMountThatNeverAnswers) {
    const auto kept = tree.file("home/kept", 10);
    const auto gone = tree.file("home/gone", 10);
    // Encoded while both files still exist and used for both places of the mount. Each round
    // therefore starts from the same list with one kept and one gone item.
    const std::vector<SavedReviewItem> rows{*ReviewItemCodec::encode(measuredItem(kept), 10),
                                            *ReviewItemCodec::encode(measuredItem(gone), 20)};
    std::filesystem::remove(gone);
    const ReviewRuleCatalog catalog = ReviewRuleCatalog::builtIn(tree.path("home").string());
    for (const auto place : {test::DeadMountPlace::inTheHome, test::DeadMountPlace::outsideTheHome}) {
        SCOPED_TRACE(test::placeName(place));
        const auto dead =
            tree.folder(place == test::DeadMountPlace::inTheHome ? "home/remote" : "elsewhere/remote");
        const int status = test::runWithDeadFuseAt(dead, [&] {
            const ReviewKeeper keeper{
                [&]() -> std::expected<std::vector<SavedReviewItem>, std::string> { return rows; }, {}};
            // Uses the pruner as it is by default, so it finds out about the mounts itself; the
            // test above hands it a set of volumes instead. Finding out is the step that could
            // wait on the dead mount.
            const auto restored = RestoredReview::load(keeper, catalog, ReviewPruner{});
            return restored && restored->items.size() == 1 && restored->items[0].path() == kept.string() &&
                           restored->goneCount == 1
                       ? 0
                       : 1;
        });
        // Not being able to mount says nothing about the restore, so the test is skipped. Any
        // other status but 0 fails; one that ran out of time would show 128 + 14 = 142 on Linux.
        if (status == test::cannotMount)
            GTEST_SKIP() << test::cannotMountReason;
        EXPECT_EQ(status, 0) << "128 + " << SIGALRM
                             << ": the child waited on the mount until its time ran out";
    }
}

// Three matches go in: a cache, one in an ignored folder and a device folder that a tool handles.
// The build runs in the background, so the store must already name the rules being added while its
// list is still empty.
TEST_F(ReviewStoreTest, AddMatchesBuildsOffTheMainThreadAndAttachesToolObjects) {
    tree.file("scan/cache/a", 10);
    tree.file("scan/ignored/b", 10);
    tree.folder("scan/devices/ABC-1");
    test::RulesTreeFixture fixture(tree.path("scan").string());
    // The same names as on disk are put in the scan tree, because a match points into the scan
    // while the builder reads the real files.
    fixture.file("cache/a", 10).file("ignored/b", 10).folder("devices/ABC-1");
    const ScanTree scan = fixture.build();
    CleanupRule cache;
    cache.id = "test.cache";
    cache.ecosystem = "test";
    cache.risk = Risk::low;
    cache.confidence = Confidence::high;
    cache.action = RuleAction::moveToTrash;
    cache.evidence = "A cache.";
    // Copies the cache rule and changes only the id and the action, so any difference between the
    // two results comes from these.
    CleanupRule devices = cache;
    devices.id = "test.devices";
    devices.action = RuleAction::toolCommand;
    auto match = [&](const CleanupRule& rule, std::string_view relative) {
        return RuleMatch{rule, test::RulesTreeFixture::find(scan, relative), 10, {}, {}, {}};
    };
    const std::string devicePath = tree.path("scan/devices/ABC-1").string();
    const ToolObject device{ToolObjectKind::simulatorDevice, "ABC-1", "iPhone", std::nullopt, {}};

    ReviewStore store(collaborators());
    // Set before the matches are added, so the ignored item is rejected while building and does
    // not appear in the list first.
    store.setIgnoredFolders(IgnoredFolders({tree.path("scan/ignored").string()}));
    std::optional<ReviewItemBuilder::Result> built;
    std::optional<ReviewAddOutcome> outcome;
    store.addMatches({match(cache, "cache/a"), match(cache, "ignored/b"), match(devices, "devices/ABC-1")},
                     scan, 77.5, ModuleID::developer, {{devicePath, device}},
                     [&](const ReviewAddOutcome& answer) {
                         built = answer.built;
                         outcome = answer;
                     });
    // The rules are known, and being added, before the build ends.
    EXPECT_EQ(store.adding(), (std::set<std::string>{"test.cache", "test.devices"}));
    EXPECT_TRUE(store.rules().contains("test.devices"));
    EXPECT_TRUE(store.list().items.empty());
    test::runUntil([&] { return built.has_value(); });

    EXPECT_TRUE(store.adding().empty());
    ASSERT_EQ(built->items.size(), 2u);
    ASSERT_EQ(built->rejected.size(), 1u);
    EXPECT_EQ(built->rejected[0].path, tree.path("scan/ignored/b").string());
    // The answer keeps the item without its tool object, while the store's own list has it. The
    // object is looked up by path in the map given to addMatches and attached as the item enters
    // the list.
    EXPECT_FALSE(built->items[1].toolObject.has_value()); // the result holds the items as built
    ASSERT_EQ(store.list().items.size(), 2u);
    EXPECT_EQ(store.list().items[0].path(), tree.path("scan/cache/a").string());
    EXPECT_EQ(store.list().items[0].source, ModuleID::developer);
    EXPECT_EQ(store.list().items[1].toolObject, device);
    EXPECT_TRUE(store.contains(devicePath)); // a simulator device still counts as its folder
    EXPECT_EQ(outcome->added, 2u);
    EXPECT_EQ(outcome->refusal(), "");

    // The same matches again add nothing, and the answer says why, once, for the section to show.
    outcome.reset();
    store.addMatches({match(cache, "cache/a"), match(cache, "ignored/b")}, scan, 77.5, ModuleID::developer,
                     {}, [&](const ReviewAddOutcome& answer) { outcome = answer; });
    test::runUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(outcome->added, 0u);
    EXPECT_EQ(outcome->alreadyListed, 1u);
    EXPECT_EQ(outcome->refusal(), "Not added to Review: already in Review (1), in an ignored folder (1).");
    EXPECT_EQ(store.list().items.size(), 2u);
}

// The builder's thread keeps one reading of the volumes for a whole batch of matches, as it reads
// each item's volume: the clock it asks for every item that must not be open notes how often a
// reading kept for its thread is made.
TEST_F(ReviewStoreTest, ABatchOfMatchesReadsTheVolumesOnceForAllItsItems) {
    // Reading the volumes again for each item would make a large batch slow. The test cannot see
    // those readings directly, so it uses the store's clock as a place to look in from the
    // builder's thread.
    test::RulesTreeFixture fixture(tree.path("scan").string());
    for (const char* name : {"cache/a", "cache/b", "cache/c"}) {
        tree.file(std::string("scan/") + name, 10);
        fixture.file(name, 10);
    }
    const ScanTree scan = fixture.build();
    CleanupRule cache;
    cache.id = "test.cache";
    cache.ecosystem = "test";
    cache.risk = Risk::low;
    cache.confidence = Confidence::high;
    cache.action = RuleAction::moveToTrash;
    cache.evidence = "A cache.";
    cache.requiresNotOpen = true;
    std::vector<RuleMatch> matches;
    for (const char* name : {"cache/a", "cache/b", "cache/c"})
        matches.push_back(RuleMatch{cache, test::RulesTreeFixture::find(scan, name), 10, {}, {}, {}});

    struct Seen {
        std::size_t asked = 0;
        std::size_t reads = 0;
    };
    std::mutex mutex;
    std::map<std::thread::id, Seen> seen;
    auto c = collaborators();
    // The main thread's id is taken when the lambda is made, so calls from that thread are left
    // out. On another thread it asks for a reading under one fixed key; the inner function runs
    // only if that thread has none kept, so reads counts how often one was made.
    c.now = [&, main = std::this_thread::get_id()] {
        const auto thread = std::this_thread::get_id();
        if (thread != main) {
            VolumeIdentity::folderIdentities("one key for every item", [&] {
                const std::lock_guard lock(mutex);
                ++seen[thread].reads;
                return VolumeIdentity::FolderIdentities{};
            });
            // Locked only after folderIdentities has returned. The inner function takes the same
            // mutex, which is not recursive, so holding it around that call would block the thread
            // on itself.
            const std::lock_guard lock(mutex);
            ++seen[thread].asked;
        }
        return clock.fetch_add(1) + 1;
    };
    ReviewStore store(c);
    std::optional<ReviewAddOutcome> outcome;
    store.addMatches(matches, scan, 77.5, ModuleID::developer, {},
                     [&](const ReviewAddOutcome& answer) { outcome = answer; });
    test::runUntil([&] { return outcome.has_value(); });

    EXPECT_EQ(outcome->added, 3u);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u) << "the batch is built on one thread, off the main one";
    // Three questions for three items and one reading: the first item made it and the other two
    // found it kept. Without the keeping, both numbers would be 3.
    EXPECT_EQ(seen.begin()->second.asked, 3u);
    EXPECT_EQ(seen.begin()->second.reads, 1u);
}

// A list that could not be read may still be whole on disk. If saving went on, the one item added
// here would replace it, so after a failed read neither add nor flush may write.
TEST_F(ReviewStoreTest, RestoreThatCannotReadKeepsSavingOff) {
    auto c = collaborators();
    int writes = 0;
    c.keeper = ReviewKeeper{[]() -> std::expected<std::vector<SavedReviewItem>, std::string> {
                                return std::unexpected(std::string("locked"));
                            },
                            [&](const std::vector<SavedReviewItem>&) -> std::expected<void, std::string> {
                                ++writes;
                                return {};
                            }};
    ReviewStore store(c);
    bool done = false;
    store.restore([&] { done = true; });
    test::runUntil([&] { return done; });
    EXPECT_TRUE(store.isNotSaved());
    store.add({test::itemAt("/v/a", 1)}, {});
    store.flush();
    EXPECT_EQ(writes, 0);
}

// A history file that is not a database (or that another copy holds) is said at launch, in the
// tray, with the file's place and what to do; the Settings pane shows the same text from the provider.
TEST_F(ReviewStoreTest, AnUnreadableHistoryIsSaidWithItsPlace) {
    struct Case {
        const char* name;
        // Puts the file into the state the case needs and may return an open store. For the second
        // case that store is the other user of the history and has to stay alive as long as the
        // case runs.
        std::function<std::optional<std::unique_ptr<HistoryStore>>(const std::filesystem::path&)> prepare;
        const char* says;
    };
    const Case cases[] = {
        {.name = "a damaged file",
         .prepare =
             [&](const std::filesystem::path&) {
                 tree.text("history/history.sqlite", std::string(4096, 'x'));
                 return std::optional<std::unique_ptr<HistoryStore>>();
             },
         .says = "The history file is damaged (file is not a database). Nothing more is written to it until "
                 "you clear the history in Settings, which keeps the file aside and starts a new history."},
        {.name = "held by another copy",
         .prepare =
             [](const std::filesystem::path& path) {
                 auto other = HistoryStore::open(path);
                 return other ? std::optional(std::move(*other)) : std::nullopt;
             },
         .says = "Another copy of the program is using the history."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = tree.path("history/history.sqlite");
        // The damaged file of the first case must be gone before the second opens the same path,
        // or that case would fail for the first one's reason.
        std::filesystem::remove(path);
        // Kept in a variable until the end of the loop body. Dropping the result would close the
        // other store and free the history before the provider tries it.
        const auto held = c.prepare(path);
        auto history = test::historyAt(path);
        const std::string expected = std::string(c.says) + " The history is kept in " + path.string() + ".";
        EXPECT_EQ(history->store().error(), expected);

        auto collaborating = collaborators();
        collaborating.history = history;
        collaborating.keeper = ReviewStore::keeperOver(history);
        collaborating.cleanup = FakeCleanup{{CleanupRunResult::HistoryUnavailable{expected}}}.function();
        ReviewStore store(collaborating);
        // The provider already knows the reason, but the store tells it only after its own restore
        // has tried to read.
        EXPECT_EQ(store.historyProblem(), "");
        bool done = false;
        store.restore([&] { done = true; });
        test::runUntil([&] { return done; });
        EXPECT_TRUE(store.isNotSaved());
        EXPECT_EQ(store.historyProblem().toStdString(), expected);
        // A press then says nothing was moved, not the reason shown above a second time.
        store.add({test::itemAt("/v/a", 1)}, {});
        ASSERT_TRUE(store.clean());
        test::runUntil([&] { return !store.isBusy(); });
        EXPECT_EQ(store.failedLine().toStdString(), "Nothing was moved. The history could not be opened.");
    }
}

TEST_F(ReviewStoreTest, ListBookkeepingAndTray) {
    ReviewStore store(collaborators());
    const ReviewItem a = test::itemAt("/v/a", 1);
    const ReviewItem b = test::itemAt("/v/b", 2);
    store.add({a, b}, {});
    // Each reading of the fixture's clock gives a later time, so equal dates show that the time
    // was read once for the whole add.
    EXPECT_EQ(store.addedAt().at(a.id), store.addedAt().at(b.id)); // one change, one date
    store.add({test::itemAt("/ignored/x", 3)}, {});
    // Ignoring a folder also removes what was listed from it before, together with its date: 3
    // items become 2 and the dates follow.
    store.setIgnoredFolders(IgnoredFolders({"/ignored"}));
    EXPECT_EQ(store.list().items.size(), 2u);
    EXPECT_EQ(store.addedAt().size(), 2u);
    store.add({test::itemAt("/ignored/y", 4)}, {});
    EXPECT_EQ(store.list().items.size(), 2u); // dropped silently

    store.openDetail(pathKey(a.path()));
    EXPECT_EQ(store.detailGroupIDText(), pathKey(a.path()));
    store.remove({a.id});
    EXPECT_TRUE(store.detailGroupIDText().isEmpty()); // its group emptied

    store.setTrayOpen(true);
    store.setPolicyNote("note");
    int notes = 0;
    QObject::connect(&store, &ReviewStore::policyNoteChanged, [&] { ++notes; });
    store.setTrayOpen(false);
    // The tray is already closed at this second call. The note went with the first one, so the
    // signal has come once.
    store.setTrayOpen(false);
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(store.policyNoteText().isEmpty());

    store.setMovedPaths({"/v/a"});
    int moved = 0;
    QObject::connect(&store, &ReviewStore::movedPathsChanged, [&] { ++moved; });
    // A path that was not among the moved ones changes nothing, so views are not told. The signal
    // comes only when the set really gets smaller.
    store.forgetMovedPaths({"/elsewhere"});
    EXPECT_EQ(moved, 0);
    store.forgetMovedPaths({"/v/a", "/elsewhere"});
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(store.movedPaths().empty());
}

// Two files picked in Explorer whose names read alike as text, one not UTF-8 and one holding
// U+FFFD: the id the views get for each row names that row's own group, so each row ticks, opens,
// lists, reveals and leaves alone, and the tray's rows are told apart by their keys.
TEST_F(ReviewStoreTest, EveryGroupIsNamedToTheViewsByItsExactBytes) {
    const CleanupRule& picked = *ItemLabel::builtInRules().at("explorer.user-picked");
    std::vector<ReviewItem> items;
    for (const std::string& name : test::namesReadingAlike) {
        ReviewItem item = measuredItem(tree.file("home/TrashMe/" + name, 10));
        item.ruleID = picked.id;
        item.source = ModuleID::explorer;
        items.push_back(ReviewItem::make(item, true));
    }
    ReviewStore store(collaborators());
    store.add(items, {picked});
    ASSERT_EQ(store.groupCount(), 2);
    // The keys go into a set, which drops repeats. The set being as large as the list of rows
    // shows that no two rows share a key, even where their texts look the same.
    std::set<QString> keys;
    for (const RowListModel::Row& row : store.entryRows()->rows())
        keys.insert(row.key);
    EXPECT_EQ(keys.size(), store.entryRows()->rows().size());

    // Finds the group id as a view would, from the maps the store hands out. An empty string means
    // the item was not listed, which the caller rules out before using it.
    const auto groupIDOf = [&](const ReviewItem& item) {
        for (const QVariant& map : store.items())
            if (map.toMap()["id"].toString().toStdString() == item.id.text())
                return map.toMap()["groupID"].toString();
        return QString();
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReviewItem& item = items[i];
        SCOPED_TRACE(item.path());
        const QString id = groupIDOf(item);
        ASSERT_FALSE(id.isEmpty());
        const QVariantList members = store.groupItems(id);
        ASSERT_EQ(members.size(), 1);
        EXPECT_EQ(members[0].toMap()["id"].toString().toStdString(), item.id.text());
        EXPECT_EQ(store.group(id)["id"].toString(), id);

        store.selectGroup(id, false);
        // Unticking the group of item 0 must give {false, true} and that of item 1 {true, false}.
        // If both names led to the same group, one round would show the wrong tick.
        EXPECT_EQ(test::ticked(store, items), (std::vector<bool>{i != 0, i != 1}));
        // Ticked again so the next round starts with both selected, as its expected values assume.
        store.selectGroup(id, true);

        store.openDetail(id);
        // The store keeps the path with its exact bytes as the group, while views get a text key
        // for it. pathOfKey turns such a key back into the bytes, which a conversion through
        // ordinary text could not do for these names.
        EXPECT_EQ(store.detailGroupID(), std::optional(item.path()));
        EXPECT_EQ(store.detailGroupIDText(), id);
        ReviewDetailList list;
        list.show(&store, id, -1);
        ASSERT_EQ(list.pathKeys().size(), 1);
        EXPECT_EQ(pathOfKey(list.pathKeys().front()), item.path());
        EXPECT_TRUE(store.contains(pathKey(item.path())));
    }
    store.removeGroup(groupIDOf(items[0]));
    ASSERT_EQ(store.list().items.size(), 1u);
    EXPECT_EQ(store.list().items[0].id, items[1].id);
}

// Selecting or removing a whole group is one change of the list, however many items it holds:
// each change walks the list and snapshots it for the saver.
TEST_F(ReviewStoreTest, AGroupIsSelectedOrRemovedInOneChange) {
    ReviewStore store(collaborators());
    CleanupRule cache;
    cache.id = "test.cache";
    cache.ecosystem = "test";
    std::vector<ReviewItem> items;
    for (int i = 0; i < 3; ++i) {
        ReviewItem item = test::itemAt("/v/cache/" + std::to_string(i), 1 + i);
        item.ruleID = cache.id;
        items.push_back(ReviewItem::make(item, true));
    }
    const ReviewItem other = test::itemAt("/v/other", 9);
    items.push_back(ReviewItem::make(other, true));
    // The three items of the rule form one group and the fourth, without that rule, its own, hence
    // two groups.
    store.add(items, {cache});
    ASSERT_EQ(store.groupCount(), 2);
    int changes = 0;
    QObject::connect(&store, &ReviewStore::listChanged, [&] { ++changes; });
    // A rule's group is named by the rule's id and a single item's group by its path, and both go
    // through pathKey before they reach the store.
    store.selectGroup(pathKey("test.cache"), false);
    EXPECT_EQ(changes, 1);
    // Four were selected and the group held three, so one is left. The signal count shows that
    // this took a single change and not three.
    EXPECT_EQ(store.selectedCount(), 1);
    EXPECT_FALSE(store.isSelected(QString::fromStdString(items[1].id.text())));
    store.setSelected(true, {Uuid::random()}); // no such item: no change
    EXPECT_EQ(changes, 1);
    store.removeGroup(pathKey("test.cache"));
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(store.list().items.size(), 1u);
    EXPECT_EQ(store.list().items[0].id, other.id);
}

// The tray's rows change row by row: one item of 10,000 changed is one row told, no reset.
TEST_F(ReviewStoreTest, OneChangedItemOfTenThousandChangesOneTrayRow) {
    ReviewStore store(collaborators());
    std::vector<ReviewItem> items;
    items.reserve(10'000);
    for (int i = 0; i < 10'000; ++i)
        items.push_back(test::itemAt("/v/file" + std::to_string(i), 1 + i));
    store.add(items, {});
    // Lets the row updates that adding caused arrive before the copy below is taken. Otherwise
    // they would be counted as caused by the tick.
    QCoreApplication::processEvents();
    RowListModel& rows = *store.entryRows();
    ASSERT_GT(rows.count(), 0);
    const std::vector<RowListModel::Row> before = rows.rows();
    const auto listed = std::ranges::find(store.list().items, items[5'000].id, &ReviewItem::id);
    ASSERT_NE(listed, store.list().items.end());
    // Taken from the list, since a tick that set the value the item already has would change no
    // row at all.
    const bool wasSelected = listed->isSelected;
    int resets = 0, inserted = 0, removed = 0;
    std::vector<std::pair<int, int>> changed;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom) {
                         changed.emplace_back(top.row(), bottom.row());
                     });
    store.setSelected(!wasSelected, {items[5'000].id});
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(changed.size(), 1u);
    // One signal can cover a range of rows, so a count of one is not enough; its first and last
    // row must also be the same.
    EXPECT_EQ(changed[0].first, changed[0].second);
    const std::size_t row = std::size_t(changed[0].first);
    // The key stays while the values differ: the row was updated in place and not replaced by
    // another.
    EXPECT_EQ(rows.rows()[row].key, before[row].key);
    EXPECT_NE(rows.rows()[row].values, before[row].values);
}

// A hand-picked item's look (a folder, a file's type) is read off the main thread when the item
// comes; the tray's presentation reads no disk, so a folder that left after it came keeps its look.
TEST_F(ReviewStoreTest, HandPickedLooksAreReadOffTheMainThreadAndKept) {
    const auto folder = tree.folder("work/Renders");
    const auto film = tree.file("work/film.mp4", 10);
    std::mutex asking;
    std::vector<std::thread::id> askedOn;
    auto c = collaborators();
    // Replaces the question put to the disk with one that also notes the asking thread, and then
    // passes the real answer on.
    c.isDirectory = [&](const std::string& path) {
        const std::lock_guard lock(asking);
        askedOn.push_back(std::this_thread::get_id());
        return isDirectoryPath(path);
    };
    ReviewStore store(c);
    const CleanupRule& picked = *ItemLabel::builtInRules().at("files.user-picked");
    ASSERT_TRUE(picked.selection.has_value());
    ReviewItem folderItem = test::itemAt(folder.string(), 1);
    ReviewItem filmItem = test::itemAt(film.string(), 2);
    folderItem.ruleID = filmItem.ruleID = picked.id;
    store.add({folderItem, filmItem}, {picked});
    // Gives the symbol of each group by its path, as the tray would show it. It is called again
    // for each look, so it tells what the presentation says now.
    const auto symbols = [&] {
        std::map<std::string, std::string> out;
        for (const QVariant& group : store.groups())
            out[pathOfKey(group.toMap()["id"].toString()).value_or("")] =
                group.toMap()["symbol"].toString().toStdString();
        return out;
    };
    const std::map<std::string, std::string> read{{folder.string(), "folder.fill"}, {film.string(), "film"}};
    // The looks arrive some time after the items, so the test waits for the right pair of symbols
    // before it goes on.
    test::runUntil([&] { return symbols() == read; });

    // With the folder gone, any new question would be answered "not a directory". The symbols
    // staying the same through the three changes below can only come from the looks already kept.
    std::filesystem::remove_all(tree.path("work"));
    store.setSelected(!store.list().items[0].isSelected, {folderItem.id});
    store.remove({filmItem.id});
    store.add({filmItem}, {picked}); // its look is known: nothing to read again
    QCoreApplication::processEvents();
    EXPECT_EQ(symbols(), read);
    QVariantList items = store.groupItems(pathKey(folder.string()));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toMap()["symbol"].toString(), "folder.fill");
    const std::lock_guard lock(asking);
    // Two items, two questions. Taking the film out and adding it again did not lead to a third.
    EXPECT_EQ(askedOn.size(), 2u);
    for (const std::thread::id& thread : askedOn)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// A folder its disk cannot move to the Trash without the risk of replacing another, as the disk
// answers a look made off the main thread before the press: it stays in the tray, unselected and
// not selectable, its row and its line in the detail say why, and each path is asked once. The
// press's own answer for a folder that stayed is taken the same way.
TEST_F(ReviewStoreTest, AFolderItsDiskCannotMoveSaysSoBeforeThePressAndCannotBeSelected) {
    const QString why = Texts::text(SystemTrash::folderNeedsExclusiveRename);
    const ReviewItem folder = test::itemAt("/v/cache", 1, 4000);
    const ReviewItem file = test::itemAt("/v/file.bin", 2, 30);
    ReviewItem tool = test::itemAt("/v/tool-cache", 3);
    tool.action = RuleAction::toolCommand;
    tool.select(false);
    const ReviewItem stays = test::itemAt("/v/stays", 4);
    std::mutex asking;
    std::vector<std::pair<std::thread::id, std::string>> asked;
    auto c = collaborators();
    // Notes each path and thread, and names just one folder as stuck whatever it is asked. The
    // other paths are noted and count as movable.
    c.foldersThatCannotMove = [&](const std::vector<std::string>& paths) {
        const std::lock_guard lock(asking);
        for (const std::string& path : paths)
            asked.emplace_back(std::this_thread::get_id(), path);
        return std::set<std::string>{folder.path()};
    };
    CleanupReport report;
    // The report speaks of one item only, the one added near the end. The other items in the press
    // get no result and so stay in the list.
    report.results = {resultFor(stays, ItemStatus::failed)};
    report.results[0].reason =
        CleanupReason{CleanupReason::Code::trashFailed, SystemTrash::folderNeedsExclusiveRename};
    c.cleanup = FakeCleanup{{CleanupRunResult::Finished{report}}}.function();
    ReviewStore store(c);
    store.add({folder, file, tool}, {});
    // The iterator is used without a check, so this helper must be given an item that is in the
    // list at that moment.
    const auto itemOf = [&](const ReviewItem& item) {
        return *std::ranges::find(store.list().items, item.id, &ReviewItem::id);
    };
    const auto groupOf = [&](const ReviewItem& item) { return store.group(pathKey(item.path())); };
    // The answer comes later than the add; the note on the group shows that it has arrived and
    // been applied.
    test::runUntil([&] { return groupOf(folder)["note"].toString() == "cannotMove"; });

    EXPECT_FALSE(itemOf(folder).isSelected);
    EXPECT_EQ(store.list().items.size(), 3u) << "it stays in the tray";
    EXPECT_EQ(groupOf(folder)["note"].toString(), "cannotMove");
    EXPECT_EQ(groupOf(folder)["noteText"].toString(), why);
    EXPECT_FALSE(groupOf(folder)["canReviewAgain"].toBool());
    EXPECT_TRUE(groupOf(folder)["help"].toString().startsWith(why));
    EXPECT_EQ(groupOf(file)["note"].toString(), "");
    // The folder's 4000 no longer count because it was unselected, and the tool item was not
    // selected to begin with, which leaves the file's 30.
    EXPECT_EQ(store.selectedBytes(), 30.0);
    // Both are asked for in one call. The stuck folder is left out and the file is still taken, so
    // one item that cannot be selected does not spoil the rest.
    store.setSelected(true, {folder.id, file.id});
    EXPECT_FALSE(itemOf(folder).isSelected);
    EXPECT_TRUE(itemOf(file).isSelected);
    for (const QVariant& item : store.items())
        EXPECT_EQ(item.toMap()["canBeSelected"].toBool(), item.toMap()["path"].toString() != "/v/cache");
    ReviewDetailList detail;
    detail.show(&store, pathKey(folder.path()), -1);
    const auto role = [&](DetailItemRole r) {
        return detail.rows()->rows().at(0).values.at(std::to_underlying(r));
    };
    ASSERT_EQ(detail.rows()->count(), 1);
    EXPECT_EQ(role(DetailItemRole::note).toString(), why);
    EXPECT_FALSE(role(DetailItemRole::canBeSelected).toBool());
    detail.show(&store, pathKey(file.path()), -1);
    ASSERT_EQ(detail.rows()->count(), 1);
    EXPECT_EQ(role(DetailItemRole::note).toString(), "");
    EXPECT_TRUE(role(DetailItemRole::canBeSelected).toBool());

    // Asked once per path, off the main thread; an item a tool's command removes is never asked.
    store.remove({folder.id});
    store.add({folder}, {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(itemOf(folder).isSelected);
    EXPECT_EQ(groupOf(folder)["note"].toString(), "cannotMove");
    {
        const std::lock_guard lock(asking);
        std::set<std::string> paths;
        for (const auto& [thread, path] : asked) {
            EXPECT_NE(thread, std::this_thread::get_id());
            paths.insert(path);
        }
        EXPECT_EQ(paths, (std::set<std::string>{folder.path(), file.path()}));
        // The set has no repeats, so the same size means no path was asked twice. The tool's path
        // is not in it.
        EXPECT_EQ(asked.size(), paths.size());
    }

    // A folder the look let pass and the press could not move stays with its selection, as every
    // failed item does; its result row says why.
    store.add({stays}, {});
    // Two questions came before, for the folder and the file; the third is the one for this item.
    // Pressing earlier would test a folder not yet looked at.
    test::runUntil([&] {
        const std::lock_guard lock(asking);
        return asked.size() == 3;
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(itemOf(stays).isSelected);
    ASSERT_TRUE(store.clean());
    test::runUntil([&] { return store.phaseName() == "finished"; });
    store.done();
    EXPECT_TRUE(itemOf(stays).isSelected);
    // Folder, file, tool and this last one: nothing was moved, so all four are still listed.
    EXPECT_EQ(store.list().items.size(), 4u);
}

// Whether the disk holding `path` is of a kind whose Linux driver takes exclusive renames.
bool alwaysMovesFolders(const std::filesystem::path& path) {
    struct statfs facts {};
    if (::statfs(path.c_str(), &facts) != 0)
        return false;
    const unsigned long kinds[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC,
                                   F2FS_SUPER_MAGIC};
    // The type field has a different width and sign on different processors, so it is cast to the
    // type of the table before the two are compared.
    return std::ranges::find(kinds, static_cast<unsigned long>(facts.f_type)) != std::end(kinds);
}

// The disk of a folder is asked whether it can move it unless the disk is of a kind whose folders
// always move: that one is let through unasked, whatever the look would have answered.
TEST(ReviewStoreFolderMoves, OnlyAFolderOnADiskOfAnotherKindIsAsked) {
    TempTree tree;
    if (!alwaysMovesFolders(tree.root()))
        GTEST_SKIP() << "The temporary folder's disk is of a kind that may refuse to move a folder: "
                     << tree.root();
    tree.folder("cache");
    struct Case {
        const char* name;
        std::string path;
        bool asked = false;
    };
    // One case for each branch: a kind known to move folders, a kind that is not in the list, and
    // a path for which no kind can be read. The last two must be asked, since not knowing the kind
    // is no reason to skip the question.
    const Case cases[] = {
        {.name = "a folder on the temporary disk", .path = tree.path("cache").string(), .asked = false},
        {.name = "a folder of the process file system", .path = "/proc", .asked = true},
        {.name = "a name whose disk cannot be read", .path = tree.path("gone").string(), .asked = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // The look given here always says that the folder cannot move. Any path that is asked
        // therefore ends up in the result, and one that is let through ends up in neither list.
        const auto stuck = ReviewStore::foldersThatCannotMove({c.path}, [&](const std::string& path) {
            asked.push_back(path);
            return FolderMoveVerdict::cannotMove;
        });
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{c.path} : std::vector<std::string>{});
        EXPECT_EQ(stuck, c.asked ? std::set<std::string>{c.path} : std::set<std::string>{});
    }
}

// On a disk whose folders always move, the look is never made: its Trash, and the notes the look
// keeps beside it, stay as they were.
TEST(ReviewStoreFolderMoves, TheTrashOfADiskWhoseFoldersAlwaysMoveIsNeverTouched) {
    TempTree tree;
    if (!alwaysMovesFolders(tree.root()))
        GTEST_SKIP() << "The temporary folder's disk is of a kind that may refuse to move a folder: "
                     << tree.root();
    tree.text("work/cache/a.bin", "cached");
    tree.text("data/Trash/files/kept/inside.txt", "kept");
    tree.text("data/Trash/info/kept.trashinfo", SystemTrash::trashInfoText("/somewhere/kept", 0));
    for (const char* folder : {"data/Trash", "data/Trash/files", "data/Trash/info"})
        ::chmod(tree.path(folder).c_str(), 0700);
    const TrashEnvironment environment{tree.path("data"), {"/"}, ::getuid()};
    // Lists all names below the data folder relative to it. They are sorted because a directory is
    // read in no fixed order, and two equal trees could otherwise compare as different.
    const auto namesInData = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path("data")))
            names.push_back(std::filesystem::relative(entry.path(), tree.path("data")).string());
        std::ranges::sort(names);
        return names;
    };
    const auto before = namesInData();
    // The real probe this time, not a made-up answer: if it were asked, it would work in this
    // Trash and the comparison of names below could show it.
    FolderMoveProbe probe(environment);
    std::vector<std::string> asked;
    const auto stuck =
        ReviewStore::foldersThatCannotMove({tree.path("work/cache").string()}, [&](const std::string& path) {
            asked.push_back(path);
            return probe.verdict(path);
        });
    EXPECT_EQ(stuck, std::set<std::string>{});
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(namesInData(), before);
    EXPECT_FALSE(std::filesystem::exists(lookNotesFolder(environment)));
}

// The tray asks for the running applications every two seconds while it shows: the process table
// is read off the main thread, one reading at a time.
TEST_F(ReviewStoreTest, RunningApplicationsAreReadOffTheMainThread) {
    std::mutex asking;
    std::vector<std::thread::id> askedOn;
    auto c = collaborators();
    // Called by the store for each reading. The one entry in askedOn at the end shows that the
    // second request was dropped while the first was under way.
    c.runningApps = [&] {
        const std::lock_guard lock(asking);
        askedOn.push_back(std::this_thread::get_id());
        return std::vector<RunningApplication>{{"org.example.Browser", "Browser"}};
    };
    ReviewStore store(c);
    store.refreshRunning();
    store.refreshRunning(); // while the first reads: nothing more
    // Still empty right after the two requests, since the reading is handed back through the event
    // loop and not within the call.
    EXPECT_TRUE(store.running().empty());
    test::runUntil([&] { return !store.running().empty(); });
    EXPECT_EQ(store.running(), (std::vector<RunningApplication>{{"org.example.Browser", "Browser"}}));
    const std::lock_guard lock(asking);
    ASSERT_EQ(askedOn.size(), 1u);
    EXPECT_NE(askedOn[0], std::this_thread::get_id());
}

// A press that found apps running holds their items only while they run: once the tray's reading
// no longer lists one (an AppImage, named by its file, or an app named by its ID), its rows and the
// press's line stop asking to close it, and one still running still asks.
TEST_F(ReviewStoreTest, APressNoteThatAnAppRunsLastsOnlyWhileItRuns) {
    const std::string krita = "/home/u/Applications/Krita.AppImage";
    ReviewItem painted = test::itemAt("/v/painted", 1);
    painted.requiresNotRunning = {krita};
    ReviewItem edited = test::itemAt("/v/edited", 2);
    edited.requiresNotRunning = {"org.example.Editor"};
    const RunningApplication kritaRuns{krita, "Krita"};
    const RunningApplication editorRuns{"org.example.Editor", "Editor"};
    // Shared so that the test can change what later readings find. Each reading gets a copy, and
    // the test changes the vector only after it has seen the earlier reading or the end of the
    // press.
    auto running = std::make_shared<std::vector<RunningApplication>>(
        std::vector<RunningApplication>{kritaRuns, editorRuns});
    auto c = collaborators();
    // The press comes back with both items held by a running application and reports no progress.
    // From then on only what the tray reads can change the notes.
    c.cleanup =
        FakeCleanup{
            {CleanupRunResult::NeedsReview{{ItemCheck{painted, Revalidation::appRunning(kritaRuns)},
                                            ItemCheck{edited, Revalidation::appRunning(editorRuns)}}}},
            false}
            .function();
    c.runningApps = [running] { return *running; };
    ReviewStore store(c);
    store.add({painted, edited}, {});
    ASSERT_TRUE(store.clean());
    test::runUntil([&] { return !store.isBusy(); });
    ASSERT_EQ(store.phaseName(), "changed");
    const auto notes = [&] {
        std::set<std::string> texts;
        for (const QVariant& group : store.groups())
            if (const QString text = group.toMap().value("noteText").toString(); !text.isEmpty())
                texts.insert(text.toStdString());
        return texts;
    };
    EXPECT_EQ(notes(), (std::set<std::string>{"Close Krita first", "Close Editor first"}));

    // Krita quits; the tray reads the running applications again.
    *running = {editorRuns};
    store.refreshRunning();
    test::runUntil([&] { return store.running() == *running; });
    EXPECT_EQ(notes(), (std::set<std::string>{"Close Editor first"}));
    const std::string line = store.stayed().value("line").toString().toStdString();
    // The line is built anew from what still applies: two items were held, one application has
    // quit, so it counts 1 and names the one left.
    EXPECT_EQ(line, "Nothing was moved. Look at 1 item: Close Editor first");

    // The editor quits too: nothing is left to look at.
    running->clear();
    store.refreshRunning();
    test::runUntil([&] { return store.running().empty(); });
    EXPECT_TRUE(notes().empty());
    // With no item left to look at the store leaves the "changed" phase by itself, although no
    // item was moved or removed.
    EXPECT_EQ(store.phaseName(), "editing");
    EXPECT_TRUE(store.stayed().isEmpty());
}

// Three items show three outcomes of looking again: one that still exists is measured anew and
// keeps its place, one whose file is missing leaves, and a copy whose original it was compared
// with leaves with a note, as its comparison no longer holds.
TEST_F(ReviewStoreTest, ReviewAgainMeasuresOffTheMainThreadAndPutsBack) {
    const auto file = tree.file("work/grown.bin", 10);
    ReviewItem item = measuredItem(file);
    ReviewItem gone = test::itemAt(tree.path("work/gone.bin").string(), 9);
    ReviewItem copy = measuredItem(tree.file("work/copy.bin", 1));
    copy.keptCopy = KeptCopy{"/elsewhere", {}};
    // Written again after the item was measured at 10 bytes, so the listed item is out of date and
    // the new measurement must give 500.
    tree.file("work/grown.bin", 500);
    auto c = collaborators();
    ReviewStore store(c);
    store.add({item, gone, copy}, {});
    // Puts the store where a press that found changes would leave it. Once both checked items have
    // been dealt with, the phase goes back to "editing".
    store.setPhase({ReviewPhase::Changed{{ItemCheck{item, Revalidation::of(Revalidation::Kind::missing)},
                                          ItemCheck{gone, Revalidation::of(Revalidation::Kind::missing)}}}});
    bool done = false;
    store.reviewAgain({item.id, gone.id, copy.id}, [&] { done = true; });
    test::runUntil([&] { return done; });
    ASSERT_EQ(store.list().items.size(), 1u);
    EXPECT_EQ(store.list().items[0].id, item.id);
    EXPECT_EQ(store.list().items[0].fileIdentity.size, 500);
    EXPECT_TRUE(store.list().items[0].isSelected);
    EXPECT_EQ(store.phaseName(), "editing");
    EXPECT_EQ(store.policyNoteText().toStdString(),
              "1 copy changed, so it left Review. Find duplicates again to compare it.");
}

// A Docker volume that grew since it was offered is still that volume: the run stops on it as
// changed, its row's note can be read whole, and Review again asks its engine, which is the only
// one that can tell its size, and brings it back at that size.
TEST_F(ReviewStoreTest, AGrownDockerVolumeIsChangedAndReviewAgainBringsItBackAtItsNewSize) {
    TempTree tools{test::toolFolder()};
    // Gives the locator a file to find. The answers themselves come from the runner below, so this
    // script has nothing to say.
    test::fakeTool(tools, "usr/bin/docker", "exit 0");
    // Atomic and shared because the runner may be called off the main thread while the test
    // changes the size between two steps.
    auto size = std::make_shared<std::atomic<int>>(1000);
    const auto runner = std::make_shared<test::FakeRunner>(
        [size](const std::string&, const std::vector<std::string>& arguments) {
            // The question for the version gets its own answer; any other command gets the
            // listing, with one unused volume at the size set at that moment.
            if (arguments == std::vector<std::string>{"--version"})
                return test::finished(0, "Docker version 27.3.1, build ce12230");
            return test::finished(0, R"({"Containers": [], "Images": [], "Volumes": [{"Name": "web_db",)"
                                     R"( "Links": "0", "Size": ")" +
                                         std::to_string(size->load()) + R"(B"}]})");
        });
    const ToolWorkArea area = *ToolWorkArea::open(tree.path("work"));
    const std::string home = tree.path("home").string();
    const ToolLocator locator{.home = home, .root = tools.root().string()};
    // The same bridge serves the run and the later look. Both therefore ask the same engine, which
    // is what lets the new size be found after the run refused the old one.
    const auto bridge = std::make_shared<ToolCommandBridge>(
        ToolProbe{runner, locator, home, area, {}},
        ObjectProbe{.runner = runner,
                    .locator = locator,
                    .home = home,
                    .workArea = area,
                    .docker = {.engineFolder = tree.folder("engine").string()}});

    ReviewItem volume = measuredItem(tree.path("engine"));
    volume.action = RuleAction::toolCommand;
    volume.ruleID = "docker.unused-volume";
    volume.toolObject = ToolObject{.kind = ToolObjectKind::dockerVolume,
                                   .id = "web_db",
                                   .name = "web_db",
                                   .bytes = 1000,
                                   .context = "default"};
    // The item was measured from a folder, so its sizes are set to those of the volume. All of
    // them say 1000, and the growth to 1500 is the only difference the check can find.
    volume.fileIdentity.size = 1000;
    volume.allocatedSize = 1000;
    volume.estimatedReclaim = 1000;
    auto c = collaborators();
    c.cleanup =
        ReviewStore::runnerCleanup(provider, bridge, c.now, trash(), [](const AbsentApp&) { return false; });
    c.tools = bridge;
    ReviewStore store(c);
    store.add({volume}, {});
    ASSERT_EQ(store.selectedCount(), 1);

    size->store(1500);
    ASSERT_TRUE(store.clean());
    test::runUntil([&] { return !store.isBusy(); });
    ASSERT_EQ(store.phaseName(), "changed");
    const auto* changed = store.phaseValue().as<ReviewPhase::Changed>();
    ASSERT_EQ(changed->checks.size(), 1u);
    // The reason keeps both sizes, the one offered and the one found, while the row shows a plain
    // sentence for it.
    EXPECT_EQ(changed->checks[0].result.reason(),
              (CleanupReason{CleanupReason::Code::changedSize, "1000 -> 1500"}));
    const QVariantMap group = store.groups().value(0).toMap();
    EXPECT_EQ(group.value("noteText").toString(), "Changed since the scan");
    EXPECT_TRUE(group.value("canReviewAgain").toBool());
    // The row may cut its note; its tooltip holds it whole.
    EXPECT_TRUE(group.value("help").toString().startsWith("Changed since the scan\n"));

    QSignalSpy listedAgain(&store, &ReviewStore::toolObjectsListedAgain);
    bool done = false;
    store.reviewAgain({volume.id}, [&] { done = true; });
    test::runUntil([&] { return done; });
    ASSERT_EQ(store.list().items.size(), 1u);
    // A reference into the store's list, valid only until that list changes; it is last read
    // before the second look again below.
    const ReviewItem& again = store.list().items[0];
    EXPECT_EQ(again.id, volume.id);
    EXPECT_EQ(again.bytes(), 1500);
    ASSERT_TRUE(again.toolObject.has_value());
    EXPECT_EQ(again.toolObject->bytes, 1500);
    EXPECT_EQ(again.toolObject->context, "default");
    // The Developer section's listing holds the old size: it is told to list again, once.
    EXPECT_EQ(listedAgain.count(), 1);
    done = false;
    // The volume still has 1500 bytes, so this look finds nothing new. The count staying at 1
    // shows that the listing is told of a change and not of each look.
    store.reviewAgain({volume.id}, [&] { done = true; });
    test::runUntil([&] { return done; });
    EXPECT_EQ(store.list().items[0].bytes(), 1500);
    EXPECT_EQ(listedAgain.count(), 1) << "an unchanged object leaves the listing as it is";
}

// A cache folder replaced by a link: Review again keeps the item, and what it tells is the link that
// would move, not the folder's bytes the scan read.
TEST_F(ReviewStoreTest, ReviewAgainOnAFolderReplacedByALinkCountsTheLink) {
    tree.file("cache/app/blob.bin", 1'500'000);
    ReviewItem item = measuredItem(tree.path("cache/app"));
    item.estimatedReclaim = 1'500'000;
    ASSERT_EQ(item.bytes(), 1'500'000);
    // Moved aside, not removed: a freed file number could be given straight to the link.
    std::filesystem::rename(tree.path("cache/app"), tree.path("moved-aside"));
    // The path is now a link to another folder. The item has to describe the link itself, because
    // that is what a move to the Trash would take, and not the folder it points to.
    std::filesystem::create_directory_symlink(tree.folder("elsewhere"), tree.path("cache/app"));
    const auto again = reviewedAgain(item);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->fileIdentity.inode, item.fileIdentity.inode);
    struct stat link {};
    ASSERT_EQ(::lstat(tree.path("cache/app").c_str(), &link), 0);
    // lstat looks at the link and not through it, and st_blocks counts units of 512 bytes. Short
    // links often need no block of their own, so the expected size can be 0, far from the
    // 1,500,000 the folder had.
    EXPECT_EQ(again->bytes(), std::int64_t(link.st_blocks) * 512);
    // The estimate belonged to the folder that was there before. Kept, it would promise space that
    // moving a link does not free.
    EXPECT_FALSE(again->estimatedReclaim.has_value());
}

// Review again gives the item what is there now, its change time too: the re-check before the move
// compares it, and would otherwise refuse the item, or let through an edit after Review again that
// put size and date back.
TEST_F(ReviewStoreTest, ReviewAgainGivesTheItemTheChangeTimeItHasNow) {
    const auto file = tree.file("work/edited.bin", 10);
    ReviewItem item = measuredItem(file);
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    // Opened for reading and writing, the file is not cut off. The first byte is replaced and the
    // size stays 10, so neither the size nor the file number gives the edit away.
    std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << 'y';
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts the modification time back as well. The change time cannot be set this way; the call
    // itself moves it on, which leaves it as the one sign of the edit.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Seen before the edit, whatever the grain of the file system's clock.
    item.changeTime = *item.changeTime - 1;
    const auto again = reviewedAgain(item);
    ASSERT_TRUE(again.has_value());
    // Everything in the identity is as before, so a check that used only this would see no edit.
    // The change time is held beside it and compared separately.
    EXPECT_EQ(again->fileIdentity, item.fileIdentity); // size, date and file number as before
    ASSERT_TRUE(test::changeTimeOf(file));
    EXPECT_EQ(again->changeTime, test::changeTimeOf(file));
}

// A folder changed since it was added reads, after Review again, the space it takes, as the scan
// counted it when it was added and as the Trash page counts it: never its files' own sizes.
TEST_F(ReviewStoreTest, ReviewAgainMeasuresTheSpaceAFolderTakes) {
    for (const char* name : {"a.js", "b.js", "c.js"})
        tree.text(std::string("work/node_modules/") + name, std::string(100, 'x'));
    const std::filesystem::path folder = tree.path("work/node_modules");
    ReviewItem item = measuredItem(folder);
    // Sets the size the way a scan would have counted it, as space taken on the disk, so the item
    // starts out like one that came from a scan.
    item.allocatedSize = measureTrashEntry(folder.string(), true);
    item.estimatedReclaim = item.allocatedSize;
    tree.text("work/node_modules/d.js", std::string(100, 'x'));
    const std::int64_t space = measureTrashEntry(folder.string(), true);
    // Four files of 100 bytes hold 400 bytes but usually take more, as a file system gives out
    // whole blocks. If both numbers were equal, the checks below could not tell which of them was
    // used.
    ASSERT_NE(space, 400) << "the space taken must differ from the files' sizes";
    const auto again = reviewedAgain(item);
    ASSERT_TRUE(again.has_value());
    // The identity keeps the sum of the file sizes, 4 x 100, for comparing later, while the bytes
    // shown and the estimate use the space taken.
    EXPECT_EQ(again->fileIdentity.size, 400);
    EXPECT_EQ(again->bytes(), space);
    EXPECT_EQ(again->estimatedReclaim, space);
}

// A result counts items in the Trash; once the history says some were put back or deleted, the
// tray no longer shows it. An open tray keeps it until it closes; an unchanged history keeps it.
TEST_F(ReviewStoreTest, AResultWhoseItemsLeftTheTrashIsNotShownAgain) {
    const Uuid moved = Uuid::random();
    const Uuid other = Uuid::random();
    CleanupReport report;
    report.session.id = Uuid::random();
    report.results = {{Uuid::random(), moved, "/home/u/a", ItemStatus::trashed, "/t/a", {}, 10},
                      {Uuid::random(), other, "/home/u/b", ItemStatus::trashed, "/t/b", {}, 20}};
    // Gives the two rows as the history would after another reading. Only the first one's status
    // varies; the second stays in the Trash, so a single item that left is enough to make the
    // result out of date.
    const auto history = [&](ItemStatus first) {
        HistoryItem a, b;
        a.id = moved;
        a.status = first;
        b.id = other;
        b.status = ItemStatus::trashed;
        return std::vector<HistoryItem>{a, b};
    };
    struct Case {
        const char* name;
        ItemStatus status;
        bool trayOpen;
        const char* phase;             // right after the history is read again
        const char* phaseAfterClosing; // after the tray closes
    };
    // The first row shows that reading the history does not clear a result by itself. The last
    // shows the delay: with the tray open the phase stays "finished", and closing it brings
    // "editing".
    const Case cases[] = {
        {"nothing changed", ItemStatus::trashed, false, "finished", "finished"},
        {"put back, tray closed", ItemStatus::restored, false, "editing", "editing"},
        {"deleted, tray closed", ItemStatus::deleted, false, "editing", "editing"},
        {"put back, tray open", ItemStatus::restored, true, "finished", "editing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needs this-> because the new variable has the same name as the method and hides it from
        // its own declaration onwards.
        auto collaborators = this->collaborators();
        ReviewStore store(collaborators);
        store.setPhase({ReviewPhase::Finished{report}});
        store.setTrayOpen(c.trayOpen);
        store.noteResultItems(history(c.status));
        EXPECT_EQ(store.phaseName(), c.phase);
        // For the first three cases the tray is closed already, so this call must change nothing.
        store.setTrayOpen(false);
        EXPECT_EQ(store.phaseName(), c.phaseAfterClosing);
    }
}

// Rule texts reach the detail through the texts' lookup, as every shown text does: a translator
// that words them for this system is heard.
TEST_F(ReviewStoreTest, TheDetailLooksUpItsRuleTexts) {
    // Answers with the wording for this system for any text it is asked about. Installed in the
    // application, it is consulted by Qt's lookup, so text that skipped the lookup would show up
    // here in its first wording.
    struct Wording final : QTranslator {
        QString translate(const char*, const char* key, const char*, int) const override {
            return key ? Texts::linuxWording(key) : QString();
        }
        // A QTranslator that has loaded no file calls itself empty, and installTranslator reports
        // failure for an empty one. This one finds its words without a file, so it has to say
        // otherwise.
        bool isEmpty() const override { return false; }
    } wording;
    QCoreApplication::installTranslator(&wording);
    // The whole text is the key, so it must match the table letter for letter; a changed word or
    // space would make the lookup miss.
    const std::string cargo =
        "Crates and Git dependencies that Cargo downloaded and unpacked for every project on this Mac. "
        "Installed tools in ~/.cargo/bin and Cargo's settings are kept elsewhere and are not touched.";
    const std::string docker =
        "Docker pulls or builds the image again the next time it is needed, which takes time and a "
        "connection; an image built only on this Mac must be built again. The space comes back inside "
        "Docker's disk image, which shrinks only when Docker releases it.";
    ReviewItem item = test::itemAt("/home/u/.cargo/registry", 7);
    // The second text has no entry and must come through as it is, so a missing wording leaves the
    // reader with the original and not with an empty line.
    item.evidence = {cargo, "Not in the table"};
    item.impact = docker;
    auto c = collaborators();
    ReviewStore store(c);
    store.add({item}, {});
    const QString group = store.groups().first().toMap().value("id").toString();
    const QVariantMap info = store.detailInfo(group);
    // Taken out again before the checks, so that the translator, a local object, does not affect
    // the tests that run after this one. The values in info were looked up while it was still
    // installed.
    QCoreApplication::removeTranslator(&wording);
    EXPECT_EQ(info.value("evidence").toStringList(),
              (QStringList{Texts::linuxWording(cargo.c_str()), "Not in the table"}));
    EXPECT_TRUE(info.value("evidence").toStringList().first().contains("on this computer"));
    EXPECT_EQ(info.value("impact").toString(), Texts::linuxWording(docker.c_str()));
}

} // namespace
} // namespace kelvarin
