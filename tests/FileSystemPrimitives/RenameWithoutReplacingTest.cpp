#include "FileSystemPrimitives/RenameWithoutReplacing.h"

#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

ino_t inodeOf(const fs::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

// The same promise on a file system that takes exclusive renames and on one that refuses them.
TEST(RenameWithoutReplacing, MovesAFileOrALinkAndNeverReplacesAnything) {
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "rename flags refused" : "rename flags taken");
        const auto refusal = refusing ? std::make_unique<test::RefusedRenameFlags>() : nullptr;
        test::TempTree tree;
        const fs::path file = tree.text("a", "first");
        const ino_t inode = inodeOf(file);
        ASSERT_TRUE(renameWithoutReplacing(AT_FDCWD, file.c_str(), AT_FDCWD, tree.path("b").c_str()));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(contents(tree.path("b")), "first");
        EXPECT_EQ(inodeOf(tree.path("b")), inode) << "the same file, not a copy";

        tree.text("c", "second");
        const auto taken =
            renameWithoutReplacing(AT_FDCWD, tree.path("c").c_str(), AT_FDCWD, tree.path("b").c_str());
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), EEXIST);
        EXPECT_EQ(contents(tree.path("b")), "first");
        EXPECT_EQ(contents(tree.path("c")), "second");

        // A link moves as itself; what it points to stays where it is.
        tree.symlink("b", "link");
        ASSERT_TRUE(renameWithoutReplacing(AT_FDCWD, tree.path("link").c_str(), AT_FDCWD,
                                           tree.path("moved").c_str()));
        EXPECT_TRUE(fs::is_symlink(tree.path("moved")));
        EXPECT_EQ(fs::read_symlink(tree.path("moved")), "b");
        EXPECT_EQ(contents(tree.path("b")), "first");
        if (refusal) {
            EXPECT_GT(refusal->refused(), 0) << "the fall-back was taken";
        }
    }
}

TEST(RenameWithoutReplacing, AFolderMovesOnlyWhereExclusiveRenamesWork) {
    test::TempTree tree;
    tree.text("folder/inside", "kept");
    ASSERT_TRUE(
        renameWithoutReplacing(AT_FDCWD, tree.path("folder").c_str(), AT_FDCWD, tree.path("moved").c_str()));
    EXPECT_EQ(contents(tree.path("moved/inside")), "kept");

    const test::RefusedRenameFlags refusal;
    const auto refused =
        renameWithoutReplacing(AT_FDCWD, tree.path("moved").c_str(), AT_FDCWD, tree.path("again").c_str());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), EINVAL) << "the file system's refusal, not the link's";
    EXPECT_EQ(contents(tree.path("moved/inside")), "kept");
    EXPECT_FALSE(fs::exists(tree.path("again")));
}

TEST(RenameWithoutReplacing, TheFallBackLeavesOneNameWhenItCannotFinish) {
    test::TempTree tree;
    tree.text("a", "first");
    tree.text("b", "taken");
    const auto taken = linkThenUnlink(AT_FDCWD, tree.path("a").c_str(), AT_FDCWD, tree.path("b").c_str());
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), EEXIST);
    EXPECT_EQ(contents(tree.path("a")), "first");
    EXPECT_EQ(contents(tree.path("b")), "taken");

    const auto missing =
        linkThenUnlink(AT_FDCWD, tree.path("none").c_str(), AT_FDCWD, tree.path("c").c_str());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(fs::exists(tree.path("c")));
}

} // namespace
} // namespace kelvarin
