/*
 * Checks the path helpers as pure text functions: tables of paths go in, the expected pieces are
 * compared, and nothing on disk is read. The tables settle the edge cases that callers meet,
 * namely trailing and doubled slashes, the root, relative paths and the empty string. They also
 * hold the helpers to whole components, so a folder or home that is merely a textual prefix of a
 * name does not match.
 */
#include "FileSystemPrimitives/PathComponents.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

TEST(PathComponents, TakesPathsApartAtTheirSlashes) {
    struct Case {
        const char* path;
        const char* last;
        const char* name;
        const char* parent;
        const char* trimmed;
        const char* shown;
    };
    // The columns differ only at the edges. For "/a/b/" the last component is empty because
    // nothing follows the final slash, while the name is still "b". For "/" the name is empty but
    // the shown name is "/", so the root has something to display. A lone "a" has the empty
    // parent, not "/".
    const Case cases[] = {
        {.path = "/a/b", .last = "b", .name = "b", .parent = "/a", .trimmed = "/a/b", .shown = "b"},
        {.path = "/a/b/", .last = "", .name = "b", .parent = "/a", .trimmed = "/a/b", .shown = "b"},
        {.path = "/a//", .last = "", .name = "a", .parent = "/", .trimmed = "/a", .shown = "a"},
        {.path = "/a", .last = "a", .name = "a", .parent = "/", .trimmed = "/a", .shown = "a"},
        {.path = "/", .last = "", .name = "", .parent = "/", .trimmed = "/", .shown = "/"},
        {.path = "//", .last = "", .name = "", .parent = "/", .trimmed = "/", .shown = "/"},
        {.path = "a", .last = "a", .name = "a", .parent = "", .trimmed = "a", .shown = "a"},
        {.path = "a/b", .last = "b", .name = "b", .parent = "a", .trimmed = "a/b", .shown = "b"},
        {.path = "", .last = "", .name = "", .parent = "", .trimmed = "", .shown = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.path + "\"");
        EXPECT_EQ(lastComponent(c.path), c.last);
        EXPECT_EQ(nameOf(c.path), c.name);
        EXPECT_EQ(parentOf(c.path), c.parent);
        EXPECT_EQ(withoutTrailingSlashes(c.path), c.trimmed);
        EXPECT_EQ(shownName(c.path), c.shown);
    }
    // Slashes go from both ends here, whereas withoutTrailingSlashes keeps the leading one that
    // makes a path absolute.
    EXPECT_EQ(trimSlashes("//a/b//"), "a/b");
    // The split does not trim first: the slash ending "/a/b/" is the last one, which leaves an
    // empty name.
    const PathSplit split = splitAtLastSlash("/a/b/");
    EXPECT_TRUE(split.hasFolder);
    EXPECT_EQ(split.folder, "/a/b");
    EXPECT_EQ(split.name, "");
    EXPECT_FALSE(splitAtLastSlash("name").hasFolder);
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    // An empty folder adds no slash, since "/b" would turn a relative name into an absolute path.
    EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(PathComponents, PlacesAPathWithinOrBelowAFolderByWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
        bool below;
    };
    // Within includes the folder itself and below does not, which is the only difference between
    // the two columns. The root already ends in a slash, so "/x" must match without looking for
    // "//", and the empty folder holds the relative path "a/b".
    const Case cases[] = {
        {.path = "/a/b", .folder = "/a", .within = true, .below = true},
        {.path = "/a", .folder = "/a", .within = true, .below = false},
        {.path = "/ab", .folder = "/a", .within = false, .below = false},
        {.path = "/media/Disk 2", .folder = "/media/Disk", .within = false, .below = false},
        {.path = "/x", .folder = "/", .within = true, .below = true},
        {.path = "/", .folder = "/", .within = true, .below = false},
        {.path = "a/b", .folder = "", .within = true, .below = true},
        {.path = "/a", .folder = "/a/b", .within = false, .below = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(pathLiesWithin(c.path, c.folder), c.within);
        EXPECT_EQ(pathLiesBelow(c.path, c.folder), c.below);
    }
}

TEST(PathComponents, DropsOnlyTheNamesOwnExtension) {
    struct Case {
        const char* path;
        const char* stem;
    };
    // A dot counts only inside the last component, with text on both sides: "/a.d/b", ".hidden"
    // and "b." stay whole, and "b.tar.gz" loses just ".gz".
    const Case cases[] = {
        {.path = "/a/b.tar.gz", .stem = "/a/b.tar"},    {.path = "/a/b.txt", .stem = "/a/b"},
        {.path = "/a/.profile", .stem = "/a/.profile"}, {.path = "/a/b.", .stem = "/a/b."},
        {.path = "/a.d/b", .stem = "/a.d/b"},           {.path = "Report.pdf", .stem = "Report"},
        {.path = ".hidden", .stem = ".hidden"},         {.path = "", .stem = ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutExtension(c.path), c.stem) << c.path;
}

TEST(PathComponents, HomeBecomesTildeOnlyAtAComponentBoundary) {
    struct Case {
        std::string path, home, detail;
    };
    // A home of "/" or "" abbreviates nothing; otherwise "/etc" would be shown as if it lay in a
    // user's home. A slash ending the home makes no difference to the result.
    const Case cases[] = {
        {.path = "/home/al/Projects/app", .home = "/home/al", .detail = "~/Projects/app"},
        {.path = "/home/al", .home = "/home/al", .detail = "~"},
        {.path = "/home/alice2/x", .home = "/home/al", .detail = "/home/alice2/x"},
        {.path = "/home/al/x", .home = "/home/al/", .detail = "~/x"},
        {.path = "/srv/data", .home = "/home/al", .detail = "/srv/data"},
        {.path = "/etc", .home = "/", .detail = "/etc"},
        {.path = "/etc", .home = "", .detail = "/etc"},
        // Bytes that are not UTF-8 pass through exactly.
        {.path = "/home/al/caf\xe9", .home = "/home/al", .detail = "~/caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.home);
        EXPECT_EQ(abbreviateHome(c.path, c.home), c.detail);
    }
}

} // namespace
} // namespace kelvarin
