/*
 * Checks how a scope turns scan paths into paths on the watched device and back, which folders it
 * covers, and when it can be made at all. The first tests use fixed mappings and need no disk. The
 * later ones read the machine's own top folders on Linux, and skip what its mounts or privileges
 * do not allow. The last one lists those folders in a child process with an unresponsive mount in
 * place.
 */
#include "StorageEngine/WatchScope.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kelvarin {

namespace {
WatchScope scopeAt(std::string root, std::vector<WatchScope::Firmlink> links = {{"/Users", "Users"}},
                   std::vector<std::string> excluded = {}) {
    return WatchScope{std::move(root), 1, std::move(links), std::move(excluded)};
}
} // namespace

// Device paths have no leading slash, though scanPath accepts one, and / itself becomes the empty
// path. A path outside the root or without a mapping gives nothing.
TEST(WatchScope, TranslatesPathsBothWays) {
    const auto root = scopeAt("/");
    EXPECT_EQ(root.devicePath("/"), "");
    EXPECT_EQ(scopeAt("/Users/a").devicePath("/"), std::nullopt);
    EXPECT_EQ(root.devicePath("/Users"), "Users");
    EXPECT_EQ(root.devicePath("/Users/a/b"), "Users/a/b");
    EXPECT_EQ(root.devicePath("/UsersX"), std::nullopt);
    EXPECT_EQ(root.scanPath("Users/a/"), "/Users/a");
    EXPECT_EQ(root.scanPath("/Users/a"), "/Users/a");
    EXPECT_EQ(root.scanPath("Other/x"), std::nullopt);

    // Only the first mapping that holds the path counts.
    const auto shadowed = scopeAt("/Users", {{"/Home", "Users"}, {"/Users", "Users"}});
    // The first mapping turns Users/a into /Home/a, which is outside /Users. The second mapping
    // would fit but is not tried.
    EXPECT_EQ(shadowed.scanPath("Users/a"), std::nullopt);
}

// Paths are compared by whole components: excluding skip also excludes skip/x, but not skipper. /
// is above the scan root and so is not covered.
TEST(WatchScope, CoversOnlyMappedFoldersInsideTheRootOutsideExcludedOnes) {
    const auto scope = scopeAt("/Users", {{"/Users", "Users"}}, {"/Users/ann/skip"});
    struct Case {
        const char* path;
        bool covered;
    };
    const Case cases[] = {
        {"/Users", true},
        {"/Users/ann", true},
        {"/Users/ann/skip", false},
        {"/Users/ann/skip/x", false},
        {"/Users/ann/skipper", true},
        {"/Library", false},
        {"/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scope.covers(c.path), c.covered);
    }
    EXPECT_FALSE(scopeAt("/", {}).covers("/Users"));
}

// A folder inside a mapping is watched as itself. One above mappings, such as /System, is stood
// for by the mapped folders below it, in mapping order, and one above the scan root is narrowed to
// that root.
TEST(WatchScope, WatchedPathsStandForAFolder) {
    const auto root = scopeAt("/", {{"/Users", "Users"}, {"/Library", "Library"}, {"/System/Caches", "SC"}});
    EXPECT_EQ(root.watchedPaths("/Users/a"), std::vector<std::string>{"/Users/a"});
    EXPECT_EQ(root.watchedPaths("/"), (std::vector<std::string>{"/Users", "/Library", "/System/Caches"}));
    EXPECT_EQ(root.watchedPaths("/System"), std::vector<std::string>{"/System/Caches"});
    EXPECT_TRUE(root.watchedPaths("/Other").empty());
    const auto inner = scopeAt("/Users/ann");
    EXPECT_EQ(inner.watchedPaths("/Users"), std::vector<std::string>{"/Users/ann"});
    EXPECT_TRUE(scopeAt("/Users/ann", {}).watchedPaths("/Users").empty());
}

// The two numbers are the root's device and the watched one. They must be known and equal, and a
// mapping must lead to the root or to something below it.
TEST(WatchScope, IsMadeOnlyForRootsTheDeviceWatches) {
    EXPECT_EQ(WatchScope::make("/", {}, 1, 1, {}), std::nullopt);
    EXPECT_NE(WatchScope::make("/", {}, 1, 1, {{"/Users", "Users"}}), std::nullopt);
    EXPECT_EQ(WatchScope::make("/Users/a", {}, 1, 2, {{"/Users", "Users"}}), std::nullopt); // another device
    EXPECT_EQ(WatchScope::make("/Other", {}, 1, 1, {{"/Users", "Users"}}), std::nullopt);   // no mapping
    EXPECT_EQ(WatchScope::make("/Users/a", {}, std::nullopt, 1, {{"/Users", "Users"}}), std::nullopt);
}

TEST(WatchScope, OnLinuxTheRootFileSystemMapsEachTopLevelFolderToItself) {
    const dev_t rootDevice = EventHistory::dataVolumeDevice().value();
    const auto whole = WatchScope::make("/", {});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->device, rootDevice);
    // Linux has no firmlinks, so a mapping just drops the leading slash, as in /usr to usr.
    for (const auto& link : whole->firmlinks) {
        EXPECT_EQ(link.scanPath, "/" + link.devicePath);
        EXPECT_EQ(EventHistory::device(link.scanPath), rootDevice) << link.scanPath;
    }
    // /proc is another file system: not covered.
    EXPECT_FALSE(whole->covers("/proc/self"));
    EXPECT_EQ(WatchScope::make("/proc", {}), std::nullopt);

    test::TempTree tree;
    // The temporary folder may be a tmpfs of its own, for which no scope is made. The checks above
    // have already run by then.
    if (EventHistory::device(tree.root().string()) != rootDevice)
        GTEST_SKIP() << "temporary folder on another device";
    const auto scope = WatchScope::make(tree.root().string(), {});
    ASSERT_TRUE(scope.has_value());
    EXPECT_EQ(scope->devicePath(tree.root().string()), tree.root().string().substr(1));
    EXPECT_EQ(scope->scanPath(tree.root().string().substr(1) + "/sub"), tree.root().string() + "/sub");
}

// A top folder something that never answers is mounted on (a stale network mount at /srv) is told
// apart by its own facts: listing the top folders, as making a session does on the main thread,
// never waits on that mount's server.
TEST(WatchScope, ListsTheTopFoldersWithoutWaitingOnAMountThatNeverAnswers) {
    const dev_t rootDevice = EventHistory::dataVolumeDevice().value();
    std::string top;
    // The mount needs an existing folder on the root device. One that is already on another device
    // would be left out of the list anyway and prove nothing.
    for (const char* folder : {"/srv", "/mnt", "/opt", "/media"}) {
        if (std::filesystem::is_directory(folder) && EventHistory::device(folder) == rootDevice) {
            top = folder;
            break;
        }
    }
    if (top.empty())
        GTEST_SKIP() << "no top folder of the root file system to mount on";
    // Only the child sees the mount: it is made in a mount namespace of the child's own.
    const int status = test::runWithDeadFuseAt(top, [&] {
        // Runs in the child, whose status tells the outcomes apart: 10 for an empty list, which
        // would otherwise pass for success, 11 if the mounted folder is still listed, and 0 if it
        // is left out.
        const auto folders = WatchScope::topLevelFolders(rootDevice);
        if (folders.empty())
            return 10;
        return std::ranges::any_of(folders, [&](const auto& folder) { return folder.scanPath == top; }) ? 11
                                                                                                        : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";
    // A child that waits on the mount is ended by the alarm, so the wait shows up as a failed
    // check and not as a test that hangs.
    EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": the child waited on the mount until its time ran out";
}

} // namespace kelvarin
