/*
 * Checks how nodeAtPath turns an absolute path into a node, on a fixture rooted at a folder and on
 * one rooted at "/". A table pairs each path with the full path of the node it must reach, or with
 * nothing, so repeated slashes, case, accents and paths outside the root are judged alike.
 */
#include "StorageEngine/ChangeSet.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(NodeAtPath, FindsNodesByTheirPieces) {
    const auto volume =
        test::RulesTreeFixture("/Volumes/Data").file("a/b/file", 10).file("a/Caf\xC3\xA9/x", 1).build();
    const auto b = nodeAtPath(volume, "/Volumes/Data/a/b");
    ASSERT_TRUE(b);
    EXPECT_EQ(volume.name(*b), "b");
    struct Case {
        const char* path;
        std::optional<std::string> found; // the node's full path
    };
    const Case cases[] = {
        {"/Volumes/Data", "/Volumes/Data"},
        {"/Volumes/Data/a//b/", "/Volumes/Data/a/b"},
        {"/Volumes/Data/a/b/file", "/Volumes/Data/a/b/file"},
        {"/Volumes/Data/a/B", std::nullopt},
        {"/Volumes/DataX/a", std::nullopt},
        {"/Volumes/Data/a/b/file/more", std::nullopt},
        {"/Volumes/Data/a/Cafe\xCC\x81/x", "/Volumes/Data/a/Caf\xC3\xA9/x"},
        {"/Volumes/Data/a/./b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto node = nodeAtPath(volume, c.path);
        // Presence is compared first because *c.found below is read only on the strength of this
        // match.
        ASSERT_EQ(node.has_value(), c.found.has_value());
        if (node)
            EXPECT_EQ(volume.rawPath(*node), *c.found);
    }
    // A root of "/" already ends in the separator, so joining must give "/etc/hosts" and not
    // "//etc/hosts".
    const auto root = test::RulesTreeFixture("/").file("etc/hosts", 1).build();
    EXPECT_EQ(nodeAtPath(root, "/"), root.root);
    EXPECT_EQ(root.rawPath(*nodeAtPath(root, "/etc//hosts")), "/etc/hosts");
}

} // namespace
} // namespace kelvarin
