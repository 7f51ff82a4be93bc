#include "tests/Support/TempTree.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// What a folder holds, as lstat sees each entry: its mode (kind included) and owner, by relative path.
using Contents = std::map<std::string, std::tuple<mode_t, uid_t>>;

Contents contentsOf(const fs::path& folder) {
    Contents contents;
    const auto add = [&](const fs::path& path) {
        struct stat facts {};
        if (::lstat(path.c_str(), &facts) == 0)
            contents[fs::relative(path, folder.parent_path()).string()] = {facts.st_mode, facts.st_uid};
    };
    add(folder);
    std::error_code error;
    if (fs::is_symlink(folder, error))
        return contents;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        add(it->path());
    return contents;
}

// Where the cases' trees go: a disk in memory where there is one, as thousands of folders made and
// removed there cost no disk's work.
fs::path workFolder() {
    std::error_code error;
    return fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                  : test::temporaryFolder();
}

// A folder beside the shared one that nothing may change: a file, and a folder closed to all but its
// owner's reading, as a chmod over it would open it.
fs::path makeOutside(test::TempTree& work) {
    const fs::path outside = work.folder("outside");
    work.text("outside/notes.txt", "kept");
    work.text("outside/closed/inside.txt", "kept");
    ::chmod(work.path("outside/closed").c_str(), 0500);
    return outside;
}

// The two ways a test's tree goes: the watcher, once the program has ended, and the tree itself at its
// end. Each is given a name in `shared`; `takeOver` puts what it finds there first.
struct Removal {
    const char* name;
    std::function<void(const fs::path& shared, const std::function<void(const fs::path&)>& takeOver)> run;
};

const Removal removals[] = {
    {.name = "by the watcher",
     .run =
         [](const fs::path& shared, const std::function<void(const fs::path&)>& takeOver) {
             const fs::path at = shared / "kelvarin-test-watched";
             takeOver(at);
             test::removeByAWatcherOfItsOwn({at});
         }},
    {.name = "by the tree at its end",
     .run =
         [](const fs::path& shared, const std::function<void(const fs::path&)>& takeOver) {
             test::TempTree tree(shared);
             // The test removed its own tree before its end; another took the name meanwhile.
             ASSERT_EQ(::rmdir(tree.root().c_str()), 0);
             takeOver(tree.root());
         }},
};

// A tree of the tester's own goes whole, folders closed to their owner included, and nothing a
// link in it names goes with it.
TEST(TempTreeRemoval, TakesAwayAWholeTreeOfItsOwnAndNothingALinkInItNames) {
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.name);
        test::TempTree work(workFolder());
        const fs::path outside = makeOutside(work);
        const Contents before = contentsOf(outside);
        const fs::path shared = work.folder("shared");
        fs::path taken;
        removal.run(shared, [&](const fs::path& at) {
            taken = at;
            fs::create_directories(at / "closed/deeper");
            std::ofstream(at / "closed/deeper/file.txt") << "gone";
            fs::create_directory_symlink(outside, at / "to-outside");
            fs::create_symlink(outside / "notes.txt", at / "closed/to-notes");
            ::chmod((at / "closed/deeper").c_str(), 0000);
            ::chmod((at / "closed").c_str(), 0500);
            // Deeper than a path can name, and than one descriptor per level would allow.
            int folder = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int level = 0; level < 1500 && folder >= 0; ++level) {
                const int below = ::mkdirat(folder, "d", 0755) == 0
                                      ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                      : -1;
                ::close(folder);
                folder = below;
            }
            ASSERT_GE(folder, 0);
            ::close(folder);
        });
        struct stat facts {};
        EXPECT_NE(::lstat(taken.c_str(), &facts), 0) << taken << " is still there";
        EXPECT_EQ(contentsOf(outside), before);
    }
}

// Once a test's tree is gone, another user may put a folder or a link at its name in a shared
// folder: neither is opened up, entered or removed.
struct TakeOver {
    const char* what;
    bool byAnotherUser;
};

void expectLeftAlone(const TakeOver& takeOver) {
    for (const Removal& removal : removals) {
        SCOPED_TRACE(std::string(takeOver.what) + ", " + removal.name);
        test::TempTree work(workFolder());
        const fs::path outside = makeOutside(work);
        const Contents outsideBefore = contentsOf(outside);
        // Shared as /tmp is: every user may add a name, only its owner may take one away.
        const fs::path shared = work.folder("shared", 01777);
        Contents takenBefore;
        fs::path taken;
        removal.run(shared, [&](const fs::path& at) {
            taken = at;
            if (!takeOver.byAnotherUser) {
                fs::create_directory_symlink(outside, at);
            } else {
                ASSERT_EQ(test::runAsUnprivileged([&] {
                              std::error_code error;
                              fs::create_directories(at / "closed", error);
                              std::ofstream(at / "theirs.txt") << "theirs";
                              std::ofstream(at / "closed/inside.txt") << "theirs";
                              return !error && ::chmod((at / "closed").c_str(), 0500) == 0 ? 0 : 1;
                          }),
                          0);
            }
            takenBefore = contentsOf(at);
        });
        EXPECT_EQ(contentsOf(taken), takenBefore);
        EXPECT_EQ(contentsOf(outside), outsideBefore);
    }
}

TEST(TempTreeRemoval, LeavesALinkPutAtItsNameAndWhatTheLinkNames) {
    expectLeftAlone({.what = "a link to a folder outside", .byAnotherUser = false});
}

TEST(TempTreeRemoval, LeavesAFolderAnotherUserPutAtItsName) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    expectLeftAlone({.what = "a folder of another user", .byAnotherUser = true});
}

// A child that does not end fails the test at the line that waited for it once the limit has passed,
// and is ended; one that ends gives its status and no failure.
TEST(TempTreeChildren, AChildThatDoesNotEndFailsTheTestWhereItWasWaitedFor) {
    struct Case {
        const char* what;
        bool ends;
        int status;
    };
    const Case cases[] = {
        {.what = "a child that never ends", .ends = false, .status = 128 + SIGALRM},
        {.what = "a child that ends", .ends = true, .status = 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const UniqueFd told(ends[0]);
        UniqueFd tell(ends[1]);
        ::testing::TestPartResultArray failures;
        int status = 0;
        int line = 0;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            const auto body = [&] {
                const pid_t self = ::getpid();
                if (::write(tell.get(), &self, sizeof self) != sizeof self)
                    return 1;
                while (!c.ends)
                    ::pause();
                return 7;
            };
            const auto limit = c.ends ? test::waitLimit : std::chrono::milliseconds(200);
            line = __LINE__ + 1;
            status = test::runInChild([] { return 0; }, body, limit);
        }
        tell.reset();
        pid_t child = 0;
        ASSERT_EQ(::read(told.get(), &child, sizeof child), static_cast<ssize_t>(sizeof child));
        EXPECT_EQ(status, c.status);
        EXPECT_NE(::kill(child, 0), 0) << "the child is still there";
        ASSERT_EQ(failures.size(), c.ends ? 0 : 1);
        if (!c.ends) {
            EXPECT_STREQ(failures.GetTestPartResult(0).file_name(), __FILE__);
            EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
        }
    }
}

} // namespace
} // namespace kelvarin
