#include "Features/Resources/SettingsFile.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Features/Resources/LockRefusal.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Run once, right before the next flock of this program, when set.
std::function<void()> beforeNextLock;

} // namespace

std::atomic<int> kelvarin::test::lockRefusal{0};

// Stands in for the C library's wrapper in this test program, so a test can act in the moment
// between the opening of a lock file and its lock, or have every lock fail.
extern "C" int flock(int fd, int operation) noexcept {
    if (beforeNextLock)
        std::exchange(beforeNextLock, nullptr)();
    if (const int error = kelvarin::test::lockRefusal.load()) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace kelvarin {
namespace {

ino_t inodeAt(const std::filesystem::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

// Whether another writer could take the lock at the lock's name now.
bool lockIsFree(const std::filesystem::path& lock) {
    const UniqueFd fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// A lock file whose holder let go and removed it in the moment between this writer's opening and
// its lock locks nothing: another writer would make a new one at the name. The lock taken is on
// the file the name holds, so a second writer finds it held.
TEST(SettingsFileLock, ALockOnAFileThatLostItsNameIsTakenAgainOnTheNewOne) {
    test::TempTree tree;
    const std::filesystem::path lock = tree.path("defaults.json.lock");
    tree.text("defaults.json.lock", "");
    beforeNextLock = [&] { ASSERT_EQ(::unlink(lock.c_str()), 0); };
    const SettingsFile file(tree.path("defaults.json"));
    beforeNextLock = nullptr;
    ASSERT_TRUE(file.isLocked());
    EXPECT_NE(inodeAt(lock), 0u);
    EXPECT_FALSE(lockIsFree(lock));
}

// The lock's name is removed as the writer lets go only while it still holds the writer's own lock
// file: one another writer made there meanwhile, and holds, stays.
TEST(SettingsFileLock, TheLockIsRemovedOnlyWhileItIsStillOurs) {
    test::TempTree tree;
    const std::filesystem::path lock = tree.path("defaults.json.lock");
    UniqueFd other;
    {
        const SettingsFile file(tree.path("defaults.json"));
        ASSERT_TRUE(file.isLocked());
        ASSERT_EQ(::unlink(lock.c_str()), 0);
        other = UniqueFd(::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(other);
        ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    }
    struct stat held {};
    ASSERT_EQ(::fstat(other.get(), &held), 0);
    EXPECT_EQ(inodeAt(lock), held.st_ino);

    // Its own lock file goes with it.
    other = UniqueFd();
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    { const SettingsFile file(tree.path("defaults.json")); }
    EXPECT_EQ(inodeAt(lock), 0u);
}

// Where the folder refuses locks, the writer goes on without one and takes away the lock file it
// made for it, so no empty lock stays beside the settings; a lock file it did not make stays as it
// is: one found there, one another writer put at the name or wrote to in the moment between the
// making and the refused lock.
TEST(SettingsFileLock, OnAFolderThatRefusesLocksOnlyTheLockFileTheWriterMadeGoes) {
    struct Case {
        const char* name;
        const char* before = nullptr; // the lock file found at the start; none: nothing
        std::function<void(const std::filesystem::path&)> meanwhile; // right before the lock
        const char* after = nullptr;                                 // the lock file left; none: nothing
    };
    const Case cases[] = {
        {.name = "none there"},
        {.name = "an empty one there", .before = "", .after = ""},
        {.name = "one with contents there", .before = "4242\n", .after = "4242\n"},
        {.name = "another writer's put at the name meanwhile",
         .meanwhile =
             [](const std::filesystem::path& lock) {
                 ASSERT_EQ(::unlink(lock.c_str()), 0);
                 const UniqueFd other(::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                 ASSERT_TRUE(other);
             },
         .after = ""},
        {.name = "the one made, written to meanwhile",
         .meanwhile =
             [](const std::filesystem::path& lock) {
                 const UniqueFd other(::open(lock.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
                 ASSERT_TRUE(other);
                 ASSERT_EQ(::write(other.get(), "7", 1), 1);
             },
         .after = "7"},
    };
    test::lockRefusal = ENOLCK;
    const struct LocksBack {
        ~LocksBack() { test::lockRefusal = 0; }
    } locksBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const std::filesystem::path lock = tree.path("defaults.json.lock");
        if (c.before)
            tree.text("defaults.json.lock", c.before);
        const ino_t found = inodeAt(lock);
        if (c.meanwhile)
            beforeNextLock = [&] { c.meanwhile(lock); };
        ino_t put = 0;
        {
            const SettingsFile file(tree.path("defaults.json"));
            beforeNextLock = nullptr;
            put = inodeAt(lock);
            EXPECT_TRUE(file.isOpen());
            EXPECT_FALSE(file.isLocked());
            // It still writes, without the lock.
            EXPECT_TRUE(file.replace("{}").has_value());
        }
        if (!c.after) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
            continue;
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock)));
        EXPECT_EQ(inodeAt(lock), c.before ? found : put);
        std::ifstream in(lock);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
    }
}

// The new files of writes cut short (a kill, or an end that did not wait) go at the next write,
// and only they: nothing else of that name, nothing that is not a regular file, and nothing at all
// while another writer holds the lock and may be writing one.
TEST(SettingsFile, OnlyTheLeftoversOfWritesCutShortGo) {
    struct Entry {
        const char* name;
        std::function<void(test::TempTree&, const std::string&)> make;
        bool goes;
    };
    const Entry entries[] = {
        {"defaults.json.new-0123abcd", [](test::TempTree& t, const std::string& n) { t.text(n, "{"); }, true},
        {"defaults.json.new-ABCDEF89", [](test::TempTree& t, const std::string& n) { t.text(n, ""); }, true},
        {"defaults.json.new-0123abc", [](test::TempTree& t, const std::string& n) { t.text(n, "{"); }, false},
        {"defaults.json.new-0123abcdx", [](test::TempTree& t, const std::string& n) { t.text(n, "{"); },
         false},
        {"defaults.json.new-notahexx", [](test::TempTree& t, const std::string& n) { t.text(n, "{"); },
         false},
        {"other.json.new-0123abcd", [](test::TempTree& t, const std::string& n) { t.text(n, "{"); }, false},
        {"defaults.json.new-11112222", [](test::TempTree& t, const std::string& n) { t.folder(n); }, false},
        {"defaults.json.new-33334444",
         [](test::TempTree& t, const std::string& n) { t.symlink(t.path("kept").string(), n); }, false},
        {"defaults.json.new-55556666", [](test::TempTree& t, const std::string& n) { t.fifo(n); }, false},
    };
    for (const bool lockHeldElsewhere : {false, true}) {
        SCOPED_TRACE(lockHeldElsewhere ? "the lock held by another writer" : "the lock free");
        test::TempTree tree;
        tree.text("kept", "the user's");
        for (const Entry& entry : entries)
            entry.make(tree, entry.name);
        UniqueFd other;
        if (lockHeldElsewhere) {
            other =
                UniqueFd(::open(tree.path("defaults.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
        }
        {
            const SettingsFile file(tree.path("defaults.json"));
            file.removeLeftovers();
        }
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(tree.path(entry.name))),
                      !(entry.goes && !lockHeldElsewhere));
        }
        EXPECT_TRUE(std::filesystem::exists(tree.path("kept")));
    }
}

// An unreadable file kept aside before a write keeps its own name too until the new file takes
// it, so the name never holds nothing; the new file is the one `replace` tells.
TEST(SettingsFile, AFileKeptAsideByLinkKeepsItsNameUntilTheNewOneTakesIt) {
    test::TempTree tree;
    tree.text("defaults.json", "{ not json");
    const ino_t unreadable = inodeAt(tree.path("defaults.json"));
    const SettingsFile file(tree.path("defaults.json"));
    const SettingsFile::Contents now = file.read(1024);
    ASSERT_EQ(now.kind, SettingsFile::Contents::Kind::read);

    const auto aside = file.linkAside(now.stamp);
    ASSERT_TRUE(aside.has_value()) << aside.error();
    EXPECT_TRUE(aside->starts_with("defaults.json.unreadable-")) << *aside;
    EXPECT_EQ(inodeAt(tree.path("defaults.json")), unreadable);
    EXPECT_EQ(inodeAt(tree.path(*aside)), unreadable);

    const auto replaced = file.replace(R"({"a": 1})");
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    EXPECT_EQ(replaced->inode, inodeAt(tree.path("defaults.json")));
    EXPECT_EQ(inodeAt(tree.path(*aside)), unreadable);

    // A file that is no longer the one found is not kept aside.
    const auto again = file.linkAside(now.stamp);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), EBUSY);
}

} // namespace
} // namespace kelvarin
