#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using Phase = ScanSession::Phase;
using test::runUntil;
using test::settled;

constexpr char deadMountChildVariable[] = "KELVARIN_DEAD_MOUNT_CHILD";

// Waits on the mount's server, which never answers, like a call on a stale network mount.
void waitOnTheServer(const std::string& dead) {
    struct stat facts {};
    ::stat((dead + "/anything").c_str(), &facts);
}

// The child side: a home holding a FUSE mount that never answers (in a mount namespace of this
// process's own), scanned with the program's own engine; then work stuck on that mount, which the
// session and the program's exit must not wait for.
TEST(DeadMount, ChildScansAndQuitsBesideAMountThatNeverAnswers) {
    const char* parent = std::getenv(deadMountChildVariable);
    if (!parent)
        GTEST_SKIP() << "runs only as the child of AScanAndTheProgramsEndDoNotWaitOnIt";
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    test::TempTree tree{std::filesystem::path(parent)};
    tree.file("docs/a", 5000);
    tree.folder("remote");
    const std::string root = std::filesystem::canonical(tree.root()).string();
    const std::string dead = root + "/remote";
    // First, before any thread: the mount is seen by the threads this one starts.
    test::DeadFuseMount mount(dead);
    if (!mount.mounted()) {
        std::fprintf(stderr, "%s\n", mount.failure().c_str());
        std::exit(test::cannotMount);
    }
    test::testApplication();
    const test::Watchdog guard("a scan beside a mount that never answers", std::chrono::seconds(60));

    // The watches are armed and the disk scanned without entering the mount.
    auto session = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
        deps.quick = QuickRescan::make(root);
        deps.armingHeadStart = std::chrono::minutes(1);
    });
    ASSERT_TRUE(session->quick()) << "the temporary folder lies on the root file system";
    session->scan();
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->result()->mountPoints, std::vector<std::string>{dead});
    EXPECT_EQ(session->countedFiles(), 1);
    EXPECT_TRUE(session->quick()->canReplay()) << "the arming ended before the scan began";
    session.reset();

    // Work stuck on the mount: Stop returns, the session goes, and the program ends with it stuck.
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto stuck = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
        deps.scan = [dead, entered](const ScanConfiguration& c, const auto&, std::stop_token) {
            ++*entered;
            waitOnTheServer(dead);
            return test::emptyFolderScan(c.rootPath);
        };
        deps.quick = std::make_unique<QuickRescan>(
            [dead, entered](std::stop_token) -> std::shared_ptr<RescanHistory> {
                ++*entered;
                waitOnTheServer(dead);
                return nullptr;
            },
            [](const ScanResult&, const ChangeSet&, std::stop_token) {
                return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
            });
    });
    stuck->scan();
    runUntil([&] { return *entered == 2; });
    stuck->stop();
    EXPECT_EQ(stuck->phase(), Phase::scanning);
    stuck.reset();
    // The program ends while both still wait on the server: nothing of its exit waits for them.
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// A mount whose server never answers (a stale network mount in the home) neither holds a scan nor
// keeps the program from ending, in a child that mounts it, so nothing outside ever sees it.
TEST(DeadMount, AScanAndTheProgramsEndDoNotWaitOnIt) {
    test::TempTree folder;
    test::ChildTest child(
        "DeadMount.ChildScansAndQuitsBesideAMountThatNeverAnswers",
        {std::string(deadMountChildVariable) + "=" + folder.root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    // Signal 0 only waits: the limit is a guard against a child that hangs, which is then killed.
    const auto status = child.signalAndWait(0, std::chrono::seconds(100));
    ASSERT_TRUE(status) << "the child did not end";
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == test::cannotMount)
        GTEST_SKIP() << "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
} // namespace kelvarin
