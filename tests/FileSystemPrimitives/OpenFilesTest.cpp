#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "FileSystemPrimitives/SystemErase.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

// A child process that holds what `hold` opens in it and stays until release(); it is always
// joined. ready() tells whether `hold` succeeded in the child.
class HoldingChild final {
public:
    explicit HoldingChild(const std::function<bool()>& hold) {
        int ready[2];
        int go[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        UniqueFd readyRead(ready[0]);
        UniqueFd readyWrite(ready[1]);
        if (::pipe2(go, O_CLOEXEC) != 0)
            return;
        UniqueFd goRead(go[0]);
        release_ = UniqueFd(go[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child keeps no write end of `go`, so the parent's close reaches it as the end.
            release_.reset();
            readyRead.reset();
            const char status = hold() ? 'y' : 'n';
            if (::write(readyWrite.get(), &status, 1) != 1)
                ::_exit(2);
            char ignored;
            while (::read(goRead.get(), &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        readyWrite.reset();
        char status = 'n';
        ready_ = pid_ > 0 && ::read(readyRead.get(), &status, 1) == 1 && status == 'y';
    }
    ~HoldingChild() { release(); }

    bool ready() const { return ready_; }

    void release() {
        release_.reset();
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    UniqueFd release_;
    bool ready_ = false;
};

// Its current folder, an open file, a mapped file and a bound unix socket.
bool holdAll(const fs::path& folder, const fs::path& open, const fs::path& mapped, const fs::path& socket) {
    if (::chdir(folder.c_str()) != 0)
        return false;
    if (::open(open.c_str(), O_RDONLY) < 0)
        return false;
    const int mappedFd = ::open(mapped.c_str(), O_RDONLY);
    if (mappedFd < 0 || ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, mappedFd, 0) == MAP_FAILED)
        return false;
    ::close(mappedFd);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.string().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, socket.c_str());
    return listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

TEST(OpenFiles, SnapshotSeesWhatAChildProcessHolds) {
    test::TempTree tree;
    const auto folder = tree.folder("work/here");
    const auto open = tree.text("held.txt", "held");
    const auto mapped = tree.file("mapped.bin", 8192);
    const auto idle = tree.text("idle.txt", "nobody holds this");
    const auto socket = tree.path("s.sock");

    HoldingChild child([&] { return holdAll(folder, open, mapped, socket); });
    ASSERT_TRUE(child.ready());
    const auto snapshot = OpenFiles::read();
    child.release();

    ASSERT_TRUE(snapshot.has_value());
    for (const auto& held : {folder, open, mapped, socket}) {
        SCOPED_TRACE(held.string());
        EXPECT_TRUE(snapshot->contains(held.string()));
    }
    EXPECT_TRUE(snapshot->contains(tree.root().string()));
    EXPECT_FALSE(snapshot->contains(idle.string()));
    EXPECT_TRUE(std::is_sorted(snapshot->paths.begin(), snapshot->paths.end()));
    EXPECT_EQ(std::adjacent_find(snapshot->paths.begin(), snapshot->paths.end()), snapshot->paths.end());
}

TEST(OpenFiles, AFolderTooDeepToNameAddsNothingAndSpoilsNothing) {
    test::TempTree tree;
    const auto held = tree.text("held.txt", "held");
    // A chain deeper than the kernel names in /proc, made through descriptors.
    UniqueFd deepest(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string component(200, 'd');
    for (int i = 0; i < 25 && deepest; ++i) {
        ::mkdirat(deepest.get(), component.c_str(), 0755);
        deepest = UniqueFd(::openat(deepest.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ASSERT_TRUE(deepest);

    // Its current folder and one descriptor are too deep to name; another file is plain.
    HoldingChild child([&] {
        const int deepFd = ::dup(deepest.get());
        return deepFd >= 0 && ::fchdir(deepest.get()) == 0 && ::open(held.c_str(), O_RDONLY) >= 0;
    });
    const bool holding = child.ready();
    const auto snapshot = holding ? OpenFiles::read() : std::nullopt;
    child.release();
    deepest.reset();
    ASSERT_TRUE(SystemErase::removeItem(tree.path(component), TrashEnvironment{}));

    ASSERT_TRUE(holding);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->contains(held.string()));
}

// A process table laid out as /proc lays it out, with links whose targets need not exist.
class FakeProcessTable {
public:
    FakeProcessTable() { tree.folder("proc"); }

    fs::path root() const { return tree.path("proc"); }
    void live(const std::string& pid) { tree.text("proc/" + pid + "/stat", "1 (x) S"); }
    void link(const std::string& pid, const std::string& entry, const std::string& target) {
        tree.symlink(target, "proc/" + pid + "/" + entry);
    }
    void text(const std::string& pid, const std::string& entry, const std::string& contents) {
        tree.text("proc/" + pid + "/" + entry, contents);
    }
    void emptyFolder(const std::string& pid, const std::string& entry) {
        tree.folder("proc/" + pid + "/" + entry);
    }
    void giveTo(const std::string& pid, uid_t uid, gid_t gid) {
        const auto folder = tree.path("proc/" + pid);
        ASSERT_EQ(::lchown(folder.c_str(), uid, gid), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }

    test::TempTree tree;
};

TEST(OpenFiles, ReadsEveryKindOfHeldPathFromTheProcessTable) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    FakeProcessTable table;
    const std::string a = "/nonexistent-kelvarin";
    table.live("100");
    table.link("100", "cwd", a + "/work");
    table.link("100", "exe", a + "/bin/tool");
    table.text("100", "maps",
               "00400000-00452000 r-xp 00000000 08:02 173521      " + a +
                   "/bin/tool\n"
                   "7f00-7f01 rw-p 00000000 00:00 0 \n"
                   "7f01-7f02 r--p 00000000 00:00 0                  [heap]\n"
                   "7f02-7f03 r--p 00000000 08:02 99   " +
                   a +
                   "/lib/with space.so\n"
                   "7f03-7f04 r--p 00000000 08:02 98   " +
                   a +
                   "/new\\012line\n"
                   "7f04-7f05 r--p 00000000 08:02 97   " +
                   a + "/old.db (deleted)\n");
    table.link("100", "fd/0", a + "/dev/tty");
    table.link("100", "fd/3", a + "/data/held.db");
    table.link("100", "fd/4", "socket:[777]");
    table.link("100", "fd/5", "pipe:[12]");
    table.link("100", "fd/6", "anon_inode:[eventfd]");
    table.link("100", "ns/net", "net:[4026531840]");
    table.text("100", "net/unix",
               "Num       RefCount Protocol Flags    Type St Inode Path\n"
               "0000: 00000002 00000000 00010000 0001 01 777 " +
                   a +
                   "/run/app socket\n"
                   "0000: 00000002 00000000 00010000 0001 01 778 " +
                   a +
                   "/run/not-held\n"
                   "0000: 00000002 00000000 00010000 0001 01 779 @abstract\n");

    // Gone between the listing and the read: contributes nothing.
    table.link("200", "fd/3", a + "/vanished/file");
    // Another user's process is not read.
    table.live("300");
    table.link("300", "cwd", a + "/other-user");
    table.giveTo("300", test::unprivilegedUid(), test::unprivilegedGid());
    // Not a process.
    table.link("self", "cwd", a + "/self");

    const auto snapshot = OpenFiles::read(table.root(), ::getuid());
    ASSERT_TRUE(snapshot.has_value());
    const std::vector<std::string> expected = {
        a + "/bin/tool",          a + "/data/held.db",   a + "/dev/tty",
        a + "/lib/with space.so", a + "/new\nline",      a + "/old.db",
        a + "/old.db (deleted)",  a + "/run/app socket", a + "/work",
    };
    EXPECT_EQ(snapshot->paths, expected);
}

// A refusal met at any step of one process's read is judged by one fresh look at the process: one
// that is no longer the user's (the kernel gives an undumpable process's entries to root, as it
// did to the tests' own FUSE helpers when they entered a user namespace of their own) or that now
// refuses even its current folder is set aside, keeping what was read of it; one that is still the
// user's and lets its current folder be read may hold the item, and the read cannot be trusted.
TEST(OpenFiles, AProcessThatRefusesAStepIsSetAsideOnlyWhenItIsNoLongerTheUsers) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    const std::string a = "/nonexistent-kelvarin";
    const std::vector<std::string> readBefore = {a + "/bin/tool", a + "/lib/tool.so", a + "/mine",
                                                 a + "/work"};
    const std::vector<std::string> whole = {a + "/bin/tool", a + "/data/held.db", a + "/lib/tool.so",
                                            a + "/mine", a + "/work"};
    struct Case {
        const char* name;
        // What of process 500 the kernel refuses the user now: an entry given to `owner` with `mode`.
        const char* entry = nullptr;
        uid_t owner = test::unprivilegedUid();
        mode_t mode = 0;
        // It has ended by the time it is looked at again.
        bool ended = false;
        // The snapshot's paths, or none when the read cannot be trusted.
        std::optional<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {.name = "nothing of it may be inspected, as with a privileged supervisor",
         .entry = ".",
         .expected = std::vector<std::string>{a + "/mine"}},
        {.name = "its memory map became root's after its current folder was read",
         .entry = "maps",
         .owner = 0,
         .mode = 0400,
         .expected = std::vector<std::string>{a + "/bin/tool", a + "/mine", a + "/work"}},
        {.name = "its descriptors became root's after its memory map was read",
         .entry = "fd",
         .owner = 0,
         .mode = 0500,
         .expected = readBefore},
        {.name = "its descriptors became root's after they were listed",
         .entry = "fd",
         .owner = 0,
         .mode = 0444,
         .expected = readBefore},
        {.name = "its memory map refused while it stays the user's", .entry = "maps", .mode = 0000},
        {.name = "its descriptors refused while it stays the user's", .entry = "fd", .mode = 0000},
        {.name = "one descriptor refused while it stays the user's", .entry = "fd", .mode = 0444},
        {.name = "its memory map refused as it ended",
         .entry = "maps",
         .ended = true,
         .expected = std::vector<std::string>{a + "/mine"}},
        {.name = "nothing refused", .expected = whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessTable table;
        table.live("600");
        table.link("600", "cwd", a + "/mine");
        table.text("600", "maps", "");
        table.emptyFolder("600", "fd");
        table.live("500");
        table.link("500", "cwd", a + "/work");
        table.link("500", "exe", a + "/bin/tool");
        table.text("500", "maps", "7f00-7f01 r--p 00000000 08:02 99   " + a + "/lib/tool.so\n");
        table.link("500", "fd/3", a + "/data/held.db");
        for (const auto* pid : {"500", "600"})
            table.giveTo(pid, test::unprivilegedUid(), test::unprivilegedGid());
        if (c.entry) {
            const fs::path refused = table.root() / "500" / c.entry;
            ASSERT_EQ(::lchown(refused.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(refused.c_str(), c.mode), 0);
        }
        if (c.ended) {
            ASSERT_TRUE(fs::remove(table.root() / "500/stat"));
        }
        const auto root = table.root();
        const int status = test::runAsUnprivileged([&] {
            const auto snapshot = OpenFiles::read(root, ::getuid());
            if (!snapshot)
                return 10;
            if (snapshot->paths == c.expected)
                return 0;
            for (const auto& path : snapshot->paths)
                std::fprintf(stderr, "held: %s\n", path.c_str());
            return 20;
        });
        EXPECT_EQ(status, c.expected ? 0 : 10);
        // What refuses the user is no refusal to root: the whole process is read.
        const auto asRoot = OpenFiles::read(root, test::unprivilegedUid());
        ASSERT_TRUE(asRoot.has_value());
        EXPECT_EQ(asRoot->paths, whole);
    }
}

TEST(OpenFiles, AZombieHoldsNothingButAZombieLeaderOfLiveThreadsCannotBeTold) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    // As the kernel shows a zombie of the user's: its folder the user's, its descriptors root's.
    FakeProcessTable table;
    const std::string a = "/nonexistent-kelvarin";
    table.live("600");
    table.link("600", "cwd", a + "/mine");
    table.text("600", "maps", "");
    table.emptyFolder("600", "fd");
    table.text("700", "stat", "700 (bwrap) Z 600 700 700 0 -1 4227140 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0\n");
    table.text("700", "maps", "");
    table.emptyFolder("700", "fd");
    for (const auto* pid : {"600", "700"})
        table.giveTo(pid, test::unprivilegedUid(), test::unprivilegedGid());
    ASSERT_EQ(::chmod((table.root() / "700/fd").c_str(), 0000), 0);

    const auto root = table.root();
    const auto readAsUnprivileged = [&] {
        return test::runAsUnprivileged([&] {
            const auto snapshot = OpenFiles::read(root, ::getuid());
            if (!snapshot)
                return 10;
            return snapshot->paths == std::vector<std::string>{a + "/mine"} ? 0 : 20;
        });
    };
    EXPECT_EQ(readAsUnprivileged(), 0);

    // Its main thread ended but two others run and hold its files: still not to be read.
    table.text("700", "stat", "700 (app) Z 600 700 700 0 -1 4227140 0 0 0 0 0 0 0 0 20 0 3 0 9 0 0\n");
    table.giveTo("700", test::unprivilegedUid(), test::unprivilegedGid());
    EXPECT_EQ(readAsUnprivileged(), 10);
}

TEST(OpenFiles, AZombieChildOfTheUserLeavesTheSnapshotWhole) {
    // The real kernel: a child that ended and is not reaped yet, read by its unprivileged owner.
    const int status = test::runWithoutPrivileges([] {
        const pid_t child = ::fork();
        if (child < 0)
            return 30;
        if (child == 0)
            ::_exit(0);
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0)
            return 31;
        const auto snapshot = OpenFiles::read();
        ::waitpid(child, nullptr, 0);
        return snapshot ? 0 : 10;
    });
    EXPECT_EQ(status, 0);
}

TEST(OpenFiles, EndedProcessesAreTheZombiesWithNoThreadLeft) {
    const std::string tail = " 0 0 0 0 0 0 0 0 20 0 ";
    struct Case {
        std::string line;
        bool ended;
    };
    const Case cases[] = {
        {"7 (sh) Z 1 7 7 0 -1 4227140" + tail + "1 0 9 0 0\n", true},
        {"7 (sh) X 1 7 7 0 -1 4227140" + tail + "1 0 9 0 0\n", true},
        {"7 (a) Z (b) S 1 7 7 0 -1 4227140" + tail + "1 0 9\n", false},
        {"7 (a) S (b) Z 1 7 7 0 -1 4227140" + tail + "1 0 9\n", true},
        {"7 (sh) Z 1 7 7 0 -1 4227140" + tail + "2 0 9 0 0\n", false},
        {"7 (sh) S 1 7 7 0 -1 4227140" + tail + "1 0 9 0 0\n", false},
        {"7 (sh) R 1 7 7 0 -1 4227140" + tail + "1 0 9 0 0\n", false},
        {"7 (sh) Z 1 7 7 0 -1 4227140" + tail + "x 0 9\n", false},
        {"7 (sh) Z 1 7 7 0 -1 4227140 0 0", false},
        {"7 (sh) Z", false},
        {"7 (sh", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFiles::hasEnded(c.line), c.ended) << c.line;
}

constexpr char threadLeftVariable[] = "KELVARIN_THREAD_LEFT_CHILD";

// The child side: the main thread ends alone while a second one runs on. A process of its own,
// started afresh: one forked from this multi-threaded test program may not start a thread under
// ThreadSanitizer.
TEST(OpenFiles, ChildEndsItsMainThreadWithAnotherLeft) {
    if (!std::getenv(threadLeftVariable))
        GTEST_SKIP() << "runs only as the child of TheKernelsStatLinesTellAnEndedChildFromOneWithAThreadLeft";
    // It says so once its leader shows as a zombie, then waits to be ended; never destroyed.
    new std::thread([] {
        while (WholeFile::read(AT_FDCWD, "/proc/self/stat").value_or("").find(") Z ") == std::string::npos)
            ::sched_yield();
        test::ChildTest::tellReady();
        for (;;)
            ::pause();
    });
    ::syscall(SYS_exit, 0);
}

// The kernel's own stat lines, read as the snapshot reads them: a child that ended and waits to
// be reaped has ended; a running one has not, nor one whose main thread ended while another of
// its threads still runs (the kernel shows that leader as a zombie too).
TEST(OpenFiles, TheKernelsStatLinesTellAnEndedChildFromOneWithAThreadLeft) {
    const auto statOf = [](pid_t pid) {
        return WholeFile::read(AT_FDCWD, ("/proc/" + std::to_string(pid) + "/stat").c_str()).value_or("");
    };
    const test::Watchdog watchdog("the stat lines of three children", std::chrono::seconds(60));
    int release[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    UniqueFd releaseRead(release[0]), releaseWrite(release[1]);

    // The forked children start no thread. The running one keeps only the end it reads: a write
    // end left in it would keep it from ever seeing the release.
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        releaseWrite.reset();
        char ignored;
        (void)::read(releaseRead.get(), &ignored, 1);
        ::_exit(0);
    }
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    releaseRead.reset();
    test::ChildTest threadLeft("OpenFiles.ChildEndsItsMainThreadWithAnotherLeft",
                               {std::string(threadLeftVariable) + "=1"});
    ASSERT_TRUE(threadLeft.started());

    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
    ASSERT_TRUE(threadLeft.waitReady());
    const std::string endedLine = statOf(ended);
    const std::string runningLine = statOf(running);
    const std::string threadLeftLine = statOf(threadLeft.pid());
    releaseWrite.reset();
    for (const pid_t child : {running, ended})
        ::waitpid(child, nullptr, 0);

    EXPECT_TRUE(OpenFiles::hasEnded(endedLine)) << endedLine;
    EXPECT_FALSE(OpenFiles::hasEnded(runningLine)) << runningLine;
    EXPECT_NE(threadLeftLine.find(") Z "), std::string::npos) << threadLeftLine;
    EXPECT_FALSE(OpenFiles::hasEnded(threadLeftLine)) << threadLeftLine;
}

TEST(OpenFiles, MissingProcessTableGivesNoSnapshot) {
    test::TempTree tree;
    EXPECT_FALSE(OpenFiles::read(tree.path("no-proc"), ::getuid()).has_value());
}

TEST(OpenFileSnapshot, ContainsAHeldPathAndEverythingAboveIt) {
    const std::string a = "/nonexistent-kelvarin/a";
    const OpenFileSnapshot snapshot({a + "/Project/file.txt"});
    struct Case {
        std::string query;
        bool contained;
    };
    const Case cases[] = {
        {a + "/Project/file.txt", true},
        {a + "/Project", true},
        {a + "/Project/", true},
        {a, true},
        {"/", true},
        {a + "/Pro", false},
        {a + "/Project2", false},
        {a + "/Project/file.txt/more", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(snapshot.contains(c.query), c.contained);
    }
    EXPECT_FALSE(OpenFileSnapshot().contains(a));
    EXPECT_FALSE(OpenFileSnapshot().contains("/"));
}

TEST(OpenFileSnapshot, StepsPastSiblingsThatSortBetweenAFolderAndItsInside) {
    const std::string a = "/nonexistent-kelvarin/a";
    const OpenFileSnapshot snapshot({a + "/b-c", a + "/b.old", a + "/b/x"});
    EXPECT_TRUE(snapshot.contains(a + "/b"));
    const OpenFileSnapshot siblingsOnly({a + "/b-c", a + "/b.old", a + "/c/x"});
    EXPECT_FALSE(siblingsOnly.contains(a + "/b"));
}

TEST(OpenFileSnapshot, KeepsCanonicalUniqueSortedPaths) {
    test::TempTree tree;
    const auto real = tree.text("real/file.txt", "x");
    tree.symlink("real", "alias");
    const OpenFileSnapshot snapshot({tree.path("alias/file.txt").string(), "/nonexistent-kelvarin/z",
                                     real.string(), "/nonexistent-kelvarin/y", "/nonexistent-kelvarin/z"});
    EXPECT_EQ(snapshot.paths, (std::vector<std::string>{"/nonexistent-kelvarin/y", "/nonexistent-kelvarin/z",
                                                        real.string()}));
    // A query through a link finds what the link leads to.
    EXPECT_TRUE(snapshot.contains(tree.path("alias").string()));
}

TEST(RecentOpenFiles, ServesASuccessfulReadUntilItIsTwoSecondsOld) {
    int reads = 0;
    bool fail = false;
    RecentOpenFiles cache(
        [&]() -> std::optional<OpenFileSnapshot> {
            ++reads;
            if (fail)
                return std::nullopt;
            return OpenFileSnapshot({"/nonexistent-kelvarin/read-" + std::to_string(reads)});
        },
        2.0);
    using std::chrono::milliseconds;
    const RecentOpenFiles::Clock::time_point t0{};

    const auto first = cache.current(t0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.current(t0 + milliseconds(1900)), first);
    EXPECT_EQ(reads, 1);

    const auto second = cache.current(t0 + milliseconds(2000));
    EXPECT_EQ(reads, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->contains("/nonexistent-kelvarin/read-2"));

    // A failed read is never served: the next call reads again at once.
    fail = true;
    EXPECT_EQ(cache.current(t0 + milliseconds(4000)), nullptr);
    EXPECT_EQ(reads, 3);
    fail = false;
    const auto recovered = cache.current(t0 + milliseconds(4001));
    EXPECT_EQ(reads, 4);
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(cache.current(t0 + milliseconds(4002)), recovered);
    EXPECT_EQ(reads, 4);
}

} // namespace kelvarin
