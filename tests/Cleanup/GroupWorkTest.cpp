/*
 * Runs GroupWork::forEach with lambdas that record what each call saw, then checks the records
 * once it has returned or thrown. Calls of a group may run at the same time, so the lambdas change
 * their shared records under a mutex, while the test reads them afterwards without one. The checks
 * cover which indexes are called, how long a thread's volume readings and open Trash folders last,
 * whether calls really overlap, and when an exception from one call reaches the caller.
 */
#include "Cleanup/GroupWork.h"

#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "tests/Support/TempTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

TEST(GroupWork, CallsEveryIndexOnceAloneOrTogether) {
    struct Case {
        std::size_t count;
        bool together;
    };
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{3, true}, Case{100, true}, Case{0, false}, Case{5, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + (c.together ? " together" : " alone"));
        std::mutex mutex;
        std::vector<int> calls(c.count, 0);
        std::vector<std::thread::id> threads;
        GroupWork::forEach(c.count, c.together, [&](std::size_t i) {
            std::lock_guard lock(mutex);
            // A skipped index leaves 0 in its slot and a repeated one 2, so comparing with all
            // ones catches both. An index at or past the count makes at() throw, which also covers
            // a call made for a count of 0.
            ++calls.at(i);
            threads.push_back(std::this_thread::get_id());
        });
        EXPECT_EQ(calls, std::vector<int>(c.count, 1));
        if (!c.together) { // alone means in order on the caller's thread
            for (const auto id : threads)
                EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

// The folders at or below `under` that this process holds open.
std::size_t openFoldersUnder(const std::filesystem::path& under) {
    std::size_t open = 0;
    // If the folder cannot be opened, the loop has no entries and the count stays 0.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // Another thread may close a descriptor between the listing and this read; the link is
        // then gone and the entry is skipped.
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), unreadable);
        // The added slash keeps to whole names: for /t/Trash, /t/Trash/files counts and /t/Trash2
        // does not.
        if (!unreadable && (target == under || target.native().starts_with(under.native() + "/")))
            ++open;
    }
    return open;
}

// Alone or together, each thread of a group keeps one reading of the volumes, and holds the Trash
// folders it finds, for all the items it takes, and lets them go when the group ends: readings
// made afresh for every item would read the mount table and the UUID links once per item.
TEST(GroupWork, EachThreadReadsTheVolumesAndHoldsTheTrashFoldersOnceForTheGroup) {
    struct Case {
        const char* name;
        std::size_t count = 0;
        bool together = false;
    };
    const Case cases[] = {
        {.name = "several items alone", .count = 5, .together = false},
        {.name = "one item together", .count = 1, .together = true},
        {.name = "many items together", .count = 24, .together = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        for (const char* folder : {"data/Trash", "data/Trash/files", "data/Trash/info"})
            tree.folder(folder, 0700);
        const TrashEnvironment environment{tree.path("data"), {"/"}, ::getuid()};
        std::vector<std::filesystem::path> items;
        for (std::size_t i = 0; i < c.count; ++i)
            items.push_back(tree.text("docs/item-" + std::to_string(i), "item"));
        const std::string key = "one key for every item";
        struct Seen {
            std::size_t calls = 0;
            std::size_t reads = 0;
            std::size_t moved = 0;
            std::size_t trashHeld = 0; // calls after whose move the Trash was still open
        };
        std::mutex mutex;
        std::map<std::thread::id, Seen> seen;
        GroupWork::forEach(c.count, c.together, [&](std::size_t i) {
            const auto thread = std::this_thread::get_id();
            // The callback stands in for the real reading and runs when one has to be made, so
            // counting its runs counts the thread's readings for this key.
            VolumeIdentity::folderIdentities(key, [&] {
                std::lock_guard lock(mutex);
                ++seen[thread].reads;
                return VolumeIdentity::FolderIdentities{};
            });
            const bool moved = SystemTrash::moveToTrash(items[i], environment).has_value();
            const bool trashHeld = openFoldersUnder(tree.path("data/Trash")) > 0;
            // Locked only now because the callback above takes the same non-recursive mutex, and
            // because the moves themselves should be free to overlap.
            std::lock_guard lock(mutex);
            ++seen[thread].calls;
            seen[thread].moved += moved ? 1 : 0;
            seen[thread].trashHeld += trashHeld ? 1 : 0;
        });
        std::size_t calls = 0;
        // A thread enters the map only by taking an item, and how items are shared out varies.
        // With 24 items split 10 and 14, each thread must show 1 reading, and 10 and 14 moves.
        for (const auto& [thread, what] : seen) {
            SCOPED_TRACE("items taken by one thread: " + std::to_string(what.calls));
            calls += what.calls;
            EXPECT_EQ(what.reads, 1u);
            EXPECT_EQ(what.moved, what.calls);
            EXPECT_EQ(what.trashHeld, what.calls);
        }
        EXPECT_EQ(calls, c.count);
        EXPECT_EQ(openFoldersUnder(tree.path("data/Trash")), 0u) << "the Trash folders outlived the group";
        std::size_t readsAfter = 0;
        // Asks with the same key on the caller's thread, where the items ran when alone; a reading
        // still kept there would leave the counter at 0.
        VolumeIdentity::folderIdentities(key, [&] {
            ++readsAfter;
            return VolumeIdentity::FolderIdentities{};
        });
        EXPECT_EQ(readsAfter, 1u) << "the readings outlived the group";
    }
}

// Calls that wait for the disk overlap: two calls that each wait for the other both return.
TEST(GroupWork, TogetherTheCallsOverlap) {
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    bool met = true;
    GroupWork::forEach(2, true, [&](std::size_t) {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Waiting releases the mutex, which lets the second call in to raise the count to 2. Were
        // the calls made one after the other, the first would time out with the count at 1, so the
        // test fails instead of hanging.
        if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 2; }))
            met = false;
    });
    EXPECT_TRUE(met);
}

TEST(GroupWork, AFailingCallIsThrownAfterTheOthersAreDone) {
    std::mutex mutex;
    std::size_t done = 0;
    EXPECT_THROW(GroupWork::forEach(40, true,
                                    [&](std::size_t i) {
                                        if (i == 3)
                                            throw std::runtime_error("broken");
                                        // Sleeping before taking the lock lets calls sleep side by
                                        // side, and makes it likely that others are unfinished
                                        // when index 3 throws.
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                        std::lock_guard lock(mutex);
                                        ++done;
                                    }),
                 std::runtime_error);
    // Of 40 calls, only index 3 leaves before counting, so 39 means the exception neither
    // cancelled the rest nor arrived ahead of them.
    EXPECT_EQ(done, 39u);
}

} // namespace
} // namespace kelvarin
