/*
 * Checks which folders are searched for duplicates and which files in them become candidates. The
 * scope tests pass user folder maps to the home and compare the resulting roots and skipped
 * folders. The candidate tests lay files out in a temporary tree, scan it and compare the paths
 * found, grouped by size. Content plays no part in this grouping, so files of different names and
 * purposes land together whenever their sizes match.
 */
#include "Features/Duplicates/DuplicateFinder.h"
#include "Features/Duplicates/DuplicateScope.h"
#include "StorageEngine/Scanner.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Paths = std::vector<std::vector<std::string>>;

// Scans the whole temporary root, not just its home folder, so files a test puts beside the home
// are in the scan too.
ScanTree scanned(const test::TempTree& tree) {
    return Scanner().scan(ScanConfiguration(tree.root().string(), 1'000'000, 2)).tree;
}

// The candidates of a home folder laid out under the tree's root "home".
Paths candidatesOf(const test::TempTree& tree, const std::vector<std::string>& extra = {},
                   const IgnoredFolders& ignored = {}) {
    // Passing no user folders selects the default ones. The extra roots are appended after the
    // scope is made, so they add no skipped folders of their own.
    auto scope = DuplicateScope::make(DuplicateHome::make(tree.path("home").string(), {}, {}));
    scope.roots.insert(scope.roots.end(), extra.begin(), extra.end());
    return test::pathsOf(DuplicateFinder::candidates(scanned(tree), scope.roots, scope.skipped, ignored));
}

// The roots are compared as a vector, so their order is part of what is checked; the skipped
// folders are a set and have none.
TEST(DuplicateScope, WithoutUserDirsTheSixLinuxFoldersAndTheirMediaLibraries) {
    const auto scope = DuplicateScope::make(DuplicateHome::make("/home/ann", {}, "/home/ann"));
    const std::vector<std::string> roots = {"/home/ann/Documents", "/home/ann/Desktop", "/home/ann/Downloads",
                                            "/home/ann/Pictures",  "/home/ann/Videos",  "/home/ann/Music"};
    EXPECT_EQ(scope.roots, roots);
    const std::set<std::string> skipped = {"/home/ann/Music/Music", "/home/ann/Music/iTunes",
                                           "/home/ann/Videos/TV"};
    EXPECT_EQ(scope.skipped, skipped);
}

// The six folders are the desktop's user folders, localized names included: a role the file
// disables ("$HOME/"), leaves out or places outside the home is not searched, and ~/Movies never is.
TEST(DuplicateScope, TheSearchFoldersAreTheDesktopsUserFolders) {
    // One entry for each case: a localized name in UTF-8, a plain one, a trailing slash to drop, a
    // folder outside the home, a role set to the home itself, and a role that is not searched.
    // PICTURES is left out on purpose. Three roots remain.
    const std::map<std::string, std::string> desktop = {
        {"VIDEOS", "/home/ann/Vid\xc3\xa9os"},
        {"DOCUMENTS", "/home/ann/Documents"},
        {"DOWNLOAD", "/home/ann/Herunter/"},
        {"MUSIC", "/srv/music"},
        {"DESKTOP", "/home/ann"},
        {"TEMPLATES", "/home/ann/Vorlagen"},
    };
    // The third argument is the home the desktop's paths are written against, the first is where
    // that home is found now. They are equal here; for the mounted home below they differ, and
    // /home/ann/Documents becomes /mnt/old/home/ann/Documents.
    const auto home = DuplicateHome::make("/home/ann", desktop, "/home/ann");
    EXPECT_EQ(home.roots(), (std::vector<std::string>{"/home/ann/Documents", "/home/ann/Herunter",
                                                      "/home/ann/Vid\xc3\xa9os"}));
    // The TV folder follows the localized name of the video folder, and the two music libraries
    // are gone because no music folder is searched.
    EXPECT_EQ(DuplicateScope::make(home).skipped, std::set<std::string>{"/home/ann/Vid\xc3\xa9os/TV"});
    // Seen from another root, the same folders move under that root's home.
    const auto mounted = DuplicateHome::make("/mnt/old/home/ann", desktop, "/home/ann");
    EXPECT_EQ(mounted.roots(),
              (std::vector<std::string>{"/mnt/old/home/ann/Documents", "/mnt/old/home/ann/Herunter",
                                        "/mnt/old/home/ann/Vid\xc3\xa9os"}));
    EXPECT_EQ(home.folderIndex("/home/ann/Vid\xc3\xa9os/a.mkv"), DuplicateHome::videos);
    EXPECT_EQ(home.folderIndex("/home/ann/Herunter/a"), DuplicateHome::downloads);
    EXPECT_EQ(home.folderIndex("/home/ann/Movies/a.mkv"), std::nullopt);
    EXPECT_EQ(home.folderIndex("/home/ann/Pictures/a.jpg"), std::nullopt);
    // The search folder itself has no index; only paths below it do.
    EXPECT_EQ(home.folderIndex("/home/ann/Vid\xc3\xa9os"), std::nullopt);
}

// A folder written loosely in user-dirs.dirs is searched under its plain path, so its copies carry
// the paths Review and the moved paths compare against; one that climbs out with ".." is not searched.
TEST(DuplicateScope, UserFoldersWrittenLooselyAreSearchedByTheirPlainPath) {
    test::TempTree tree;
    tree.file("home/Pictures/a.jpg", 1'100'000);
    tree.file("home/Documents/b.jpg", 1'100'000);
    const std::string h = tree.path("home").string();
    // The doubled slash, the "/./" and the trailing slash reduce to plain paths inside the home.
    // The music path climbs from Music to the home, then to the home's parent, and ends in a
    // sibling folder "other", so it is dropped.
    const std::map<std::string, std::string> desktop = {
        {"PICTURES", h + "//Pictures"},
        {"DOCUMENTS", h + "/./Documents/"},
        {"MUSIC", h + "/Music/../../other/Music"},
    };
    const auto home = DuplicateHome::make(h, desktop, h);
    EXPECT_EQ(home.roots(), (std::vector<std::string>{h + "/Documents", h + "/Pictures"}));
    const auto scope = DuplicateScope::make(home);
    EXPECT_EQ(test::pathsOf(DuplicateFinder::candidates(scanned(tree), scope.roots, scope.skipped, {})),
              (Paths{{h + "/Documents/b.jpg", h + "/Pictures/a.jpg"}}));
}

// Both sizes have two files each, so only the floor can tell them apart: 999,999 bytes is out,
// 1,000,000 is in.
TEST(DuplicateCandidates, TheFloorIsOneMillionLogicalBytes) {
    test::TempTree tree;
    tree.file("home/Documents/under-a", 999'999);
    tree.file("home/Downloads/under-b", 999'999);
    tree.file("home/Documents/at-a", 1'000'000);
    tree.file("home/Downloads/at-b", 1'000'000);
    const std::string home = tree.path("home").string();
    EXPECT_EQ(candidatesOf(tree), (Paths{{home + "/Documents/at-a", home + "/Downloads/at-b"}}));
}

// The pair of 2,000,000 bytes comes before the pair of 1,200,000, and each group lists its paths
// in sorted order although the files were not created in it.
TEST(DuplicateCandidates, GroupsBySizeLargestFirstAndDropsSizesWithoutCompany) {
    test::TempTree tree;
    tree.file("home/Downloads/b", 1'200'000);
    tree.file("home/Documents/b", 1'200'000);
    tree.file("home/Music/a", 2'000'000);
    tree.file("home/Pictures/a", 2'000'000);
    // Dropped on two grounds: no other file has its size, and Movies is not a search folder.
    tree.file("home/Movies/alone", 3'000'000);
    const std::string h = tree.path("home").string();
    EXPECT_EQ(candidatesOf(tree),
              (Paths{{h + "/Music/a", h + "/Pictures/a"}, {h + "/Documents/b", h + "/Downloads/b"}}));
}

TEST(DuplicateCandidates, FoldersAreJudgedByAllocatedSize) {
    test::TempTree tree;
    tree.file("home/Documents/a", 1'500'000);
    // Same logical size as the two real files and above the floor, so judging by logical size
    // would give a group of three.
    tree.sparseFile("home/Documents/small/sparse", 1'500'000);
    tree.file("home/Downloads/a", 1'500'000);
    const std::string h = tree.path("home").string();
    // The sparse file has the size but its folder holds almost nothing on disk: not entered.
    EXPECT_EQ(candidatesOf(tree), (Paths{{h + "/Documents/a", h + "/Downloads/a"}}));
}

// Every file here has the same size, so anything wrongly entered or followed would show up as an
// extra member of the one group.
TEST(DuplicateCandidates, SkipsMediaLibrariesPackagesLinksAndHardLinkSightings) {
    test::TempTree tree;
    tree.file("home/Music/top", 1'100'000);
    tree.file("home/Music/Music/inside", 1'100'000);
    tree.file("home/Music/iTunes/inside", 1'100'000);
    tree.file("home/Videos/TV/inside", 1'100'000);
    tree.file("home/Pictures/Photos.photoslibrary/inside", 1'100'000);
    // A folder with an extension nobody knows counts as an ordinary folder and is entered, unlike
    // the photo library above it.
    tree.file("home/Pictures/Trip.unknownext/inside", 1'100'000);
    tree.symlink(tree.path("home/Music/top").string(), "home/Documents/link");
    tree.file("home/Documents/linked", 1'100'000);
    tree.hardLink("home/Documents/linked", "home/Documents/linked-again");
    const std::string h = tree.path("home").string();
    const Paths found = candidatesOf(tree);
    ASSERT_EQ(found.size(), 1u);
    // Of the two links, only the sighting the scan counted; which one that is is the scan's choice.
    ASSERT_EQ(found[0].size(), 3u);
    // Either name sorts before the other two paths, so the positions checked below hold whichever
    // link the scan counted.
    EXPECT_TRUE(found[0][0] == h + "/Documents/linked" || found[0][0] == h + "/Documents/linked-again");
    EXPECT_EQ(found[0][1], h + "/Music/top");
    EXPECT_EQ(found[0][2], h + "/Pictures/Trip.unknownext/inside");
}

// The extra roots cover four cases: a folder inside another root, a repeat of a default root, the
// same repeat again, and a path that does not exist. A folder walked twice would list its file
// twice and make it look like its own duplicate.
TEST(DuplicateCandidates, RootsGivenTwiceOrInsideAnotherAreWalkedOnce) {
    test::TempTree tree;
    tree.file("home/Documents/Videos/a", 1'300'000);
    tree.file("home/Downloads/a", 1'300'000);
    tree.file("home/Videos/a", 1'300'000);
    const std::string h = tree.path("home").string();
    const Paths found =
        candidatesOf(tree, {h + "/Documents/Videos", h + "/Videos", h + "/Videos", tree.path("elsewhere")});
    EXPECT_EQ(found, (Paths{{h + "/Documents/Videos/a", h + "/Downloads/a", h + "/Videos/a"}}));
}

// Only the copy under the excluded folder disappears. The file in Downloads/secret stays, and
// joins the two reports because it has their size.
TEST(DuplicateCandidates, AnExcludedSubfolderLeavesTheRestOfItsSearchFolder) {
    test::TempTree tree;
    tree.file("home/Documents/Private/secret", 1'300'000);
    tree.file("home/Documents/report", 1'300'000);
    tree.file("home/Downloads/report", 1'300'000);
    tree.file("home/Downloads/secret", 1'300'000);
    const std::string h = tree.path("home").string();
    const Paths found = candidatesOf(tree, {}, IgnoredFolders({h + "/Documents/Private"}));
    EXPECT_EQ(found, (Paths{{h + "/Documents/report", h + "/Downloads/report", h + "/Downloads/secret"}}));
    // An excluded search folder is not entered at all.
    EXPECT_EQ(candidatesOf(tree, {}, IgnoredFolders({h + "/Documents"})),
              (Paths{{h + "/Downloads/report", h + "/Downloads/secret"}}));
}

// A search folder that is a symbolic link is never followed; the walk says which ones were links.
TEST(DuplicateCandidates, ASearchFolderThatIsALinkIsNotFollowedAndIsNamed) {
    test::TempTree tree;
    tree.file("elsewhere/film", 1'400'000);
    tree.file("home/Downloads/film", 1'400'000);
    // Following this link would find a second file of 1,400,000 bytes and form a pair, so the
    // empty result shows that it was not followed.
    tree.symlink(tree.path("elsewhere").string(), "home/Videos");
    const std::string h = tree.path("home").string();
    const auto scope = DuplicateScope::make(DuplicateHome::make(h, {}, {}));
    const ScanTree scan = scanned(tree);
    EXPECT_TRUE(DuplicateFinder::candidates(scan, scope.roots, scope.skipped, {}).empty());
    // Takes only the root paths, not the scan or the candidates, so a link can be named even
    // though the search found nothing.
    EXPECT_EQ(DuplicateFinder::linkedRoots(scope.roots), std::vector<std::string>{h + "/Videos"});
}

// Covers both ways of missing: first a filled scan with roots that lie outside it, then a
// default-made scan tree with nothing in it.
TEST(DuplicateCandidates, RootsOutsideTheScanFindNothing) {
    test::TempTree tree;
    tree.file("home/Documents/a", 1'300'000);
    tree.file("home/Downloads/a", 1'300'000);
    const auto scope = DuplicateScope::make(DuplicateHome::make("/elsewhere/home", {}, {}));
    EXPECT_TRUE(DuplicateFinder::candidates(scanned(tree), scope.roots, scope.skipped, {}).empty());
    EXPECT_TRUE(DuplicateFinder::candidates(ScanTree(), scope.roots, scope.skipped, {}).empty());
}

} // namespace
} // namespace kelvarin
