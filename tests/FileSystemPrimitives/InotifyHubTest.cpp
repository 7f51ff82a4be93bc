#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/Support/InotifyFlood.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <ranges>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin {

namespace {

// The hub's own thread may deliver too; read `events` only after InotifyHub::drain returned.
struct Collector final : InotifyHub::Listener {
    void receive(std::vector<RawEvent> batch) override {
        std::lock_guard lock(mutex);
        events.insert(events.end(), batch.begin(), batch.end());
    }
    void clear() {
        std::lock_guard lock(mutex);
        events.clear();
    }
    std::mutex mutex;
    std::vector<RawEvent> events;
};

bool writeFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

using test::devicePathOf;
using test::GatedCollector;

// The inotify instances this process holds open.
std::size_t inotifyInstances() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Whether `holds` becomes true within a guard that only a fault reaches.
bool eventually(const std::function<bool()>& holds) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// inotify limits are per user namespace, so a child in a namespace of its own can run out of
// watches without touching the machine's limit.
TEST(InotifyHub, ReportsRunningOutOfWatchesAsALossAndNeverServesThatRegion) {
    test::TempTree tree;
    for (const char* folder : {"a/a1", "a/a2", "b/b1", "b/b2", "c"})
        tree.folder(folder);
    const std::string root = tree.root().string();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER) != 0)
            ::_exit(77);
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            !writeFile("/proc/sys/user/max_inotify_watches", "3"))
            ::_exit(77);
        const auto device = EventHistory::device(root);
        if (!device)
            ::_exit(10);
        EventJournal journal;
        InotifyHub hub(journal);
        Collector collector;
        const std::string region = devicePathOf(root, *device);
        const std::uint64_t before = journal.currentID();
        auto subscription = hub.subscribe(*device, region, collector, std::nullopt);
        if (!subscription)
            ::_exit(11);
        if (hub.watchCount() > 3)
            ::_exit(12);
        const auto loss = std::ranges::find_if(collector.events, [&](const RawEvent& e) {
            return e.path == region && e.flags.contains(EventFlags::kernelDropped) &&
                   e.flags.contains(EventFlags::mustScanSubDirs);
        });
        if (loss == collector.events.end())
            ::_exit(13);
        // A later replay of this region from any mark reports the history as unknown.
        if (journal.history(*device, region, std::max(before, subscription->startID), journal.currentID()))
            ::_exit(14);
        // The loss is said once; later deliveries carry only their own events.
        if (std::ranges::count_if(collector.events, [](const RawEvent& e) {
                return e.flags.contains(EventFlags::kernelDropped);
            }) != 1)
            ::_exit(15);
        if (hub.intact(subscription->key))
            ::_exit(16);
        collector.clear();
        ::close(::open((root + "/a/new").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        hub.drain();
        if (std::ranges::any_of(collector.events, [&](const RawEvent& e) {
                return e.flags.contains(EventFlags::kernelDropped);
            }))
            ::_exit(17);
        hub.unsubscribe(subscription->key);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "user namespaces are not available here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(InotifyHub, OverlappingRegionsShareWatchesAndKeepThemUntilTheLastLeaves) {
    test::TempTree tree;
    tree.folder("a/b/c");
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    EventJournal journal;
    InotifyHub hub(journal);
    Collector outer, inner;
    const std::string region = devicePathOf(root, device);
    auto first = hub.subscribe(device, region, outer, std::nullopt);
    ASSERT_TRUE(first.has_value());
    const std::size_t watches = hub.watchCount();
    EXPECT_EQ(watches, 4u);
    auto second = hub.subscribe(device, region + "/a/b", inner, std::nullopt);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(hub.watchCount(), watches);

    tree.file("a/b/c/f", 1);
    hub.drain();
    ASSERT_FALSE(outer.events.empty());
    EXPECT_EQ(outer.events, inner.events); // the same events with the same ids reach both
    for (const auto& e : outer.events)
        EXPECT_EQ(e.path, region + "/a/b/c");

    hub.unsubscribe(first->key);
    EXPECT_EQ(hub.watchCount(), 2u); // a/b and a/b/c stay for the inner region
    inner.clear();
    tree.file("a/b/g", 1);
    tree.file("a/h", 1);
    hub.drain();
    ASSERT_FALSE(inner.events.empty());
    for (const auto& e : inner.events)
        EXPECT_EQ(e.path, region + "/a/b");
    hub.unsubscribe(second->key);
    EXPECT_EQ(hub.watchCount(), 0u);
}

// When the last region leaves (the program ends after a scan of "/", which armed about 100,000
// watches), its instance is closed, which drops every watch at once instead of one call each; a
// region that leaves while another stays keeps the instance. A region armed after gets a new one
// and hears its changes.
TEST(InotifyHub, TheLastRegionToLeaveClosesTheInstance) {
    test::TempTree tree;
    tree.folder("a/b");
    tree.folder("c");
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    const std::size_t before = inotifyInstances();
    EventJournal journal;
    InotifyHub hub(journal);
    Collector outer, inner;
    auto first = hub.subscribe(device, region, outer, std::nullopt);
    auto second = hub.subscribe(device, region + "/a", inner, std::nullopt);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(inotifyInstances(), before + 1);

    hub.unsubscribe(first->key);
    EXPECT_EQ(hub.watchCount(), 2u); // a and a/b
    hub.unsubscribe(second->key);
    EXPECT_EQ(hub.watchCount(), 0u);
    EXPECT_TRUE(eventually([&] { return inotifyInstances() == before; }))
        << "the instance stays open, its watches taken off one by one";

    auto again = hub.subscribe(device, region, outer, std::nullopt);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(hub.intact(again->key));
    EXPECT_EQ(hub.watchCount(), 4u);
    EXPECT_EQ(inotifyInstances(), before + 1);
    outer.clear();
    tree.file("a/b/f", 1);
    hub.drain();
    {
        std::lock_guard lock(outer.mutex);
        EXPECT_TRUE(
            std::ranges::any_of(outer.events, [&](const RawEvent& e) { return e.path == region + "/a/b"; }));
    }
    hub.unsubscribe(again->key);
}

// A busy disk overflows the kernel's queue. Walking the region again to repair the watches would
// fill the queue again; the loss is reported once, the watches go, and the region stays unwatched
// (never serving a replay) until a new subscription arms it.
TEST(InotifyHub, AfterAQueueOverflowReportsTheLossOnceAndDropsTheWatchesWithoutAWalk) {
    const long limit = test::queuedEventsLimit();
    if (limit <= 0 || limit > 200'000)
        GTEST_SKIP() << "inotify queue limit " << limit << " is not practical to fill";

    test::TempTree tree;
    tree.folder("flood");
    tree.folder("old/sub");
    tree.file("flood/a", 1);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    EventJournal journal;
    InotifyHub hub(journal, [] { return std::optional<InotifyHub::WatchUsage>(); });
    GatedCollector collector;
    auto subscription = hub.subscribe(device, region, collector, std::nullopt);
    ASSERT_TRUE(subscription.has_value());
    EXPECT_TRUE(hub.intact(subscription->key));
    EXPECT_EQ(hub.watchCount(), 4u);
    const std::uint64_t mark = hub.heardThrough();
    tree.file("old/sub/b", 1);
    EXPECT_EQ(hub.changedSince(root + "/old", hub.heardThrough()), std::vector<std::string>{});
    EXPECT_EQ(hub.changedSince(root + "/old", mark), std::vector<std::string>{root + "/old/sub"});

    // The hub's thread is held in `receive`; nothing reads the queue while it fills.
    test::floodQueue(tree, collector, limit);
    tree.folder("fresh/inner");
    collector.open();
    hub.drain();

    const auto lost = collector.take();
    EXPECT_EQ(std::ranges::count_if(lost,
                                    [&](const RawEvent& e) {
                                        return e.path == region &&
                                               e.flags.contains(EventFlags::kernelDropped) &&
                                               e.flags.contains(EventFlags::mustScanSubDirs);
                                    }),
              1);
    const auto statistics = hub.statistics();
    EXPECT_EQ(statistics.overflows, 1u);
    EXPECT_EQ(statistics.regionWalks, 1u) << "an overflow must not walk the region again";
    EXPECT_EQ(hub.watchCount(), 0u);
    EXPECT_FALSE(hub.intact(subscription->key));
    EXPECT_FALSE(hub.changedSince(root + "/old", mark)) << "what the lost events said is unknown";
    // No replay of the region is served again, from before the loss or after it.
    EXPECT_FALSE(journal.history(device, region, subscription->startID, journal.currentID()));
    EXPECT_FALSE(journal.history(device, region, journal.currentID(), journal.currentID()));
    GatedCollector replaying;
    const auto replay = hub.subscribe(device, region, replaying, journal.currentID());
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(replay->key, 0u);
    EXPECT_FALSE(replay->history);
    EXPECT_EQ(hub.statistics().regionWalks, 1u);

    tree.file("fresh/inner/f", 1);
    hub.drain();
    EXPECT_TRUE(collector.take().empty());

    // A new subscription (the next full scan) arms the tree as it is now.
    GatedCollector next;
    auto again = hub.subscribe(device, region, next, std::nullopt);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(hub.intact(again->key));
    EXPECT_EQ(hub.watchCount(), 6u); // root, flood, fresh, fresh/inner, old, old/sub
    tree.file("fresh/inner/g", 1);
    hub.drain();
    const auto seen = next.take();
    EXPECT_TRUE(
        std::ranges::any_of(seen, [&](const RawEvent& e) { return e.path == region + "/fresh/inner"; }));
    hub.unsubscribe(subscription->key);
    hub.unsubscribe(again->key);
    EXPECT_EQ(hub.watchCount(), 0u);
}

// Past the budget (half of what the user's other programs leave free) the region is blind: the
// watches stop there, the loss is said once and a replay is never served; a replay never walks.
TEST(InotifyHub, ArmsNoMoreThanHalfOfTheFreeWatches) {
    test::TempTree tree;
    for (const char* folder : {"a/a1", "a/a2", "b/b1", "b/b2", "c"})
        tree.folder(folder);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    EventJournal journal;
    InotifyHub hub(journal,
                   [] { return std::optional(InotifyHub::WatchUsage{.limit = 14, .usedByOthers = 4}); });
    Collector collector;
    testing::internal::CaptureStderr();
    auto subscription = hub.subscribe(device, region, collector, std::nullopt);
    ASSERT_TRUE(subscription.has_value());
    EXPECT_EQ(hub.watchBudget(), 5u);
    EXPECT_EQ(hub.watchCount(), 5u);
    EXPECT_FALSE(hub.intact(subscription->key));
    const auto losses = [&] {
        std::lock_guard lock(collector.mutex);
        return std::ranges::count_if(
            collector.events, [](const RawEvent& e) { return e.flags.contains(EventFlags::kernelDropped); });
    };
    EXPECT_EQ(losses(), 1);
    tree.folder("c/new");
    tree.file("a/f", 1);
    hub.drain();
    EXPECT_LE(hub.watchCount(), 5u);
    EXPECT_EQ(losses(), 1) << "the blind region is reported once";
    EXPECT_FALSE(journal.history(device, region, journal.currentID(), journal.currentID()));
    Collector replaying;
    const auto replay = hub.subscribe(device, region, replaying, journal.currentID());
    ASSERT_TRUE(replay.has_value());
    EXPECT_FALSE(replay->history);
    EXPECT_EQ(hub.statistics().regionWalks, 1u);
    hub.unsubscribe(subscription->key);
    EXPECT_EQ(hub.watchCount(), 0u);
    // A later scan meets the same budget: its region is blind again, but the log says it once.
    Collector later;
    const auto again = hub.subscribe(device, region, later, std::nullopt);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(hub.intact(again->key));
    hub.unsubscribe(again->key);
    hub.unsubscribe(replay->key);
    const std::string log = testing::internal::GetCapturedStderr();
    std::size_t said = 0;
    for (std::size_t at = log.find("watch budget reached"); at != std::string::npos;
         at = log.find("watch budget reached", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << log;
    // A limit of the system, not a fault of the program: information.
    EXPECT_NE(log.find("kelvarin[events] info: inotify watch budget reached"), std::string::npos) << log;
    EXPECT_EQ(log.find("error: inotify watch budget"), std::string::npos) << log;
}

// A mount whose server never answers (a stale network mount) holds no walk: it is not entered,
// whether the walk meets it among the region's folders or as one of the user's places, and asking
// what changed there is answered at once.
TEST(InotifyHub, ArmsARegionHoldingAMountThatNeverAnswersWithoutEnteringIt) {
    test::TempTree tree;
    for (const char* folder : {"a/keep", "b", "c/dead"})
        tree.folder(folder);
    const std::string root = tree.root().string();
    const std::string dead = root + "/c/dead";
    const int status = test::runWithDeadFuseAt(dead, [&] {
        const auto device = EventHistory::device(root);
        if (!device)
            return 10;
        const std::string region = devicePathOf(root, *device);
        EventJournal journal;
        InotifyHub hub(
            journal, [] { return std::optional(InotifyHub::WatchUsage{.limit = 1000, .usedByOthers = 0}); });
        Collector collector;
        // The root, a, a/keep, b and c: all but the mount.
        const auto walked = hub.subscribe(*device, region, collector, std::nullopt);
        if (!walked || !hub.intact(walked->key) || hub.watchCount() != 5)
            return 11;
        hub.unsubscribe(walked->key);
        hub.setFirstFolders([&] { return std::vector<std::string>{dead, root + "/c"}; });
        const auto placed = hub.subscribe(*device, region, collector, std::nullopt);
        if (!placed || !hub.intact(placed->key) || hub.watchCount() != 5)
            return 12;
        if (hub.changedSince(dead, hub.heardThrough()))
            return 13;
        hub.unsubscribe(placed->key);
        return 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";
    EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": the child waited on the mount until its time ran out";
}

// A walk asked to stop ends before its next folder; the region it leaves is not intact, so it
// never serves a replay.
TEST(InotifyHub, AWalkAskedToStopEndsAndItsRegionServesNoReplay) {
    test::TempTree tree;
    for (const char* folder : {"a/a1", "b"})
        tree.folder(folder);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    EventJournal journal;
    InotifyHub hub(journal);
    std::stop_source stopping;
    // The places are asked for on the walking thread, just before the first folder.
    hub.setFirstFolders([&] {
        stopping.request_stop();
        return std::vector<std::string>{};
    });
    Collector collector;
    const auto subscription = hub.subscribe(device, region, collector, std::nullopt, stopping.get_token());
    ASSERT_TRUE(subscription.has_value());
    EXPECT_FALSE(hub.intact(subscription->key));
    EXPECT_EQ(hub.watchCount(), 0u);
    Collector replaying;
    const auto replay = hub.subscribe(device, region, replaying, journal.currentID());
    ASSERT_TRUE(replay.has_value());
    EXPECT_FALSE(replay->history);
    hub.unsubscribe(replay->key);
    hub.unsubscribe(subscription->key);
}

// With a budget far below the disk's folders, the user's places and then the rest of the home are
// watched first, whatever order the disk lists its folders in; a change anywhere there is heard.
TEST(InotifyHub, ArmsTheHomeAndItsPlacesBeforeTheRestWithinTheBudget) {
    test::TempTree tree;
    // 4,500 folders beside the home, listed by the disk before or after it as it happens.
    for (int a = 0; a < 45; ++a)
        for (int b = 0; b < 100; ++b)
            tree.folder("other" + std::to_string(a) + "/f" + std::to_string(b));
    std::vector<std::string> homeFolders{"home", "home/Music", "home/.cache"};
    for (int a = 0; a < 20; ++a) {
        homeFolders.push_back("home/p" + std::to_string(a));
        for (int b = 0; b < 10; ++b)
            homeFolders.push_back("home/p" + std::to_string(a) + "/q" + std::to_string(b));
    }
    for (int a = 0; a < 30; ++a)
        homeFolders.push_back("home/Music/album" + std::to_string(a));
    for (const std::string& folder : homeFolders)
        tree.folder(folder);
    ASSERT_LT(homeFolders.size(), 500u);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    EventJournal journal;
    InotifyHub hub(journal,
                   [] { return std::optional(InotifyHub::WatchUsage{.limit = 1000, .usedByOthers = 0}); });
    hub.setFirstFolders([root] {
        return std::vector<std::string>{root + "/home/Music", root + "/home/Videos", root + "//home/.cache/",
                                        root + "/home", "/elsewhere"};
    });
    Collector collector;
    auto subscription = hub.subscribe(device, region, collector, std::nullopt);
    ASSERT_TRUE(subscription.has_value());
    EXPECT_EQ(hub.watchBudget(), 500u);
    EXPECT_EQ(hub.watchCount(), 500u);
    EXPECT_FALSE(hub.intact(subscription->key));
    // What the budget armed whole is known as watched; the folders it did not reach are not.
    for (const char* folder : {"home", "home/Music/album3", "home/p7/q2"})
        EXPECT_TRUE(hub.watchesWhole(root + "/" + folder)) << folder;
    EXPECT_FALSE(hub.watchesWhole(root));
    EXPECT_FALSE(std::ranges::all_of(std::views::iota(0, 45), [&](int a) {
        return hub.watchesWhole(root + "/other" + std::to_string(a));
    }));
    EXPECT_FALSE(hub.watchesWhole("/elsewhere"));
    collector.clear();
    const std::uint64_t mark = hub.heardThrough();
    for (const std::string& folder : homeFolders)
        tree.file(folder + "/added", 1);
    hub.drain();
    // What changed below a place armed whole is told since any mark after it was armed.
    std::vector<std::string> inMusic{root + "/home/Music"};
    for (int a = 0; a < 30; ++a)
        inMusic.push_back(root + "/home/Music/album" + std::to_string(a));
    std::ranges::sort(inMusic);
    EXPECT_EQ(hub.changedSince(root + "/home/Music", mark), inMusic);
    EXPECT_EQ(hub.changedSince(root + "/home/p3/q4", mark), std::vector<std::string>{root + "/home/p3/q4"});
    EXPECT_EQ(hub.changedSince(root + "/home/Music", hub.heardThrough()), std::vector<std::string>{});
    EXPECT_FALSE(hub.changedSince(root + "/home/Music", 0)) << "not watched that far back";
    EXPECT_FALSE(hub.changedSince(root, mark));
    EXPECT_FALSE(hub.changedSince(root + "/home/Videos", mark)) << "no such folder";
    std::set<std::string> heard;
    {
        std::lock_guard lock(collector.mutex);
        for (const RawEvent& event : collector.events)
            heard.insert(event.path);
    }
    for (const std::string& folder : homeFolders)
        EXPECT_TRUE(heard.contains(joinPath(region, folder))) << folder; // the folder that changed
    hub.unsubscribe(subscription->key);
    EXPECT_FALSE(hub.watchesWhole(root + "/home"));
    EXPECT_FALSE(hub.changedSince(root + "/home/Music", mark));
}

} // namespace kelvarin

namespace kelvarin {
namespace {

// The limit and another program's watches as the kernel writes them; anything else is no limit.
TEST(InotifyHubUsage, ReadsTheLimitAndCountsAnotherProgramsWatches) {
    EXPECT_EQ(InotifyHub::limitIn("524288\n"), 524288u);
    EXPECT_EQ(InotifyHub::limitIn("  8192"), 8192u);
    for (const std::string_view text : {"", "\n", "-1\n", "+5\n", "12abc\n", "99999999999999999999999\n"})
        EXPECT_EQ(InotifyHub::limitIn(text), std::nullopt) << text;
    const std::string_view fdinfo =
        "pos:\t0\nflags:\t02004000\nmnt_id:\t15\nino:\t1057\n"
        "inotify wd:2 ino:2a0012 sdev:800002 mask:fc6 ignored_mask:0 fhandle-bytes:8 fhandle-type:1\n"
        "inotify wd:1 ino:2 sdev:800002 mask:fc6 ignored_mask:0 fhandle-bytes:8 fhandle-type:1";
    EXPECT_EQ(InotifyHub::watchesIn(fdinfo), 2u);
    EXPECT_EQ(InotifyHub::watchesIn(""), 0u);
}

} // namespace
} // namespace kelvarin
