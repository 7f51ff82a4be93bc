/*
 * Tests the registry that holds the startup session, one other session and the selection. The
 * fixture feeds it a list of mounted volumes that a test edits; after an edit the monitor must be
 * refreshed before sessions notice. From there the tests follow opening and replacing sessions,
 * disconnecting and reconnecting by volume, remembering the selected disk, passing shared settings
 * on and finding a name to display.
 */
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::runUntil;
using test::settled;
using test::TempTree;

// Two disks stand in as folders of a temporary tree; the mount table is injected, so a disk is
// unmounted and mounted again by changing the listing (mount namespaces need privileges CI may lack).
struct Registry : ::testing::Test {
    // Declared before the disk paths, whose initialisers create folders in it.
    TempTree tree;
    std::string diskA = tree.folder("media/A").string();
    std::string diskB = tree.folder("media/B").string();
    // Read afresh by both the monitor and the coverage through the fixture, so one edit changes
    // what both of them see.
    std::vector<MountedVolume> mounted;
    std::unique_ptr<ScanSessions> sessions;

    void SetUp() override {
        test::testApplication();
        tree.file("media/A/file", 5000);
        const std::string root = canonicalPath("/");
        // The paths are made canonical because sessions compare canonical roots; a temporary
        // folder reached through a symbolic link would otherwise match no volume.
        mounted = {volume("R", "", "/"), volume("UA", "Alpha", canonicalPath(diskA)),
                   volume("UB", "Beta", canonicalPath(diskB))};
        auto monitor = std::make_unique<VolumeMonitor>([this] { return mounted; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [this] {
            std::vector<std::string> points;
            for (const auto& v : mounted)
                points.push_back(v.path);
            return points;
        };
        // The startup session's scan is replaced, so no test walks the machine's real root.
        std::shared_ptr<ScanSession> startup = test::makeSession("/", test::scanEmptyFolders);
        sessions = std::make_unique<ScanSessions>(
            startup, std::move(monitor), coverage,
            [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    }
    static MountedVolume volume(std::string id, std::string name, std::string path) {
        return MountedVolume{.id = std::move(id), .name = std::move(name), .path = std::move(path)};
    }
    std::string canonical(const std::string& path) { return canonicalPath(path); }
};

TEST_F(Registry, OpensTwoRootsAndKeepsTheSelectionOnALiveSession) {
    auto a = sessions->open(diskA);
    EXPECT_EQ(sessions->other(), a);
    EXPECT_EQ(a->rootPath(), canonical(diskA));
    runUntil([&] { return settled(*a); });
    EXPECT_EQ(a->phase(), ScanSession::Phase::done);
    // Opening the same connected root rescans the same session.
    EXPECT_EQ(sessions->open(diskA + "/"), a);
    runUntil([&] { return settled(*a); });
    EXPECT_EQ(a->scanCount(), 2);

    sessions->setSelected(a);
    std::vector<const ScanSession*> released;
    // The raw pointers serve only for comparison. The test's own shared pointer keeps the old
    // session alive, so its address cannot be taken by a new one.
    sessions->releaseHandlers.push_back([&](const auto& s) { released.push_back(s.get()); });
    auto b = sessions->open(diskB);
    runUntil([&] { return settled(*b); });
    EXPECT_EQ(sessions->other(), b);
    // A fresh session for A is selected, then the old one released.
    ASSERT_NE(sessions->selected(), a);
    EXPECT_EQ(sessions->selected()->rootPath(), a->rootPath());
    // The replacement has A's root but has not been scanned: keeping the selection alive does not
    // start any work.
    EXPECT_EQ(sessions->selected()->phase(), ScanSession::Phase::idle);
    EXPECT_EQ(released, std::vector<const ScanSession*>{a.get()});
    EXPECT_EQ(sessions->displayName(*b), "Beta");
}

TEST_F(Registry, AVolumeUnmountedAndMountedAgainDisconnectsAndReconnects) {
    auto a = sessions->open(diskA);
    runUntil([&] { return settled(*a); });
    // Taking the row out of the table stands for the unmount; the count makes sure that exactly
    // one volume went.
    const auto gone = std::erase_if(mounted, [&](const MountedVolume& v) { return v.id == "UA"; });
    ASSERT_EQ(gone, 1u);
    sessions->monitor().refresh();
    EXPECT_TRUE(a->isDisconnected());
    const auto since = a->disconnectedAt();
    EXPECT_TRUE(since);
    EXPECT_FALSE(sessions->startup()->isDisconnected());

    // Another disk at the same path does not reconnect it.
    mounted.push_back(volume("UX", "Other", canonical(diskA)));
    // The path matches but the id is "UX" and not "UA", so the session stays disconnected and
    // keeps its first time.
    sessions->monitor().refresh();
    EXPECT_TRUE(a->isDisconnected());
    EXPECT_EQ(a->disconnectedAt(), since);

    // With the same id back at the same path the session reconnects, and the time of disconnection
    // is cleared.
    mounted.back() = volume("UA", "Alpha", canonical(diskA));
    sessions->monitor().refresh();
    EXPECT_FALSE(a->isDisconnected());
    EXPECT_FALSE(a->disconnectedAt());
}

TEST_F(Registry, RemembersTheSelectedDiskAndForgetsItForTheStartupDisk) {
    test::DefaultsFile file;
    // Set up before the selection changes, so that the choice of disk B below is written to the
    // defaults.
    sessions->rememberSelectedDisk(*file.defaults);
    sessions->select(diskB, true);
    const auto remembered = RememberedDisk::read(*file.defaults);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(*remembered, (RememberedDisk{"UB", "Beta", canonical(diskB)}));
    // Choosing the startup disk removes the entry instead of storing "/", so nothing is left to
    // reopen at launch.
    sessions->select("/", false);
    EXPECT_FALSE(RememberedDisk::read(*file.defaults));

    // At launch the remembered disk's session is selected again, without scanning.
    sessions->openRememberedDisk(LaunchDisk::lastUsed, remembered);
    EXPECT_EQ(sessions->selected()->rootPath(), canonical(diskB));
    EXPECT_EQ(sessions->selected()->phase(), ScanSession::Phase::idle);
}

TEST_F(Registry, SharedSettingsReachEverySession) {
    struct Review final : ReviewLink {
        IgnoredFolders folders;
        int policies = 0;
        void forgetMovedPaths(const std::set<std::string>&) override {}
        void setIgnoredFolders(const IgnoredFolders& f) override { folders = f; }
        void applyProjectPolicy(const InactivityPolicy&, std::chrono::system_clock::time_point) override {
            ++policies;
        }
    } review;
    auto a = sessions->open(diskA);
    sessions->select(diskB, true);
    auto b = sessions->selected();
    // A session neither startup, other nor selected still takes the values.
    auto spare = sessions->makeSession(tree.folder("media/A/sub").string());
    const IgnoredFolders folders({"/ignored"});
    sessions->setIgnoredFolders(folders, &review);
    InactivityPolicy policy;
    policy.days = 7;
    sessions->setProjectPolicy(policy, &review);
    // The same policy a second time must not reach the review again: two calls, one count.
    sessions->setProjectPolicy(policy, &review);
    for (const auto& session : {sessions->startup(), a, b, spare}) {
        EXPECT_EQ(session->ignoredFolders(), folders) << session->rootPath();
        EXPECT_EQ(session->projectPolicy().days, 7) << session->rootPath();
    }
    EXPECT_EQ(review.folders, folders);
    EXPECT_EQ(review.policies, 1);
}

TEST_F(Registry, NamesEverySessionEvenWithoutALabel) {
    // The startup volume has an empty label in the table, so its path serves as the name.
    EXPECT_EQ(sessions->displayName(*sessions->startup()), "/");
    auto folder = sessions->makeSession(tree.folder("plain/Projects").string());
    // No volume is mounted at this folder, so the last part of its path is used.
    EXPECT_EQ(sessions->displayName(*folder), "Projects");
    auto gone = sessions->makeSession("/no/such/disk");
    // A session whose root does not exist is disconnected from the start, and its name can still
    // be taken from the path: "/no/such/disk" gives "disk".
    EXPECT_TRUE(gone->isDisconnected());
    EXPECT_EQ(sessions->displayName(*gone), "disk");
}

} // namespace
} // namespace kelvarin
