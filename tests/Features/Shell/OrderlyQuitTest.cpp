#include "Features/Shell/OrderlyQuit.h"
#include "FileSystemPrimitives/ProgramEnd.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A quit handler run on a thread of the test's own, held at its first write: the number it is
// about to write to is told, and the write goes on once the test lets it.
struct HeldWrite {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<int> reached;
    bool released = false;
};

HeldWrite held;
thread_local bool holdsItsFirstWrite = false;

} // namespace

// Stands in for the C library's wrapper in this test program: a handler run by the test stops at
// its first write until the test has done what a program may do in that moment.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (holdsItsFirstWrite) {
        holdsItsFirstWrite = false;
        std::unique_lock guard(held.lock);
        held.reached = fd;
        held.changed.notify_all();
        // A bound only: the test releases it within milliseconds.
        held.changed.wait_for(guard, std::chrono::seconds(30), [] { return held.released; });
    }
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}

namespace kelvarin {
namespace {

// A quit signal whose handler has read the write end it writes to when the OrderlyQuit goes, and
// writes only after the program has opened files: the byte never lands in one of them, and the
// next OrderlyQuit does not take it for a quit of its own.
TEST(OrderlyQuit, AHandlerStillRunningWhenItGoesWritesIntoNoFileOfTheProgram) {
    test::testApplication();
    ASSERT_FALSE(programEndAsked().stop_requested());
    test::TempTree tree;
    struct sigaction installed {};
    auto quit = std::make_unique<OrderlyQuit>();
    ASSERT_TRUE(quit->isInstalled());
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &installed), 0);
    ASSERT_NE(installed.sa_handler, SIG_DFL);

    std::thread signalled([handler = installed.sa_handler] {
        holdsItsFirstWrite = true;
        handler(SIGTERM);
    });
    int number = -1;
    {
        std::unique_lock guard(held.lock);
        ASSERT_TRUE(
            held.changed.wait_for(guard, std::chrono::seconds(30), [] { return held.reached.has_value(); }));
        number = *held.reached;
    }
    quit.reset();
    // The program opens files meanwhile: each takes the lowest free number, so one takes the
    // handler's number once that is free.
    const UniqueFd file(::open(tree.path("opened").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    std::vector<UniqueFd> opened;
    for (int fd = file.get(); fd >= 0 && fd < number && opened.size() < 4096;) {
        opened.emplace_back(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
        fd = opened.back().get();
    }
    {
        const std::lock_guard guard(held.lock);
        held.released = true;
    }
    held.changed.notify_all();
    signalled.join();
    EXPECT_EQ(std::filesystem::file_size(tree.path("opened")), 0u) << "the quit byte went into a file";

    // What that handler wrote is no quit asked of the next one.
    auto next = std::make_unique<OrderlyQuit>();
    EXPECT_TRUE(next->isInstalled());
    next.reset();
    EXPECT_FALSE(programEndAsked().stop_requested());
}

} // namespace
} // namespace kelvarin
