#include "StorageEngine/NodeAtPath.h"

#include "StorageEngine/ScanTree.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

TEST(NodeAtPath, FollowsExactNamesThroughChildrenOfAnyKind) {
    const ScanTree tree = RulesTreeFixture("/home/al")
                              .file("Music/song.mp3", 10)
                              .file("caf\xC3\xA9/a", 1)
                              .file("odd\xFF", 1)
                              .folder("Music/Sub")
                              .build();
    struct Case {
        const char* path;
        const char* relative; // nullptr: not in the tree
    };
    const Case cases[] = {
        {.path = "/home/al", .relative = ""},
        {.path = "/home/al/Music", .relative = "Music"},
        {.path = "/home/al/Music/song.mp3", .relative = "Music/song.mp3"}, // a file, not only folders
        {.path = "/home/al//Music/./Sub", .relative = nullptr},            // "." is a name, not skipped
        {.path = "/home/al//Music//Sub/", .relative = "Music/Sub"},        // empty pieces skipped
        {.path = "/home/al/odd\xFF", .relative = "odd\xFF"},
        {.path = "/home/al/cafe\xCC\x81/a", .relative = nullptr}, // canonically equivalent, other bytes
        {.path = "/home/al/music", .relative = nullptr},
        {.path = "/home/alice", .relative = nullptr},
        {.path = "/home", .relative = nullptr},
        {.path = "relative/Music", .relative = nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto found = nodeAtPath(tree, c.path);
        if (!c.relative) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, RulesTreeFixture::find(tree, c.relative));
    }
}

TEST(NodeAtPath, FolderLookupFindsCanonicalSpellingsOfFoldersOnly) {
    const ScanTree tree = RulesTreeFixture("/").file("caf\xC3\xA9/a", 1).build();
    EXPECT_EQ(nodeAtPath(tree, "/"), tree.root);
    EXPECT_EQ(folderAtPath(tree, "/cafe\xCC\x81"), RulesTreeFixture::find(tree, "caf\xC3\xA9"));
    EXPECT_EQ(folderAtPath(tree, "/caf\xC3\xA9/a"), std::nullopt);
    EXPECT_EQ(nodeAtPath(tree, "/caf\xC3\xA9/a"), RulesTreeFixture::find(tree, "caf\xC3\xA9/a"));
}

} // namespace
} // namespace kelvarin
