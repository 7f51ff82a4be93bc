/*
 * Checks that FolderListing reads exactly one level of a folder and turns each directory entry
 * into the kinds, flags and sizes used by the tree. The first tests list real folders in a
 * temporary tree, including failures such as a missing or locked folder. The last one feeds
 * entries through a FakeDirectoryReader to reach flags and errors that are hard to produce on
 * disk. An error on the folder fails the whole listing, while an error on one entry only marks
 * that entry.
 */
#include "StorageEngine/FolderListing.h"

#include "tests/StorageEngine/NodeFlagsPrinter.h"
#include "tests/Support/FakeDirectoryReader.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace kelvarin {
namespace {

using test::TempTree;
using Failure = FolderListing::Failure;

// Returns a pointer into the given vector, so it is valid only while that vector lives unchanged;
// a missing name gives a null pointer.
const FolderListing::Entry* named(const std::vector<FolderListing::Entry>& entries, std::string_view name) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

TEST(FolderListing, ListsOneLevelInTheTreesVocabulary) {
    TempTree tree;
    tree.file("f/three", 5000);
    tree.hardLink("f/three", "f/three-b");
    // The third name lies outside the listed folder, so the link count of 3 must come from the
    // file itself and not from counting names in the listing.
    tree.hardLink("f/three", "other/three-c");
    tree.file("f/sub/inner", 10);
    tree.symlink("three", "f/link");
    // A lone E9 byte is not valid UTF-8, which forces the shown name to differ from the name on
    // disk.
    tree.file(std::string("f/caf\xE9"), 1);
    const auto listed = FolderListing::list(tree.path("f").string());
    ASSERT_TRUE(listed);
    // The five are three, three-b, sub, link and the accented name; sub/inner is one level too
    // deep.
    EXPECT_EQ(listed->size(), 5u);
    const auto* three = named(*listed, "three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->kind, NodeKind::file);
    EXPECT_EQ(three->linkCount, 3);
    EXPECT_TRUE(three->hasHardLinks());
    EXPECT_EQ(three->logicalSize, 5000);
    EXPECT_GT(three->allocatedSize, 0);
    const auto* sub = named(*listed, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->flags, NodeFlags::ofKind(NodeKind::directory));
    // Folders are given a link count of 1 and sizes of 0, whatever the file system reports for
    // them.
    EXPECT_EQ(sub->linkCount, 1);
    EXPECT_EQ(sub->allocatedSize, 0);
    EXPECT_EQ(sub->logicalSize, 0);
    ASSERT_NE(named(*listed, "link"), nullptr);
    EXPECT_EQ(named(*listed, "link")->kind, NodeKind::symbolicLink);
    // The shown name is repaired; the exact bytes stay beside it for building paths.
    const auto* accented = named(*listed, "caf\xEF\xBF\xBD");
    ASSERT_NE(accented, nullptr);
    EXPECT_EQ(accented->rawName, "caf\xE9");
    EXPECT_EQ(three->rawName, "three");
}

TEST(FolderListing, FailsWithTheCaseThatNamesTheProblem) {
    TempTree tree;
    tree.folder("empty");
    tree.file("plain", 3);
    tree.symlink("empty", "link-to-folder");
    const auto empty = FolderListing::list(tree.path("empty").string());
    ASSERT_TRUE(empty);
    // An empty folder is a success with no entries, which callers can tell apart from a failure.
    EXPECT_TRUE(empty->empty());
    struct Case {
        const char* path;
        Failure failure;
    };
    // A symbolic link is not followed, so even one that points to a folder fails as not being a
    // folder.
    const Case cases[] = {
        {"missing", Failure::of(Failure::Kind::notFound)},
        {"plain", Failure::of(Failure::Kind::notAFolder)},
        {"link-to-folder", Failure::of(Failure::Kind::notAFolder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto listed = FolderListing::list(tree.path(c.path).string());
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), c.failure);
    }
    EXPECT_EQ(describe(Failure::system(5)), "system(5)");
    EXPECT_EQ(describe(Failure::of(Failure::Kind::dataless)), "dataless");
}

TEST(FolderListing, RefusesAFolderTheUserMayNotRead) {
    TempTree tree;
    ::chmod(tree.root().c_str(), 0755);
    // The root was opened to 0755 so that the unprivileged check can get as far as `locked`. The
    // file is made before that folder loses its permissions, since nothing could be added by an
    // ordinary user afterwards.
    tree.file("locked/inside", 1);
    ::chmod(tree.path("locked").c_str(), 0000);
    const std::string locked = tree.path("locked").string();
    // Root may read a folder whatever its mode bits say, so the listing has to run without
    // privileges. The 0 returned by the lambda stands for the expected failure.
    EXPECT_EQ(test::runWithoutPrivileges([&] {
                  const auto listed = FolderListing::list(locked);
                  return !listed && listed.error() == Failure::of(Failure::Kind::permissionDenied) ? 0 : 1;
              }),
              0);
}

TEST(FolderListing, TakesEveryFlagForEveryKindAndZeroesUnreadableEntries) {
    TempTree tree;
    const std::string path = tree.root().string();
    DirectoryEntry mount;
    mount.kind = DirectoryEntry::Kind::directory;
    mount.isMountPoint = true;
    mount.flags = DirectoryEntry::firmlinkFlag;
    DirectoryEntry purgeable;
    purgeable.kind = DirectoryEntry::Kind::other;
    purgeable.extendedFlags = DirectoryEntry::purgeableFlag | DirectoryEntry::sparseFlag;
    purgeable.linkCount = 4;
    // The size and date are filled in on purpose, to show that values beside an error code are not
    // taken over.
    DirectoryEntry broken;
    broken.kind = DirectoryEntry::Kind::file;
    broken.errorCode = EIO;
    broken.logicalSize = 99;
    broken.modificationTime = 5000;
    FakeDirectoryReader fake;
    fake.addFolder(path, {{mount, "mnt"}, {purgeable, "odd"}, {broken, "bad"}});
    const auto listed = FolderListing::list(path, fake);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    // The entries are checked by index, because the listing keeps the order in which the reader
    // gave them.
    EXPECT_EQ((*listed)[0].flags,
              NodeFlags::ofKind(NodeKind::directory) | NodeFlags::mountPoint | NodeFlags::firmlink);
    EXPECT_EQ((*listed)[1].flags,
              NodeFlags::ofKind(NodeKind::other) | NodeFlags::purgeable | NodeFlags::sparse);
    // The reader said 4, but the link count is not kept for an entry of the kind `other`.
    EXPECT_EQ((*listed)[1].linkCount, 1);
    // The entry stays in the list with its kind, marked unreadable, with size and date at zero and
    // a link count of 1.
    EXPECT_EQ((*listed)[2].flags, NodeFlags::ofKind(NodeKind::file) | NodeFlags::unreadable);
    EXPECT_EQ((*listed)[2].logicalSize, 0);
    EXPECT_EQ((*listed)[2].modificationDate.time_since_epoch().count(), 0);
    EXPECT_EQ((*listed)[2].linkCount, 1);

    FakeDirectoryReader failing;
    failing.addFailure(path, DirectoryReadError::system(EIO));
    // When the folder itself cannot be read, the error number passes through unchanged.
    EXPECT_EQ(FolderListing::list(path, failing).error(), Failure::system(EIO));
}

} // namespace
} // namespace kelvarin
