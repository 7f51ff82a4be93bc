#include "FileSystemPrimitives/ThreadStart.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace kelvarin {
namespace {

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
        EXPECT_LE(kernelThreadName(c.name).size(), 15u);
    }
}

std::atomic<int> preparedThreads{0};
thread_local bool preparedHere = false;

void notePreparation() {
    preparedHere = true;
    preparedThreads.fetch_add(1);
}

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
    int normal = -100;
    int background = -100;
    startThread("normal", ThreadPriority::normal, [&] {
        normal = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    startThread("background", ThreadPriority::background, [&] {
        background = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    EXPECT_EQ(normal, own);
    EXPECT_EQ(background, std::min(own + 10, 19));
}

TEST(ThreadStart, HandsTheBodyItsStopToken) {
    bool sawStop = false;
    std::jthread thread = startThread("stoppable", [&](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock hold(lock);
        wake.wait(hold, stop, [] { return false; });
        sawStop = stop.stop_requested();
    });
    thread.request_stop();
    thread.join();
    EXPECT_TRUE(sawStop);
}

} // namespace
} // namespace kelvarin
