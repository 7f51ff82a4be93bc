#include "CrashReports/CrashRecorder.h"
#include "CrashReports/CrashRecordReader.h"
#include "CrashReports/CrashReport.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kelvarin {
namespace {

std::string ownBinaryName() {
    char buffer[4096] = {};
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
    return std::string(lastComponent(path));
}

[[gnu::noinline]] void writeThroughNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Never reached; read through a volatile so the recursion has a way out the compiler cannot see.
volatile int unreachableDepth = -1;

// Each level keeps a buffer alive across the call, so the recursion can neither be turned into
// a loop nor kept small.
[[gnu::noinline]] int recurseForever(int depth) {
    if (depth == unreachableDepth)
        return 0;
    volatile char buffer[1024];
    buffer[0] = static_cast<char>(depth);
    return recurseForever(depth + 1) + buffer[0];
}

// The thread prepares its signal stack through startThread alone: the installed recorder asks it to.
void overflowOnWorker() {
    startThread("CrashReports.overflow", [] { recurseForever(0); }).join();
}

struct Crash {
    const char* name;
    int signal;
    std::function<void()> crash;
};

// Runs `body` in a child that installs the recorder first; returns the child's wait status.
int runRecordedChild(const std::filesystem::path& folder, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (!CrashRecorder::install({.folder = folder, .build = "7", .shortVersion = "1.2"}))
            ::_exit(90);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(CrashRecorder, ChildrenDieByTheirSignalAndLeaveOneReportWithOurFrames) {
    const Crash crashes[] = {
        {.name = "null write", .signal = SIGSEGV, .crash = writeThroughNull},
        {.name = "abort", .signal = SIGABRT, .crash = [] { std::abort(); }},
        {.name = "stack overflow on a worker thread", .signal = SIGSEGV, .crash = overflowOnWorker},
    };
    for (const Crash& c : crashes) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const auto folder = tree.path("state/Bralvik");
        const int status = runRecordedChild(folder, c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto diagnostics = CrashRecordReader::collect(folder);
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].signal, c.signal);
        EXPECT_EQ(diagnostics[0].build, "7");
        EXPECT_FALSE(diagnostics[0].exceptionType.has_value());

        const auto report = CrashReport::make(diagnostics[0], {.build = "7", .shortVersion = "1.2"},
                                              CrashReport::Clock::now());
        EXPECT_EQ(report.signal, c.signal);
        EXPECT_EQ(report.version, "1.2");
        const std::string binary = ownBinaryName();
        EXPECT_TRUE(std::any_of(report.frames.begin(), report.frames.end(),
                                [&](const CrashReport::Frame& frame) { return frame.binary == binary; }))
            << "no frame of " << binary << " among " << report.frames.size();
        for (const auto& frame : report.frames) {
            EXPECT_EQ(frame.uuid.size(), 36u);
            EXPECT_GE(frame.offset, 0);
        }
        // Read once: the next start finds nothing more.
        EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

TEST(CrashRecorder, RecordFileIsPrivate) {
    test::TempTree tree;
    const auto folder = tree.path("Bralvik");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        CrashRecorder::install({.folder = folder, .build = "7", .shortVersion = "1.2"});
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // While the process runs its record is left alone.
    EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++records;
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Ended without a crash: removed, nothing reported.
    EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(CrashRecorder, CleanExitAndBadRecordsLeaveNoReport) {
    test::TempTree tree;
    const auto folder = tree.path("Bralvik");
    const int status = runRecordedChild(folder, [] {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    tree.text("Bralvik/crash-1-short.record", "not a record");
    tree.file("Bralvik/crash-2-zeros.record", sizeof(void*) * 1000, '\0');
    tree.text("Bralvik/notes.txt", "kept");

    EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

} // namespace
} // namespace kelvarin
