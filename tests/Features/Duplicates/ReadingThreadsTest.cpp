/*
 * Checks that mapping items over several threads gives the results back by item index, limits the
 * number of threads, and prepares each thread once before it takes an item. It also checks the
 * facts read for single paths: file identity, link count and the answer for a path that does not
 * exist. In the thread cases both callbacks record what they see in shared containers under one
 * mutex. The assertions then read those containers without the lock, which relies on map returning
 * only after its threads are done.
 */
#include "Features/Duplicates/ReadingThreads.h"
#include "Features/Duplicates/DuplicateReader.h"
#include "tests/Support/TempTree.h"

#include <pthread.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kelvarin {
namespace {

TEST(ReadingThreads, UsesNoThreadForNoItemsAndOneForNoWorkers) {
    struct Case {
        std::ptrdiff_t count;
        std::ptrdiff_t workers;
        // The smaller of count and workers, with workers below one taken as one: 5 items on -2
        // workers need 1 thread, 2 items on 4 workers need 2.
        std::size_t threads;
    };
    const Case cases[] = {
        {.count = 0, .workers = 4, .threads = 0},  {.count = 5, .workers = 0, .threads = 1},
        {.count = 5, .workers = -2, .threads = 1}, {.count = 2, .workers = 4, .threads = 2},
        {.count = 9, .workers = 3, .threads = 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items on " + std::to_string(c.workers) + " workers");
        std::mutex lock;
        std::map<std::thread::id, int> prepared;
        std::set<std::string> kernelNames;
        std::set<std::thread::id> bodies;
        bool preparedFirst = true;
        const auto results = ReadingThreads::map(
            c.count, c.workers,
            [&] {
                // Linux limits a thread name to 16 bytes with its terminating null, so the buffer
                // holds a name in full.
                char name[16] = {};
                ::pthread_getname_np(::pthread_self(), name, sizeof name);
                const std::lock_guard guard(lock);
                ++prepared[std::this_thread::get_id()];
                kernelNames.insert(name);
            },
            [&](std::ptrdiff_t i) {
                const std::lock_guard guard(lock);
                // One item on an unprepared thread turns this false for good. The lookup is by
                // thread id, so another thread's preparation does not count.
                preparedFirst = preparedFirst && prepared.contains(std::this_thread::get_id());
                bodies.insert(std::this_thread::get_id());
                return i * 10;
            });
        ASSERT_EQ(results.size(), static_cast<std::size_t>(c.count));
        for (std::ptrdiff_t i = 0; i < c.count; ++i)
            EXPECT_EQ(results[static_cast<std::size_t>(i)], i * 10);
        EXPECT_EQ(prepared.size(), c.threads);
        for (const auto& [thread, times] : prepared)
            EXPECT_EQ(times, 1);
        EXPECT_TRUE(preparedFirst);
        if (c.threads > 0) {
            // The set merges equal names, so one entry after three threads means all three carry
            // the same one. The full label has 19 characters, too many for the kernel, hence the
            // expected name also goes through kernelThreadName.
            EXPECT_EQ(kernelNames, std::set<std::string>{kernelThreadName("Duplicates reader 0")});
        }
    }
}

TEST(ReadingThreads, ResultsKeepItemOrderWhateverOrderTheyFinish) {
    // Early items take longest, so later ones finish first.
    const auto results = ReadingThreads::map(
        8, 4, [] {},
        [](std::ptrdiff_t i) {
            // Item 0 sleeps 16 ms and item 7 only 2 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (8 - i)));
            return std::to_string(i);
        });
    ASSERT_EQ(results.size(), 8u);
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], std::to_string(i));
}

TEST(DuplicateReader, FactsOfAMissingFileAndOfTwoLinks) {
    test::TempTree tree;
    tree.file("a", 5'000);
    tree.hardLink("a", "b");
    // As large as "a", so only being another file can set their identities apart.
    tree.file("single", 5'000);
    const auto missing = DuplicateReader::readFacts(tree.path("missing").string());
    EXPECT_EQ(missing, (DuplicateReader::Facts{
                           .fileID = std::nullopt, .isCloud = true, .linkCount = 1, .clone = std::nullopt}));
    const auto a = DuplicateReader::readFacts(tree.path("a").string());
    const auto b = DuplicateReader::readFacts(tree.path("b").string());
    const auto single = DuplicateReader::readFacts(tree.path("single").string());
    // Without a value here, two empty identities would compare equal and the next check would
    // prove nothing.
    ASSERT_TRUE(a.fileID.has_value());
    EXPECT_EQ(a.fileID, b.fileID);
    EXPECT_NE(a.fileID, single.fileID);
    EXPECT_EQ(a.linkCount, 2);
    EXPECT_EQ(single.linkCount, 1);
    EXPECT_FALSE(a.isCloud);
    EXPECT_TRUE(a.clone.has_value());
    struct stat status {};
    ASSERT_EQ(::stat(tree.path("a").c_str(), &status), 0);
    // The identity is the device number and the inode number joined by a colon, which is why both
    // hard links share it.
    EXPECT_EQ(a.fileID, std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino));
}

} // namespace
} // namespace kelvarin
