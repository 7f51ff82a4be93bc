/*
 * Follows a change made on disk from its description to its effect on the sessions and on the
 * review. The first test covers the builders that turn cleanups, restores and trash deletions into
 * folders and path sets. The others run a follower over real sessions, where the startup session's
 * update is scripted by each test, and then look at which paths the review was told to forget.
 */
#include "Features/ScanSessions/DiskChangeFollower.h"
#include "StorageEngine/Scanner.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::runUntil;
using test::settled;
using Paths = std::vector<std::string>;

TEST(DiskChange, BuildsFoldersAndPathsFromWhatWasDone) {
    // An item moved to the trash changes two folders, its parent and the trash folder; one without
    // a trash path changes only its parent; one cleaned by a tool stands for itself.
    const auto cleanup = DiskChange::afterCleanup({
        {.path = "/d/a", .cleanedByTool = false, .trashPath = "/t/files/a"},
        {.path = "/d/b", .cleanedByTool = false, .trashPath = std::nullopt},
        {.path = "/tool/cache", .cleanedByTool = true, .trashPath = std::nullopt},
    });
    // The path list keeps item order and repeats "/d", once for each item, while the folder set
    // merges them: four paths, three folders.
    EXPECT_EQ(cleanup.paths, (Paths{"/d", "/t/files", "/d", "/tool/cache"}));
    EXPECT_EQ(cleanup.folders.size(), 3u);
    // The tool's path is taken deep, as the contents below it changed; "/d" only lost direct
    // entries, so a shallow look is enough.
    EXPECT_EQ(cleanup.folders.entries().at("/tool/cache"), ChangeSet::Depth::deep);
    EXPECT_EQ(cleanup.folders.entries().at("/d"), ChangeSet::Depth::shallow);
    EXPECT_EQ(cleanup.settled, (std::set<std::string>{"/d/a", "/d/b", "/tool/cache"}));
    EXPECT_TRUE(cleanup.restored.empty());

    const auto restore = DiskChange::afterRestore({{.trashPath = std::nullopt, .path = "/d/a"}});
    EXPECT_EQ(restore.paths, Paths{"/d"});
    EXPECT_EQ(restore.restored, std::set<std::string>{"/d/a"});
    // An entry without a trash path is skipped: two go in, one folder comes out.
    const auto deletion = DiskChange::afterTrashDeletion({std::nullopt, "/t/files/x"});
    EXPECT_EQ(deletion.paths, Paths{"/t/files"});
    EXPECT_TRUE(DiskChange::afterCleanup({}).paths.empty());
    // The root is its own parent, and a top-level path gives "/" rather than an empty string.
    EXPECT_EQ(parentFolder("/"), "/");
    EXPECT_EQ(parentFolder("/a"), "/");
}

// Keeps each call's paths as a set of their own, so a test can tell one call with two paths from
// two calls.
struct Review final : ReviewLink {
    std::vector<std::set<std::string>> forgotten;
    void forgetMovedPaths(const std::set<std::string>& paths) override { forgotten.push_back(paths); }
    void setIgnoredFolders(const IgnoredFolders&) override {}
    void applyProjectPolicy(const InactivityPolicy&, std::chrono::system_clock::time_point) override {}
};

struct Follower : ::testing::Test {
    test::TempTree tree;
    Review review;
    std::unique_ptr<ScanSessions> sessions;
    // Empty until a test assigns it, which must happen before follow() makes the startup session
    // update.
    ScanSession::UpdateFunction startupUpdate;

    void SetUp() override {
        test::testApplication();
        tree.file("disk/gone", 4000);
        tree.file("home/moved", 4000);
        // The startup session stands for "/" with a scripted update; it never scans the machine.
        std::shared_ptr<ScanSession> startup =
            test::makeSession("/", [this](ScanSession::Dependencies& deps) {
                const std::string home = tree.path("home").string();
                deps.scan = [home](const ScanConfiguration&, const auto& progress, std::stop_token stop) {
                    return Scanner().scan(ScanConfiguration(home, 1'000'000, 1), progress, stop);
                };
                // Reads startupUpdate through the fixture at each call, so a script assigned after
                // SetUp still takes effect; a copy made here would stay empty.
                deps.update = [this](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
                    return startupUpdate(base, changes, stop);
                };
            });
        auto monitor = std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false);
        sessions = std::make_unique<ScanSessions>(
            startup, std::move(monitor), ScopeCoverage{},
            [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
        // A session without a result refuses updates, so the first scan has to settle before a
        // test applies a change.
        startup->scan();
        runUntil([&] { return settled(*startup); });
    }
    void follow(const DiskChange& change) {
        DiskChangeFollower follower(*sessions, review);
        bool finished = false;
        follower.apply(change, [&] { finished = true; });
        // The follower and the flag are locals that the callback relies on, so the function must
        // not return before the callback has run.
        runUntil([&] { return finished; });
    }
};

TEST_F(Follower, ReleasesMovedPathsOnlyWhereTheShowingSessionApplied) {
    const std::string disk = tree.path("disk").string();
    auto other = sessions->open(disk);
    runUntil([&] { return settled(*other); });
    ::unlink(tree.path("disk/gone").c_str());
    // The startup session applies; the other one refuses (a full scan would be needed).
    startupUpdate = [](const ScanResult& base, const ChangeSet&, std::stop_token) {
        // Handing the base back unchanged is enough: the follower's decision rests on the update
        // having been applied, not on what it found.
        return ScanUpdateOutcome::updated(ScanUpdate{base, {}, {}, false});
    };
    const std::string gone = tree.path("disk/gone").string();
    const std::string moved = tree.path("home/moved").string();
    const auto change = DiskChange::afterCleanup({{.path = gone}, {.path = moved}});
    // The disk's session cannot update (its disk went away), so its tree still shows the item.
    other->markDisconnected();
    follow(change);
    ASSERT_EQ(review.forgotten.size(), 1u);
    // The startup session's update says nothing of the other disk's tree.
    EXPECT_EQ(review.forgotten[0], std::set<std::string>{moved});
}

TEST_F(Follower, ForgetsPutBackPathsAtOnceAndNothingWhenNoUpdateApplied) {
    startupUpdate = [](const ScanResult&, const ChangeSet&, std::stop_token) {
        return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
    };
    const std::string path = tree.path("home/back").string();
    follow(DiskChange::afterRestore({{.trashPath = std::nullopt, .path = path}}));
    // The path is released although the update was refused: a restored item is back in its place,
    // so its release does not wait for a newer tree.
    EXPECT_EQ(review.forgotten, (std::vector<std::set<std::string>>{{path}}));
    review.forgotten.clear();
    // The same refusal now meets a cleanup. The tree on show still lists the moved item, so its
    // path must not be forgotten.
    follow(DiskChange::afterCleanup({{.path = tree.path("home/moved").string()}}));
    EXPECT_TRUE(review.forgotten.empty());
}

} // namespace
} // namespace kelvarin
