#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace kelvarin {
namespace {

constexpr char stuckCleanFolderVariable[] = "KELVARIN_STUCK_CLEAN_FOLDER";

// The child side: a clean whose move never comes back (a mount that stopped answering), the quit's
// bounded stop giving up on it, then the program's end as main ends it.
TEST(StuckCleanEnd, ChildQuitsDuringAMoveThatNeverEnds) {
    const char* folder = std::getenv(stuckCleanFolderVariable);
    if (!folder)
        GTEST_SKIP() << "runs only as the child of TheProgramEndsAtOnceBesideACleanThatNeverEnds";
    int argc = 1;
    char name[] = "kelvarin-tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    test::TempTree tree{std::filesystem::path(folder)};
    HistoryQueue queue;
    auto c = test::reviewCollaborators(test::historyAt(tree.path("history/history.sqlite")), queue,
                                       tree.path("home").string());
    int never[2];
    ASSERT_EQ(::pipe2(never, O_CLOEXEC), 0);
    auto moving = std::make_shared<std::atomic<bool>>(false);
    c.cleanup = [fd = never[0], moving](const std::vector<ReviewItem>&, const ReviewStore::RunningApps&,
                                        const ReviewStore::ProgressCallback&,
                                        const ReviewStore::FreeingCallback&, std::stop_token) {
        moving->store(true);
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(fd, &byte, 1);
        return CleanupRunResult{};
    };
    // Never destroyed, as the shared store is not.
    auto* store = new ReviewStore(c);
    bool restored = false;
    store->restore([&] { restored = true; });
    test::runUntil([&] { return restored; });
    store->add({test::measuredItem(tree.file("work/big.bin", 10))}, {});
    ASSERT_TRUE(store->clean());
    test::runUntil([&] { return moving->load(); });
    ASSERT_FALSE(store->stopRun(std::chrono::milliseconds(100)));
    exitAtOnceIfThreadsAtWork(4);
    std::exit(5);
}

// The clean's thread counts among the threads at work: when the quit's stop gives up on a move that
// never ends, the program ends at once rather than running its static destructors beside it.
TEST(StuckCleanEnd, TheProgramEndsAtOnceBesideACleanThatNeverEnds) {
    test::TempTree tree;
    test::ChildTest child(
        "StuckCleanEnd.ChildQuitsDuringAMoveThatNeverEnds",
        {std::string(stuckCleanFolderVariable) + "=" + tree.root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    // A guard only.
    const auto status = child.signalAndWait(0, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 4);
}

} // namespace
} // namespace kelvarin
