/*
 * Checks how a list of ignored folders is cleaned up and then compared with paths. The constructor
 * brings its raw strings into canonical form and keeps them in paths; contains() asks whether a
 * path is or lies in a listed folder, while overlaps() also accepts a path that holds one. Both
 * compare whole components, so a shared text prefix is not enough.
 */
#include "Rules/IgnoredFolders.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(IgnoredFolders, NormalisesDropsEmptyAndLaterDuplicates) {
    // The first spelling of a folder sets its position: "/a/" enters as "/a", and the later "/a"
    // and "/a/" fall away.
    EXPECT_EQ(IgnoredFolders({"/a/", "", "/a", "/b//", "/a/"}).paths, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(IgnoredFolders({"/", "//"}).paths, (std::vector<std::string>{"/"}));
    EXPECT_EQ(IgnoredFolders::canonicalPath("/a/b//"), "/a/b");
    EXPECT_EQ(IgnoredFolders::canonicalPath(""), "");
}

TEST(IgnoredFolders, ContainsAndOverlapsWholeFoldersOnly) {
    const IgnoredFolders ignored({"/Users/me/Archive"});
    struct Case {
        const char* path;
        bool contains;
        bool overlaps;
    };
    const Case cases[] = {
        {"/Users/me/Archive", true, true},
        {"/Users/me/Archive/", true, true},
        {"/Users/me/Archive/old/x.zip", true, true},
        {"/Users/me/Archives", false, false},
        {"/Users/me", false, true},
        {"/Users", false, true},
        {"/Users/you", false, false},
        {"/", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ignored.contains(c.path), c.contains);
        EXPECT_EQ(ignored.overlaps(c.path), c.overlaps);
    }
}

TEST(IgnoredFolders, ComposedAndDecomposedSpellingsAreOneFolder) {
    // "Café" typed with U+00E9 in the settings, listed as "e" + U+0301 on disk, and the other way round.
    const IgnoredFolders composed({"/Users/me/Caf\xC3\xA9", "/Users/me/Cafe\xCC\x81/"});
    EXPECT_EQ(composed.paths, (std::vector<std::string>{"/Users/me/Caf\xC3\xA9"}));
    EXPECT_TRUE(composed.contains("/Users/me/Cafe\xCC\x81"));
    EXPECT_TRUE(composed.contains("/Users/me/Cafe\xCC\x81/menu.pdf"));
    EXPECT_FALSE(composed.contains("/Users/me/Cafe"));
    EXPECT_FALSE(composed.contains("/Users/me/Cafe/x"));
    // The literal is split because a hex escape swallows every hex digit after it: \x81e would be
    // read as one escape.
    const IgnoredFolders decomposed({"/Users/Rene\xCC\x81"
                                     "e/Archive"});
    EXPECT_TRUE(decomposed.overlaps("/Users/Ren\xC3\xA9"
                                    "e"));
    EXPECT_FALSE(decomposed.overlaps("/Users/Rene"));
}

TEST(IgnoredFolders, AFolderNamedWithABadByteCoversOnlyThatByte) {
    const IgnoredFolders ignored({"/data/x\xFF"});
    EXPECT_TRUE(ignored.contains("/data/x\xFF/inside"));
    EXPECT_FALSE(ignored.contains("/data/x\xFE"));
    // EF BF BD is U+FFFD: were bad bytes replaced by it before comparing, all these names would be
    // one folder.
    EXPECT_FALSE(ignored.contains("/data/x\xEF\xBF\xBD"));
    EXPECT_EQ(IgnoredFolders({"/data/x\xFF", "/data/x\xFE"}).paths.size(), 2u);
}

TEST(IgnoredFolders, RootCoversEverythingAndNoneNothing) {
    const IgnoredFolders root({"/"});
    EXPECT_TRUE(root.contains("/anything/at/all"));
    EXPECT_TRUE(root.contains("/"));
    EXPECT_FALSE(IgnoredFolders::none().contains("/a"));
    EXPECT_FALSE(IgnoredFolders::none().overlaps("/"));
}

} // namespace
} // namespace kelvarin
