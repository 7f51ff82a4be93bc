/*
 * Checks permanent deletion against real trees on disk, looking both at what must go and at what
 * must survive next to it. A test builds its files in a fresh temporary tree, calls the erase,
 * then asks lstat what is left. Scenes that need another user, few descriptors or a mounted file
 * system run inside a child process or a helper's callback, which reports a small number: 0 for
 * success, other values for the step that went wrong. Survivors matter as much as removals here,
 * since an erase that followed a link or crossed a mount would still leave the item itself gone.
 */
#include "FileSystemPrimitives/SystemErase.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

bool isPresent(const fs::path& path) {
    struct stat st {};
    // lstat looks at the name itself, so a dangling link still counts as present; stat would
    // report it as gone and hide a link that was left behind.
    return ::lstat(path.c_str(), &st) == 0;
}

class SystemEraseTest : public ::testing::Test {
protected:
    // The home Trash of this environment is data/Trash inside the temporary tree, so whatever a
    // test trashes stays in that tree.
    TrashEnvironment environment() const { return {tree.path("data"), {"/"}, ::getuid()}; }

    test::TempTree tree;
};

} // namespace

TEST_F(SystemEraseTest, RemovesAWholeTreeWithoutFollowingItsLinks) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    const auto outsideFile = tree.text("outside/keep.txt", "keep");
    tree.text("outside/folder/keep.txt", "keep");
    tree.text("item/a/b/c/deep.txt", "deep");
    tree.file("item/big", 64 * 1024);
    tree.sparseFile("item/sparse", 1 << 30);
    // This gives outside/keep.txt a link count of 2. Removing the item must drop only its own
    // name, which brings the count back to the 1 checked at the end.
    tree.hardLink("outside/keep.txt", "item/hard-link");
    tree.fifo("item/a/pipe");
    // The target is resolved from item/a, so two steps up reach the tree's root and the link
    // really leads to outside/folder. A walk that entered it would delete keep.txt there.
    tree.symlink("../../outside/folder", "item/a/to-folder");
    tree.symlink(outsideFile.string(), "item/to-file");
    tree.unreadableFolder("item/a/locked");
    // The name holds a byte that is not valid UTF-8 and a newline, so it is found again only if
    // names are handled as raw bytes.
    tree.text("item/\xFF\n name", "odd name");
    std::string deep = "item/nest";
    for (int i = 0; i < 100; ++i)
        deep += "/n";
    tree.text(deep + "/leaf", "leaf");

    const auto removed = SystemErase::removeItem(tree.path("item"), environment());
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_FALSE(isPresent(tree.path("item")));
    EXPECT_TRUE(isPresent(tree.path("outside/folder/keep.txt")));
    EXPECT_TRUE(isPresent(outsideFile));
    EXPECT_EQ(fs::hard_link_count(outsideFile), 1u);
}

TEST_F(SystemEraseTest, LinkItemIsRemovedAsTheLink) {
    tree.text("target/inner.txt", "kept");
    struct Case {
        const char* target;
        const char* link;
    };
    // The targets are relative to the tree's root, where the links lie: a folder with content, a
    // file, and nothing at all.
    const Case cases[] = {{"target", "to-folder"}, {"target/inner.txt", "to-file"}, {"missing", "dangling"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = tree.symlink(c.target, c.link);
        const auto removed = SystemErase::removeItem(link, environment());
        ASSERT_TRUE(removed) << removed.error().message;
        EXPECT_FALSE(isPresent(link));
    }
    EXPECT_TRUE(isPresent(tree.path("target/inner.txt")));
}

TEST_F(SystemEraseTest, TrashedItemGoesForGoodWithItsTrashInfo) {
    tree.text("docs/a/x.txt", "x");
    const auto env = environment();
    const auto moved = SystemTrash::moveToTrash(tree.path("docs/a"), env);
    ASSERT_TRUE(moved) << moved.error().message;
    // Without this check the last expectation would also pass if no trash info had ever been
    // written.
    ASSERT_TRUE(isPresent(tree.path("data/Trash/info/a.trashinfo")));

    const auto removed = SystemErase::removeItem(*moved, env);
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_FALSE(isPresent(*moved));
    EXPECT_FALSE(isPresent(tree.path("data/Trash/info/a.trashinfo")));
}

TEST_F(SystemEraseTest, FailuresKeepTheSystemsReason) {
    const auto missing = SystemErase::removeItem(tree.path("missing"), environment());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileManagerError::Kind::notFound);
    EXPECT_EQ(missing.error().code, ENOENT);

    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    const auto kept = tree.text("root-only/folder/file", "kept");
    // The callback answers 1 if the folder was removed, 2 if the refusal had another kind, and 0
    // for the expected permission error.
    const int status = test::runAsUnprivileged([&] {
        const auto removed = SystemErase::removeItem(kept.parent_path(), TrashEnvironment{});
        if (removed)
            return 1;
        return removed.error().kind == FileManagerError::Kind::permissionDenied ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isPresent(kept));

    // Cut at the NUL, the path would name another, existing item.
    const auto other = tree.text("keep/x", "kept");
    // The NUL is added as a counted one-character string, because a plain literal would end there
    // and the path would be just the keep folder.
    const auto cut =
        SystemErase::removeItem(tree.path("keep").string() + std::string(1, '\0') + "/x", environment());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, EINVAL);
    EXPECT_TRUE(isPresent(other));
}

TEST_F(SystemEraseTest, TreesDeeperThanTheDescriptorLimitAreRemovedWhole) {
    // Every level holds a file and a side folder besides the way down, so the walk has to come
    // back up through levels whose folders it had to close.
    std::string level = "item";
    // 400 levels are far more than the 64 descriptors allowed below, while the deepest folder adds
    // only 4 + 400 * 2 = 804 characters to the root's path, so the tree can still be built by
    // path.
    for (int i = 0; i < 400; ++i) {
        tree.text(level + "/file", "f");
        tree.text(level + "/side/leaf", "s");
        level += "/n";
    }
    tree.text(level + "/bottom", "b");
    const auto outside = tree.text("outside.txt", "kept");
    // The limit is lowered in a child so that the test process keeps its own. The child leaves
    // through _exit, which runs no destructors, so the fixture's tree is not cleaned up from
    // there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(77);
        // A failure travels in the exit status as 10 plus the errno: EMFILE, 24 on Linux, exits
        // with 34, and the parent subtracts 10 to print it. The remainder keeps the sum within the
        // eight bits a status holds.
        const auto removed = SystemErase::removeItem(tree.path("item"), TrashEnvironment{});
        ::_exit(removed ? 0 : 10 + removed.error().code % 100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status means something only after a normal exit; a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 77) << "cannot lower the descriptor limit";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "errno " << WEXITSTATUS(status) - 10;
    EXPECT_FALSE(isPresent(tree.path("item")));
    EXPECT_TRUE(isPresent(outside));
}

TEST_F(SystemEraseTest, RefusesAFolderWithAFileSystemMountedInsideTouchingNothing) {
    // Every name the walk could meet before the mount point: none of them may go.
    const auto mountPoint = tree.folder("item/m/mounted");
    for (const char* name : {"item/a", "item/m/b", "item/z", "item/m/y"})
        tree.text(name, "x");
    const int status = test::runWithTmpfsAt(mountPoint, [&] {
        { std::ofstream(mountPoint / "on-the-other-volume") << "kept"; }
        const auto removed = SystemErase::removeItem(tree.path("item"), TrashEnvironment{});
        if (removed)
            return 1;
        if (removed.error().kind != FileManagerError::Kind::otherVolume ||
            removed.error().message != SystemErase::mountedInside)
            return 2;
        // The file on the mounted volume is looked for inside the callback, while the mount is
        // still in place.
        if (!isPresent(mountPoint / "on-the-other-volume"))
            return 3;
        for (const char* name : {"item/a", "item/m/b", "item/z", "item/m/y"}) {
            if (!isPresent(tree.path(name)))
                return 4;
        }
        return 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no permission to mount a file system in a private namespace";
    EXPECT_EQ(status, 0);
}

TEST_F(SystemEraseTest, AFolderPutInTheItemsPlaceAfterItsCheckIsKept) {
    tree.text("folder/item/mine", "mine");
    UniqueFd parent(::open(tree.path("folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(parent);
    const auto swapped = [&](const struct stat& checked) {
        // The checked folder lives on under another name, so its inode number stays in use and the
        // new folder at the old name must have a different one.
        fs::rename(tree.path("folder/item"), tree.path("folder/moved"));
        tree.text("folder/item/theirs", "theirs");
        // The answer is true for the folder that was checked, so the refusal expected below has to
        // come from noticing the swap.
        return S_ISDIR(checked.st_mode);
    };
    const auto removed =
        SystemErase::removeItemIn(parent.get(), "item", swapped, tree.path("folder/item"), environment());
    EXPECT_FALSE(removed);
    EXPECT_TRUE(isPresent(tree.path("folder/item/theirs")));
    EXPECT_TRUE(isPresent(tree.path("folder/moved/mine")));
}

} // namespace kelvarin
