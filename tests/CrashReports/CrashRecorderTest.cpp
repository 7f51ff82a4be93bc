/*
 * Crashes real child processes and checks what the recorder leaves on disk and what the reader
 * makes of it. A child installs the recorder into a folder and then dies, exits or waits, while
 * the parent collects from that folder afterwards. Collected diagnostics are turned into reports
 * to check signal, version and frames. The remaining tests write records by hand, to cover damaged
 * files, entries that are not files, and texts that are not valid UTF-8 or are too long for their
 * field. Collecting consumes the records, so a second call on the same folder finds none.
 */
#include "CrashReports/CrashRecorder.h"
#include "CrashReports/CrashRecord.h"
#include "CrashReports/CrashRecordReader.h"
#include "CrashReports/CrashReport.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace kelvarin {
namespace {

// The name is looked up at run time, so the frame check does not depend on what the test program
// is called.
std::string ownBinaryName() {
    char buffer[4096] = {};
    // readlink does not add a NUL and returns -1 on failure. The returned size sets the string's
    // length, and a failure gives an empty path.
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
    return std::string(lastComponent(path));
}

// Kept out of line so that the faulting write has a frame of its own in the test binary. Both
// volatiles stop the compiler from seeing the null and dropping the write.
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
    // The join does not return in the crashing child: the signal ends the whole process, not just
    // the worker.
    startThread("CrashReports.overflow", [] { recurseForever(0); }).join();
}

struct Crash {
    const char* name;
    int signal;
    std::function<void()> crash;
};

// Runs `body` in a child that installs the recorder first; returns the child's wait status.
int runRecordedChild(const std::filesystem::path& folder, const std::function<void()>& body) {
    // Forking keeps the crash and the installed handlers out of the test process, which goes on to
    // the next case.
    const pid_t child = ::fork();
    if (child == 0) {
        // The children crash on purpose, so the core file size limit is set to zero before
        // anything can fault.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Status 90 tells a failed install apart from a body that returned, which exits with 0.
        // _exit skips the exit handlers and output buffers copied from the parent, which would
        // otherwise run or be flushed twice.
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
        const auto folder = tree.path("state/kelvarin");
        const int status = runRecordedChild(folder, c.crash);
        // The child must really die by the signal. A handler that recorded the crash and then
        // exited normally would fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto diagnostics = CrashRecordReader::collect(folder);
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].signal, c.signal);
        EXPECT_EQ(diagnostics[0].build, "7");
        EXPECT_FALSE(diagnostics[0].exceptionType.has_value());

        // The build given here equals the recorded one, and that is why the report may carry the
        // short version checked below.
        const auto report = CrashReport::make(diagnostics[0], {.build = "7", .shortVersion = "1.2"},
                                              CrashReport::Clock::now());
        EXPECT_EQ(report.signal, c.signal);
        EXPECT_EQ(report.version, "1.2");
        const std::string binary = ownBinaryName();
        // One frame of the test binary is enough, because the stack also passes through libraries;
        // abort, for one, raises its signal inside the C library.
        EXPECT_TRUE(std::any_of(report.frames.begin(), report.frames.end(),
                                [&](const CrashReport::Frame& frame) { return frame.binary == binary; }))
            << "no frame of " << binary << " among " << report.frames.size();
        for (const auto& frame : report.frames) {
            // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters in all.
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
    const auto folder = tree.path("kelvarin");
    // The pipe makes the parent wait until the child has called install; otherwise it could look
    // into the folder too early.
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
    // The parent has closed its own writing end, so a child that dies early gives end of file and
    // a result of 0 instead of blocking the test.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // While the process runs its record is left alone.
    EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++records;
        // The mask leaves the nine permission bits, which must come to 0600 for the record. The
        // folder is checked for 0700 further down.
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
    // SIGKILL cannot be caught, so the recorder had no chance to tidy up. The reader has to
    // recognise that the process is gone and remove the file itself.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(CrashRecorder, CleanExitAndBadRecordsLeaveNoReport) {
    test::TempTree tree;
    const auto folder = tree.path("kelvarin");
    const int status = runRecordedChild(folder, [] {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // One file is far too short to be a record and the other is all zero bytes. Both have a
    // record's name and are removed without a report, while notes.txt lacks such a name and stays.
    tree.text("kelvarin/crash-1-short.record", "not a record");
    tree.file("kelvarin/crash-2-zeros.record", sizeof(void*) * 1000, '\0');
    tree.text("kelvarin/notes.txt", "kept");

    EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

// Entries that only carry a record's name are not the program's: left where they are, and not
// logged at every start.
TEST(CrashRecordReader, NonFilesNamedLikeRecordsAreLeftAloneSilently) {
    test::TempTree tree;
    const auto folder = tree.folder("kelvarin");
    tree.folder("kelvarin/crash-1-folder.record");
    ASSERT_EQ(::mkfifo((folder / "crash-2-fifo.record").c_str(), 0600), 0);
    // The link leads to the regular file written next, so a reader that followed links would find
    // a file behind a record's name.
    std::filesystem::create_symlink("notes.txt", folder / "crash-3-link.record");
    tree.text("kelvarin/notes.txt", "kept");
    // Two rounds stand for two program starts. The second one shows that the first neither changed
    // the entries nor merely put off a message.
    for (int start = 0; start < 2; ++start) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(CrashRecordReader::collect(folder).empty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "start " << start;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    // Directory listings come in no fixed order, so the names are sorted before they are compared.
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"crash-1-folder.record", "crash-2-fifo.record",
                                              "crash-3-link.record", "notes.txt"}));
}

TEST(CrashRecordReader, ARecordWithNamesThatAreNotUtf8BecomesAReportAndIsRemoved) {
    test::TempTree tree;
    const auto folder = tree.folder("kelvarin");
    // The record is built on the heap, and make_unique value-initialises it before the fields are
    // filled in.
    auto record = std::make_unique<CrashRecord>();
    record->state = CrashRecord::State::crashed;
    record->signal = SIGSEGV;
    copyRecordText(record->build, "7");
    copyRecordText(record->os, "Linux 6.1\xFF");
    copyRecordText(record->arch, "x86_64");
    record->moduleCount = 1;
    // Three bytes here cannot be decoded: E9 opens a sequence that the hyphen breaks off, and FF
    // and FE never occur in UTF-8. Each becomes one replacement character, EF BF BD, in the name
    // expected below.
    copyRecordText(record->modules[0].name, "caf\xE9-\xFF\xFE");
    record->modules[0].base = 0x1000;
    record->modules[0].start = 0x1000;
    record->modules[0].end = 0x2000;
    record->frameCount = 1;
    // The address lies inside the module, which spans 0x1000 to 0x2000, so the reported offset is
    // 0x1234 - 0x1000 = 0x234.
    record->frames[0] = 0x1234;
    {
        // The inner block closes the stream, which puts the buffered bytes into the file before
        // the reader opens it.
        std::ofstream out(folder / "crash-1-bytes.record", std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.get()), sizeof *record);
    }
    std::vector<CrashDiagnostic> diagnostics;
    ASSERT_NO_THROW(diagnostics = CrashRecordReader::collect(folder));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].os, "Linux 6.1\xEF\xBF\xBD");
    const auto stacks = nlohmann::json::parse(diagnostics[0].callStackTree);
    const auto frame = stacks["callStacks"][0]["callStackRootFrames"][0];
    EXPECT_EQ(frame["binaryName"], "caf\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(frame["offsetIntoBinaryTextSegment"], 0x234);
    // Serialised as a report would be, nothing throws either.
    EXPECT_NO_THROW((void)nlohmann::json(diagnostics[0].os).dump());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(CrashRecord, TextsAreCutBeforeTheCharacterTheLimitFallsInto) {
    // Seven bytes of text fit. For abcdef and a two-byte letter the seventh byte would be half the
    // letter, so six are kept; abc and a four-byte sign make exactly 3 + 4 = 7 and stay whole.
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    // A field of 8 bytes keeps 7 and its NUL.
    const Case cases[] = {
        {"short enough", "abc", "abc"},
        {"ASCII cut at the limit", "abcdefghij", "abcdefg"},
        {"a two-byte letter across the limit", "abcdef\xC3\xA9z", "abcdef"},
        {"a three-byte sign across the limit", "abcde\xE2\x82\xACz", "abcde"},
        {"a four-byte sign ending at the limit", "abc\xF0\x9F\x98\x80z", "abc\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 8> field{};
        // Filling the field with x first exposes a copy that relies on the field being zeroed to
        // end its text.
        field.fill('x');
        copyRecordText(field, c.text);
        EXPECT_EQ(std::string(field.data()), c.kept);
    }
}

} // namespace
} // namespace kelvarin
