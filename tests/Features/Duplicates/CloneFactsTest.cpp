/*
 * Reads clone facts from files on a real XFS image and checks how a duplicate group turns them
 * into freed bytes and clone peers. The test builds the image in a temporary tree and forks; the
 * child mounts it in its own mount namespace, makes the files and checks them. The child can
 * report only through its exit status, since a gtest failure recorded in a forked process stays in
 * that process. The parent turns the status into a skip, a pass or a failure that shows the bits.
 */
#include "Features/Duplicates/DuplicateReader.h"
#include "Features/Duplicates/DuplicateReport.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

extern char** environ;

namespace kelvarin {
namespace {

// Cannot be mistaken for a set of failed checks: the bits 1, 2, 4, 8 and 16 add up to 31 at most.
constexpr int cannotMount = 77;

// Searches fixed folders instead of PATH, because an ordinary user's PATH may lack the sbin
// folders where mkfs and mount tools live. The first executable match wins.
std::optional<std::string> findProgram(std::string_view name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + std::string(name);
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::nullopt;
}

// The first argument must be a full path, since posix_spawn does not search PATH. Returns the exit
// status, or -1 if the program could not be started or was ended by a signal.
int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow the strings in `arguments`, which outlive the spawn and the wait.
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// FICLONE makes the target share the source's blocks instead of copying them, and fails on a file
// system without that ability.
bool cloneFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool cloned = source >= 0 && target >= 0 && ::ioctl(target, FICLONE, source) == 0;
    ::close(source);
    ::close(target);
    return cloned;
}

// The allocated size is fixed to that of the 2,097,152-byte test files; link count and clone facts
// come from the disk.
DuplicateMember memberOf(const std::filesystem::path& path) {
    const auto facts = DuplicateReader::readFacts(path.string());
    return DuplicateMember{.path = path.string(),
                           .allocated = 2'097'152,
                           .isHardLinked = facts.linkCount > 1,
                           .clone = facts.clone};
}

// Clones need a file system that makes them: an XFS image with reflinks, mounted in a private
// mount namespace of a child so nothing outlives the test.
TEST(CloneFacts, ReflinkedCopiesOnXfsFreeNothingAndClonesOfEachOtherArePeers) {
    const auto mkfs = findProgram("mkfs.xfs");
    const auto mount = findProgram("mount");
    const auto umount = findProgram("umount");
    if (!mkfs || !mount || !umount)
        GTEST_SKIP() << "mkfs.xfs (xfsprogs) is not installed";
    test::TempTree tree;
    const auto image = tree.path("xfs.img");
    {
        // ftruncate makes the image 314,572,800 bytes long without writing them, so it takes up
        // little more than what mkfs and the test put in it.
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::ftruncate(fd, 300 * 1'048'576), 0);
        ::close(fd);
    }
    ASSERT_EQ(runProgram({*mkfs, "-q", "-m", "reflink=1", image.string()}), 0);
    const auto mountPoint = tree.folder("mnt");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit; returning would let a second process run on through
    // the rest of the test program.
    if (child == 0) {
        // The order matters: the namespace is split off first, then its mounts are made private,
        // and only then is the image mounted. On a system with shared mounts, the new mount would
        // otherwise spread back to the parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            runProgram({*mount, "-o", "loop", image.string(), mountPoint.string()}) != 0)
            ::_exit(cannotMount);
        int failures = 0;
        const auto a = mountPoint / "a";
        // The sync after each write makes XFS allocate the blocks, which it puts off, before clone
        // facts are read.
        test::writeBytes(a, test::patternedBytes(2'097'152, 1));
        ::sync();
        // 1: a reflinked copy of the keeper frees 0 and is no peer of it.
        if (!cloneFile(a, mountPoint / "b") || !cloneFile(a, mountPoint / "c"))
            failures |= 1;
        const DuplicateGroup withKeeper{.id = "x",
                                        .size = 2'097'152,
                                        .members = {memberOf(a), memberOf(mountPoint / "b")},
                                        .keeper = a.string()};
        if (withKeeper.freedBytes() != 0 || !withKeeper.clonePeers().empty())
            failures |= 2;
        // 2: two reflinked extras beside a separate kept copy are peers of each other.
        const auto d = mountPoint / "d";
        // The same bytes written anew: equal content to `a`, but in blocks of its own.
        test::writeBytes(d, test::patternedBytes(2'097'152, 1));
        ::sync();
        // b and c still share their blocks with `a`, which is not in this group, so removing both
        // is expected to free 0 bytes.
        const DuplicateGroup peers{
            .id = "x",
            .size = 2'097'152,
            .members = {memberOf(mountPoint / "b"), memberOf(mountPoint / "c"), memberOf(d)},
            .keeper = d.string()};
        if (peers.clonePeers() !=
                std::set<std::string>{(mountPoint / "b").string(), (mountPoint / "c").string()} ||
            peers.freedBytes() != 0 || !peers.mayFreeLess())
            failures |= 4;
        // 3: a file of holes alone has no private size.
        const auto holes = mountPoint / "holes";
        {
            const int fd = ::open(holes.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (::ftruncate(fd, 5'000'000) != 0)
                failures |= 8;
            ::close(fd);
        }
        const auto facts = DuplicateReader::readFacts(holes.string());
        if (!facts.clone || facts.clone->privateSize.has_value())
            failures |= 16;
        runProgram({*umount, mountPoint.string()});
        ::_exit(failures);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Tested before the checks below, so that a machine without mount rights skips instead of
    // failing.
    if (WEXITSTATUS(status) == cannotMount)
        GTEST_SKIP() << "this system does not let the test mount a loop device";
    // A status of 20, for example, is 4 + 16: the peers check and the holes' facts both failed.
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "failed checks, as bits: 1 clone, 2 keeper's clone, 4 peers, 8 holes, 16 "
           "holes' facts";
}

} // namespace
} // namespace kelvarin
