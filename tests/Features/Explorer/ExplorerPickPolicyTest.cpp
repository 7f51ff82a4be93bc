/*
 * These tests build a scan tree from listed paths, build an ExplorerPickPolicy from it, and check
 * which status the policy gives to single nodes. The policy takes the tree, the rules, the match
 * context, the home's places and the Review state, and the expected answers show which of these
 * wins when several apply to one node. Review state can be swapped on a built policy without
 * working out the marks again. The last two tests check how path strings are turned into sets of
 * nodes, which is how review and moved paths can be compared with the tree.
 */
#include "Features/Explorer/ExplorerPickPolicy.h"

#include "Cleanup/TrashReader.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Case = ExplorerItemStatus::Case;
using Status = ExplorerItemStatus;

// A node that is neither file, folder nor link. The table below expects it to be unreadable, while
// the symbolic link is available.
constexpr NodeFlags fifo = NodeFlags::ofKind(NodeKind::other);
constexpr NodeFlags link = NodeFlags::ofKind(NodeKind::symbolicLink);

// A startup disk with the home "/home/al", whose data folder the user moved to ~/stuff/share, disks
// mounted inside the home, one of them deeper down, and one outside it.
struct Disk {
    // Calling folder() on a path that file() already created puts the flags on that same folder.
    // So home/al/usb keeps its Trash files and is a mount point as well.
    ScanTree tree = RulesTreeFixture("/")
                        .file("usr/bin/ls", 10)
                        .file("mnt/disk/.Trash-1000/files/old", 5)
                        .file("home/bo/notes", 5)
                        .file("home/al/notes.txt", 10)
                        .file("home/al/Documents/cv.pdf", 10)
                        .file("home/al/Bilder/cat.jpg", 10)
                        .file("home/al/Library/Caches/app/x", 10)
                        .file("home/al/Library/Mobile Documents/com~apple~CloudDocs/y", 10)
                        .file("home/al/.cache/thumbs/t.png", 10)
                        .file("home/al/.config/app/settings", 10)
                        .file("home/al/.local/share/Bralvik/history.sqlite", 10)
                        .file("home/al/.ssh/id", 10)
                        .file("home/al/.bashrc", 10)
                        .file("home/al/snap/x/data", 10)
                        .file("home/al/.var/app/x/data", 10)
                        .file("home/al/stuff/share/game/save", 10)
                        .file("home/al/stuff/share/Trash/files/old", 10)
                        .file("home/al/stuff/notes", 10)
                        .file("home/al/.Trash/old", 10)
                        .file("home/al/usb/.Trash-1000/files/old", 10)
                        .folder("home/al/usb", 0, NodeFlags::mountPoint)
                        .file("home/al/pipe", 0, 0, fifo)
                        .file("home/al/shortcut", 0, 0, link)
                        .file("home/al/Projects/app/node_modules/lib/index.js", 10)
                        .file("home/al/Projects/app/src/main.js", 10)
                        .file("home/al/Pictures/Photos Library.photoslibrary/db", 10)
                        .file("home/al/Work/Tool.app/binary", 10)
                        .file("home/al/cloudy/remote", 10, 0, NodeFlags::dataless)
                        .file("home/al/links/second", 10, 0, NodeFlags::hardLinkDuplicate)
                        .file("home/al/rev/a", 10)
                        .file("home/al/gone/inner", 10)
                        .file("home/al/mv/x", 10)
                        .file("home/al/mv/y", 10)
                        .file("home/al/skip/in", 10)
                        .file("home/al/hold/skip2/in", 10)
                        .file("home/al/locked/x", 10)
                        .folder("home/al/locked", 0, NodeFlags::unreadable)
                        .file("home/al/partial/x", 10)
                        .folder("home/al/partial", 0, NodeFlags::subtreeIncomplete)
                        .file("home/al/linked/x", 10)
                        .folder("home/al/linked", 0, NodeFlags::firmlink)
                        .file("home/al/remote/readme", 10)
                        .folder("home/al/remote/server", 0, NodeFlags::mountPoint)
                        .file("home/al/shares/box/x", 10)
                        .folder("home/al/shares/box", 0, NodeFlags::firmlink)
                        .build();
    // With the home "/home/al" the pattern matches /home/al/Projects/app/node_modules, the star
    // standing for "app". Its sibling app/src stays outside the match and must remain available.
    RuleSet rules =
        test::rulesFor("/home/al", {test::actionableRule("test.deps", {"~/Projects/*/node_modules"})});
    // One Trash folder lies inside the home and one outside, so both positions are tested.
    // PICTURES points to a folder called Bilder, which shows that the configured path counts and
    // not an English name. DESKTOP points to a path that has no node in the tree.
    HomePlaces places = [] {
        XdgBases bases;
        // Moving the data folder makes stuff/share hold app data. Its Trash subfolder must still
        // answer as Trash, and the parent folder stuff is affected too.
        bases.data = "/home/al/stuff/share";
        return HomePlaces::make(bases, "/home/al", std::nullopt,
                                {TrashFolder{.name = "usb", .path = "/home/al/usb/.Trash-1000/files"},
                                 TrashFolder{.name = "disk", .path = "/mnt/disk/.Trash-1000/files"}},
                                {{"PICTURES", "/home/al/Bilder"}, {"DESKTOP", "/elsewhere/Desk"}});
    }();
    // Starts from the standard context and replaces only the ignored folders. One of them sits
    // directly in the home and the other one level deeper, so that "hold" is a folder which is not
    // ignored itself but contains an ignored one.
    MatchContext context = [] {
        MatchContext c = MatchContext::standard();
        c.ignored = IgnoredFolders({"/home/al/skip", "/home/al/hold/skip2"});
        return c;
    }();
    // The trailing slash on "/home/al/rev/a/" is deliberate input: the path must still find the
    // node rev/a. Under mv only x has moved, so mv answers holdsMoved while its other child y
    // stays available.
    ReviewState review{.inReview = {"/home/al/rev/a/"}, .moved = {"/home/al/gone", "/home/al/mv/x"}};

    // Drops the leading slash, because the fixture looks up paths relative to the root: "/home/al"
    // becomes "home/al" and "/" becomes an empty string, which finds the root. The path must not
    // be empty, since substr(1) would then throw.
    NodeID at(std::string_view path) const { return RulesTreeFixture::find(tree, path.substr(1)); }
};

TEST(ExplorerPickPolicy, AnswersEveryPlaceOfTheStartupDisk) {
    const Disk disk;
    const ExplorerPickPolicy policy =
        ExplorerPickPolicy::build(disk.tree, disk.rules, disk.context, disk.places, disk.review);
    struct Row {
        const char* path;
        Status status;
    };
    // Several rows would fit more than one case, so the table also fixes the precedence. Pictures
    // holds a photo library but answers tooBroad, while Work, which is no user folder, answers
    // with the package it holds. "/home" answers ignored because of what lies below it. When
    // adding a case, check both the node itself and the folders above it.
    const Row rows[] = {
        {"/", Status::of(Case::tooBroad)},
        {"/home/al", Status::of(Case::tooBroad)},
        {"/home/al/Documents", Status::of(Case::tooBroad)},
        {"/home/al/Bilder", Status::of(Case::tooBroad)}, // a user folder in another language
        {"/home/al/usb", Status::otherDisk("usb")},      // a mount point: another disk
        {"/home/al/notes.txt", Status::of(Case::available)},
        {"/home/al/Documents/cv.pdf", Status::of(Case::available)},
        {"/home/al/shortcut", Status::of(Case::available)}, // a link moves as a link
        {"/home/al/links", Status::of(Case::available)},    // holds only a hard-link duplicate
        {"/home", Status::of(Case::ignored)},               // holds the ignored folders
        {"/home/bo", Status::of(Case::outsideHome)},
        {"/home/bo/notes", Status::of(Case::outsideHome)},
        {"/usr/bin", Status::of(Case::outsideHome)},
        {"/home/al/linked", Status::of(Case::outsideHome)}, // a firmlink
        // A folder holding another disk would take that disk's files along to the Trash: it says so,
        // as a clean of it would.
        {"/home/al/remote", Status::of(Case::holdsMount)},
        {"/home/al/remote/server", Status::otherDisk("server")},
        {"/home/al/remote/readme", Status::of(Case::available)},
        {"/home/al/shares", Status::of(Case::holdsMount)},
        {"/home/al/.Trash/old", Status::of(Case::outsideHome)},
        {"/home/al/stuff/share/Trash/files/old", Status::of(Case::outsideHome)}, // $XDG_DATA_HOME/Trash
        {"/home/al/usb/.Trash-1000/files/old", Status::of(Case::outsideHome)},   // a mount's Trash
        {"/mnt/disk/.Trash-1000", Status::of(Case::outsideHome)},
        {"/home/al/Library", Status::of(Case::appData)},
        {"/home/al/Library/Caches/app/x", Status::of(Case::appData)},
        {"/home/al/Library/Mobile Documents", Status::of(Case::appData)}, // a cloud root itself
        {"/home/al/Library/Mobile Documents/com~apple~CloudDocs/y", Status::of(Case::cloud)},
        {"/home/al/.cache", Status::of(Case::appData)},
        {"/home/al/.cache/thumbs/t.png", Status::of(Case::appData)},
        {"/home/al/.local", Status::of(Case::appData)},
        {"/home/al/.local/share/Bralvik/history.sqlite", Status::of(Case::appData)},
        {"/home/al/.ssh", Status::of(Case::appData)},
        {"/home/al/.bashrc", Status::of(Case::appData)},
        {"/home/al/snap/x", Status::of(Case::appData)},
        {"/home/al/.var/app/x", Status::of(Case::appData)},
        {"/home/al/stuff/share/game/save", Status::of(Case::appData)}, // the moved data folder
        {"/home/al/stuff", Status::of(Case::appData)},                 // and the folder holding it
        {"/home/al/stuff/notes", Status::of(Case::appData)},
        {"/home/al/pipe", Status::of(Case::unreadable)},
        {"/home/al/locked", Status::of(Case::unreadable)},
        {"/home/al/partial", Status::of(Case::unreadable)},
        {"/home/al/Projects/app/node_modules/lib", Status::covered("test.deps")},
        {"/home/al/Projects/app/node_modules", Status::covered("test.deps")},
        {"/home/al/Projects", Status::covered("test.deps")}, // holds a covered folder
        {"/home/al/Projects/app/src", Status::of(Case::available)},
        {"/home/al/Pictures/Photos Library.photoslibrary/db", Status::package("Photos")},
        {"/home/al/Pictures/Photos Library.photoslibrary", Status::package("Photos")},
        {"/home/al/Pictures", Status::of(Case::tooBroad)},
        {"/home/al/Work", Status::package("Applications")}, // holds an application
        {"/home/al/cloudy", Status::of(Case::cloud)},
        {"/home/al/cloudy/remote", Status::of(Case::cloud)},
        {"/home/al/rev/a", Status::of(Case::inReview)},
        {"/home/al/rev", Status::of(Case::inReview)},
        {"/home/al/gone/inner", Status::of(Case::moved)},
        {"/home/al/gone", Status::of(Case::moved)},
        {"/home/al/mv", Status::of(Case::holdsMoved)},
        {"/home/al/mv/y", Status::of(Case::available)},
        {"/home/al/skip", Status::of(Case::ignored)},
        {"/home/al/skip/in", Status::of(Case::ignored)},
        {"/home/al/hold", Status::of(Case::ignored)},
    };
    for (const auto& row : rows) {
        // Names the path in a failure message, since the rows share one assertion line.
        SCOPED_TRACE(row.path);
        const NodeID node = disk.at(row.path);
        // Stops the test when a path is missing from the fixture, so that status() is not asked
        // about a node that does not exist. The check after it only records a failure, so one run
        // shows all rows with a wrong status.
        ASSERT_FALSE(node.isNone());
        EXPECT_EQ(policy.status(node), row.status);
    }
    // Holding a hard-link duplicate does not change the status, which is available in the table.
    // The fact is kept separately in the marks.
    EXPECT_TRUE(policy.marks.holdsHardLinks.contains(disk.at("/home/al/links")));
    EXPECT_EQ(policy.status(disk.at("/home/al/notes.txt")), Status::of(Case::available));
}

TEST(ExplorerPickPolicy, ReviewWinsOverMovedAndIgnoredOverReview) {
    Disk disk;
    // Replaces the default review list, so rev/a is no longer in it, while the moved list stays.
    // Now gone/inner is in review inside a moved folder, and skip/in is in review inside an
    // ignored one. Together the two answers give the order ignored, then in review, then moved.
    disk.review.inReview = {"/home/al/gone/inner", "/home/al/skip/in"};
    const ExplorerPickPolicy policy =
        ExplorerPickPolicy::build(disk.tree, disk.rules, disk.context, disk.places, disk.review);
    EXPECT_EQ(policy.status(disk.at("/home/al/gone/inner")), Status::of(Case::inReview));
    EXPECT_EQ(policy.status(disk.at("/home/al/skip/in")), Status::of(Case::ignored));
    // A new Review state keeps the marks.
    const ExplorerPickPolicy cleared = policy.withReview({});
    // The empty state drops the moved list as well as the review list. That is why the node
    // becomes available here and does not fall back to moved.
    EXPECT_EQ(cleared.status(disk.at("/home/al/gone/inner")), Status::of(Case::available));
    // The covered nodes come from the rules and the tree, so a change of Review state must leave
    // them equal.
    EXPECT_EQ(cleared.marks.covered, policy.marks.covered);
}

TEST(ExplorerPickPolicy, TheDiskStateAnswersFirst) {
    const Disk disk;
    // Both fields are set here, and the answer must be disconnected: it comes before the name of
    // the other disk.
    const ExplorerPickPolicy away = ExplorerPickPolicy::build(
        disk.tree, disk.rules, disk.context, disk.places, {.isDisconnected = true, .otherDisk = "USB"});
    const ExplorerPickPolicy other =
        ExplorerPickPolicy::build(disk.tree, disk.rules, disk.context, disk.places, {.otherDisk = "USB"});
    // Without a disk state these three paths answer tooBroad, available and appData. Getting one
    // common answer for them shows that the disk state is looked at before the node.
    for (const char* path : {"/", "/home/al/notes.txt", "/home/al/.ssh"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(away.status(disk.at(path)), Status::of(Case::disconnected));
        EXPECT_EQ(other.status(disk.at(path)), Status::otherDisk("USB"));
    }
}

TEST(ExplorerPickPolicy, ATreeWithoutTheHomeIsOutsideIt) {
    const ScanTree tree = RulesTreeFixture("/").file("srv/data/a", 1).aggregate("srv", 3).build();
    const ExplorerPickPolicy policy = ExplorerPickPolicy::build(tree, test::rulesFor("/home/al"),
                                                                MatchContext::standard(), HomePlaces{}, {});
    // The tree has no node for "/home/al", so the mark stays empty. Nodes then count as outside
    // the home, except the root, which is still too broad, and the aggregate node checked below.
    EXPECT_FALSE(policy.marks.home);
    EXPECT_EQ(policy.status(RulesTreeFixture::find(tree, "srv/data/a")), Status::of(Case::outsideHome));
    EXPECT_EQ(policy.status(tree.root), Status::of(Case::tooBroad));
    NodeID aggregate = NodeID::none();
    for (const NodeID child : tree.children(RulesTreeFixture::find(tree, "srv"))) {
        // The aggregate node was added without a name of its own, so it is found among the
        // children of srv by its flag.
        if (tree.flags(child).contains(NodeFlags::aggregate))
            aggregate = child;
    }
    ASSERT_FALSE(aggregate.isNone());
    EXPECT_EQ(policy.status(aggregate), Status::of(Case::listedFile));
}

TEST(ExplorerPickPolicy, LocatesPathsByExactBytes) {
    const ScanTree tree = RulesTreeFixture("/home/al").file("caf\xC3\xA9", 1).file("f", 1).build();
    // The tree stores the accented letter as one code point (C3 A9), while the path spells it as
    // "e" followed by a combining accent (CC 81). Both look the same on screen, but the bytes
    // differ, so the path finds nothing. The trailing slash after "f" does no harm.
    const auto located =
        ExplorerPickPolicy::locate({"/home/al/f/", "/home/al/cafe\xCC\x81", "/elsewhere"}, tree);
    EXPECT_EQ(located.nodes, std::unordered_set<NodeID>{RulesTreeFixture::find(tree, "f")});
    // Only folders above a located node are listed. The root is here because of "f"; the two paths
    // that were not found add nothing.
    EXPECT_EQ(located.holds, std::unordered_set<NodeID>{tree.root});
}

// Many paths of one wide folder find the nodes a walk by exact bytes finds, path by path.
TEST(ExplorerPickPolicy, LocatesManyPathsOfAWideFolderAsOneByOne) {
    // Creates f0 to f39, so f39 is the last name that exists and f40 is the first that does not.
    RulesTreeFixture made("/home/al");
    for (int i = 0; i < 40; ++i)
        made.file("wide/f" + std::to_string(i), 1);
    made.file("wide/sub/deep", 1).file("caf\xC3\xA9", 1);
    const ScanTree tree = made.build();
    // Five paths have a node: f3, f39, f7 despite the double slash, sub/deep, and the root itself.
    // The other four miss for different reasons: f40 was not created, f1/x goes on below a file,
    // al2 only shares its first letters with the root, and the accented name has other bytes.
    const std::set<std::string> paths{"/home/al/wide/f3",  "/home/al/wide/f39",      "/home/al/wide/f40",
                                      "/home/al//wide/f7", "/home/al/wide/sub/deep", "/home/al/wide/f1/x",
                                      "/home/al2/wide/f2", "/home/al/cafe\xCC\x81",  "/home/al"};
    std::unordered_set<NodeID> expected;
    for (const std::string& path : paths) {
        if (const auto node = nodeAtPath(tree, path))
            expected.insert(*node);
    }
    // Pins the size of the reference result. Without it, two lookups that both found nothing would
    // agree and the test would pass.
    EXPECT_EQ(expected.size(), 5u);
    const auto located = ExplorerPickPolicy::locate(paths, tree);
    EXPECT_EQ(located.nodes, expected);
    EXPECT_TRUE(located.holds.contains(RulesTreeFixture::find(tree, "wide")));
}

} // namespace
} // namespace kelvarin
