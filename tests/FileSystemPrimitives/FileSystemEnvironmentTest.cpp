#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/ItemFlags.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvarin {
namespace {

TEST(FileSystemEnvironment, ResolvesRealPaths) {
    test::TempTree tree;
    const auto target = tree.folder("real/folder");
    tree.symlink("real", "link");
    const auto resolvedRoot = FileSystemEnvironment::realPath(tree.root().string());
    ASSERT_TRUE(resolvedRoot.has_value());

    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("link/folder").string()),
              *resolvedRoot + "/real/folder");
    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("real/./folder/../folder").string()),
              *resolvedRoot + "/real/folder");
    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("missing").string()), std::nullopt);
    EXPECT_EQ(FileSystemEnvironment::realPath(target.string() + std::string(1, '\0') + "x"), std::nullopt);
}

TEST(FileSystemEnvironment, AcceptsOnlyThePrivateTemporaryFolderShape) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/private/var/folders/xy/abc123/T", true},
        {"/private/var/folders/xy/abc123/T/", false},
        {"/private/var/folders/xy/T", false},
        {"/private/var/folders/../abc/T", false},
        {"/private/var/folders/xy/./T", false},
        {"/private/var/folders//abc/T", false},
        {"private/var/folders/xy/abc/T", false},
        {"/var/folders/xy/abc123/T", false},
        {"/tmp", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystemEnvironment::isUserTemporaryPath(c.path), c.accepted) << c.path;
    }
}

TEST(FileSystemEnvironment, SharedTemporaryFolderIsNotTheUsers) {
    test::TempTree tree;
    ::setenv("TMPDIR", tree.root().c_str(), 1);
    EXPECT_EQ(FileSystemEnvironment::temporaryDirectory(), std::nullopt);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(FileSystemEnvironment::temporaryDirectory(), std::nullopt);
    EXPECT_TRUE(FileSystemEnvironment::disableDatalessMaterialization());
}

TEST(ItemFlags, NothingOnLinuxIsDataless) {
    test::TempTree tree;
    tree.file("file", 10);
    tree.symlink("/nowhere", "dangling");
    EXPECT_EQ(ItemFlags::isDataless(tree.path("file").string()), false);
    EXPECT_EQ(ItemFlags::isDataless(tree.path("dangling").string()), false);
    EXPECT_EQ(ItemFlags::isDataless(tree.path("missing").string()), std::nullopt);
}

} // namespace
} // namespace kelvarin
