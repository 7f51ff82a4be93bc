#include "tests/Support/PassThroughFuse.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/WaitLimit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// How many descriptors of this process's table lead to the FUSE device.
int fuseDevicesHeld() {
    int held = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == "/dev/fuse")
            ++held;
    }
    return held;
}

// Reads one int from `fd` within the wait limit; false when none came.
bool readWithin(int fd, int& value) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, test::waitLimitMs) != 1)
        return false;
    return ::read(fd, &value, sizeof value) == sizeof value;
}

void skipWithoutFuse(int status) {
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
}

// Neither the test's own threads nor a child it forks while the disk is served hold the FUSE
// device: a child that did would keep the connection, and whatever waits on it, once the server is
// gone.
TEST(PassThroughFuse, NoChildForkedBesideTheDiskHoldsItsDevice) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    tree.text("backing/a", "a");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        if (!fs::exists(mount / "a"))
            return 2;
        const int inChild = test::runInChild([] { return 0; }, [] { return fuseDevicesHeld(); });
        return fuseDevicesHeld() * 10 + inChild;
    });
    skipWithoutFuse(status);
    EXPECT_EQ(status, 0) << "devices held by the test's threads times ten, plus those held by its child";
}

// A child still using the disk when the test that serves it ends, whether the test returns, throws
// or is killed as a time limit kills it, hears at once that the disk is gone instead of waiting on
// it for good.
TEST(PassThroughFuse, AChildStillUsingTheDiskHearsItIsGoneHoweverTheTestEnds) {
    enum class Ending { returns, throws, killed };
    struct Case {
        const char* what;
        Ending ending;
        int status;
    };
    const Case cases[] = {
        {.what = "the test returns", .ending = Ending::returns, .status = 0},
        {.what = "the test throws", .ending = Ending::throws, .status = 124},
        {.what = "the test is killed", .ending = Ending::killed, .status = 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const fs::path backing = tree.folder("backing");
        const fs::path mount = tree.folder("mount");
        tree.text("backing/a", "a");
        int answers[2];
        int go[2];
        ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const UniqueFd answer(answers[0]);
        UniqueFd tell(answers[1]);
        UniqueFd hold(go[0]);
        const UniqueFd start(go[1]);
        const int status = test::runWithOwnMounts([&] {
            const test::PassThroughFuse disk(backing, mount);
            if (!disk.mounted())
                return test::cannotMount;
            // The child keeps a file of the disk open, and looks at it afresh once told to.
            int opened[2];
            if (::pipe2(opened, O_CLOEXEC) != 0)
                return 3;
            const UniqueFd heard(opened[0]);
            const UniqueFd say(opened[1]);
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(start.get());
                // A path descriptor: its close sends the disk nothing, so even a child left waiting on
                // a disk that never answers can be killed.
                const int fd = ::open((mount / "a").c_str(), O_PATH | O_CLOEXEC);
                const pid_t self = ::getpid();
                int outcome = fd >= 0 ? 0 : -1;
                [[maybe_unused]] auto said = ::write(tell.get(), &self, sizeof self);
                said = ::write(tell.get(), &outcome, sizeof outcome);
                said = ::write(say.get(), &outcome, sizeof outcome);
                int told = 0;
                if (fd < 0 || !readWithin(hold.get(), told))
                    ::_exit(1);
                struct statx facts {};
                outcome = ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &facts) == 0
                              ? 0
                              : errno;
                said = ::write(tell.get(), &outcome, sizeof outcome);
                ::_exit(0);
            }
            int childOpened = -1;
            if (child < 0 || !readWithin(heard.get(), childOpened))
                return 3;
            switch (c.ending) {
            case Ending::returns:
                return 0;
            case Ending::throws:
                throw std::runtime_error("a failed step");
            case Ending::killed:
                ::raise(SIGKILL);
            }
            return 4;
        });
        tell.reset();
        hold.reset();
        skipWithoutFuse(status);
        EXPECT_EQ(status, c.status);
        int child = 0;
        int opened = -1;
        ASSERT_TRUE(readWithin(answer.get(), child) && readWithin(answer.get(), opened))
            << "the child never told it had started";
        ASSERT_EQ(opened, 0) << "the child could not open the disk's file";
        const int now = 1;
        ASSERT_EQ(::write(start.get(), &now, sizeof now), static_cast<ssize_t>(sizeof now));
        int outcome = -1;
        if (!readWithin(answer.get(), outcome)) {
            ADD_FAILURE() << "the child still waited on the disk after " << test::waitLimit.count()
                          << " ms:" << test::describeThreads(child);
            ::kill(child, SIGKILL);
            continue;
        }
        EXPECT_TRUE(outcome == ENOTCONN || outcome == ECONNABORTED)
            << "the child's look at the disk ended with "
            << (outcome == 0 ? "success" : std::strerror(outcome));
    }
}

} // namespace
} // namespace kelvarin
