/*
 * Checks how threads are named, prepared, prioritised and stopped, and how a program ends while
 * one of them is still blocked. The first four tests work inside the test process, and those that
 * start a thread join it before reading what its body wrote into captured locals. The last test
 * ends whole programs, so each case runs in a child process and is judged from outside, by exit
 * status and a marker file.
 */
#include "FileSystemPrimitives/ThreadStart.h"

#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

namespace kelvarin {
namespace {

// Leading parts shrink and the last stays whole while it fits. "StorageEngine.scan.30" becomes
// "SE.scan.30", 10 bytes, so its middle part is kept; "SE.update.progress" would be 18, so the
// middle part drops to "u". A last part that is still too long is cut at its end.
TEST(ThreadStart, KernelNamesKeepTheLastPartWithinFifteenBytes) {
    struct Case {
        const char* name;
        const char* kernel;
    };
    const Case cases[] = {
        {.name = "short", .kernel = "short"},
        {.name = "exactly15bytes.", .kernel = "exactly15bytes."},
        {.name = "StorageEngine.scan", .kernel = "SE.scan"},
        {.name = "StorageEngine.scan.30", .kernel = "SE.scan.30"},
        {.name = "StorageEngine.update.progress", .kernel = "SE.u.progress"},
        {.name = "FileSystemPrimitives.inotify", .kernel = "FSP.inotify"},
        {.name = "Integrations.reaper", .kernel = "I.reaper"},
        {.name = "FileSystemPrimitives.events.12", .kernel = "FSP.events.12"},
        {.name = "oneverylongnamewithoutdots", .kernel = "oneverylongname"},
        {.name = "Sessions.averyverylongrole", .kernel = "S.averyverylong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kernelThreadName(c.name), c.kernel);
        // Linux holds a thread name in 16 bytes with its terminating null, and refuses a longer
        // one instead of cutting it.
        EXPECT_LE(kernelThreadName(c.name).size(), 15u);
    }
}

std::atomic<int> preparedThreads{0};
// Each thread has its own copy, starting false, so true proves that the hook ran on that very
// thread and not on its starter.
thread_local bool preparedHere = false;

void notePreparation() {
    preparedHere = true;
    preparedThreads.fetch_add(1);
}

// 16 is the smallest buffer pthread_getname_np accepts.
std::string ownKernelName() {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

TEST(ThreadStart, PreparesAndNamesTheThreadBeforeItsBody) {
    setThreadPreparation(&notePreparation);
    const int before = preparedThreads.load();
    bool prepared = false;
    std::string name;
    startThread("StorageEngine.test.naming", [&] {
        prepared = preparedHere;
        name = ownKernelName();
    }).join();
    // The hook is shared by the whole process; left set, it would also run for the thread started
    // below and fail its check.
    setThreadPreparation(nullptr);
    EXPECT_TRUE(prepared);
    EXPECT_EQ(preparedThreads.load(), before + 1);
    EXPECT_EQ(name, "SE.test.naming");

    // Without a preparation set, threads start all the same.
    bool ran = false;
    startThread("plain", [&] { ran = !preparedHere; }).join();
    EXPECT_TRUE(ran);
}

TEST(ThreadStart, BackgroundThreadsRunAtALowerPriority) {
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    // Outside the nice range of -20 to 19, so a body that never ran cannot pass for a result.
    int normal = -100;
    int background = -100;
    startThread("normal", ThreadPriority::normal, [&] {
        normal = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    startThread("background", ThreadPriority::background, [&] {
        background = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    EXPECT_EQ(normal, own);
    // Nice values stop at 19: a start from 0 gives 10, one from 15 gives 19.
    EXPECT_EQ(background, std::min(own + 10, 19));
}

TEST(ThreadStart, HandsTheBodyItsStopToken) {
    bool sawStop = false;
    std::jthread thread = startThread("stoppable", [&](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock hold(lock);
        // The predicate never holds, so only a stop request ends this wait, even one made before
        // the wait began. With a token not tied to the thread, the join below would hang.
        wake.wait(hold, stop, [] { return false; });
        sawStop = stop.stop_requested();
    });
    thread.request_stop();
    thread.join();
    EXPECT_TRUE(sawStop);
}

// A call that never returns, as one into a mount whose server went away: a read of a pipe nobody
// writes.
void waitForEver(int fd) {
    char byte = 0;
    (void)::read(fd, &byte, 1);
}

// How a program ends beside a thread still in such a call: at once, with the status it gave, and
// without its static destructors, which the thread could meet if its call came back meanwhile; as
// ever when no thread is at work. Each case is a child whose static object tells, as it is
// destroyed, that the destructors ran.
TEST(ThreadStart, AProgramEndsAtOnceBesideAThreadStillAtWork) {
    struct Case {
        const char* what;
        std::function<void(int never)> end;
        int status;
        bool destructorsRan;
    };
    const Case cases[] = {
        {.what = "nothing at work, exit",
         .end = [](int) { std::exit(3); },
         .status = 3,
         .destructorsRan = true},
        {.what = "a thread left behind at work, exit",
         .end =
             [](int never) {
                 LeavableThread thread("stuck", [never] { waitForEver(never); });
                 // The read cannot end, so the thread is still blocked when exit is called.
                 thread.leave(std::chrono::steady_clock::now());
                 std::exit(3);
             },
         .status = 3,
         .destructorsRan = false},
        {.what = "a list settled at exit with a thread at work, as the scan's work threads are",
         .end =
             [](int never) {
                 static ThreadList* const list = new ThreadList;
                 // Exit runs handlers and static destructors in reverse order of registration. The
                 // marker object is built before this case runs, so settle() comes before its
                 // destructor and can still prevent it.
                 std::atexit([] { list->settle(); });
                 list->start("stuck", [never] { waitForEver(never); });
                 std::exit(3);
             },
         .status = 3,
         .destructorsRan = false},
        {.what = "the program's end with a thread at work",
         .end =
             [](int never) {
                 LeavableThread thread("stuck", [never] { waitForEver(never); });
                 // The differing statuses tell which call ended the program: 4 for this one, 5 for
                 // the exit after it.
                 exitAtOnceIfThreadsAtWork(4);
                 std::exit(5);
             },
         .status = 4,
         .destructorsRan = false},
        {.what = "the program's end with nothing at work",
         .end =
             [](int) {
                 LeavableThread thread("quick", [] {});
                 thread.join();
                 exitAtOnceIfThreadsAtWork(4);
                 std::exit(5);
             },
         .status = 5,
         .destructorsRan = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const std::string marker = tree.path("destructors ran").string();
        int never[2];
        // The write end stays open until the child has ended; closed before the child starts, it
        // would let the read return at once with end of file.
        ASSERT_EQ(::pipe2(never, O_CLOEXEC), 0);
        const int status = test::runInChild(
            [] {
                // A child that hangs ends all the same (128 + SIGALRM).
                ::alarm(60);
                return 0;
            },
            [&] {
                struct Marker {
                    std::string path;
                    ~Marker() { std::ofstream(path) << "ran"; }
                };
                // Built only when the child gets here, so the parent never holds one and each
                // case's child makes its own with its own path.
                static const Marker made{marker};
                c.end(never[0]);
                // Matches no case's status, so an ending that returns instead of exiting fails the
                // test.
                return 99;
            });
        ::close(never[0]);
        ::close(never[1]);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(std::filesystem::exists(marker), c.destructorsRan);
    }
}

} // namespace
} // namespace kelvarin
