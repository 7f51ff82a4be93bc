#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/EventJournal.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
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

std::string devicePathOf(const std::string& path, dev_t device) {
    const std::string mount = EventHistory::mountPoint(device).value_or("/");
    std::string relative = path.substr(mount == "/" ? 1 : mount.size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    return relative;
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
        // Every later delivery repeats the loss instead of going quiet.
        collector.clear();
        ::close(::open((root + "/a/new").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        hub.drain();
        const bool repeated = std::ranges::any_of(
            collector.events, [&](const RawEvent& e) { return e.flags.contains(EventFlags::kernelDropped); });
        if (!collector.events.empty() && !repeated)
            ::_exit(15);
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

} // namespace kelvarin
