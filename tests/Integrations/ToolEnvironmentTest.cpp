/*
 * Checks the surroundings a tool is run in: a fixed set of environment variables and a private
 * work folder. ToolWorkArea::open prepares the root, and ToolEnvironment::context then makes a new
 * folder under it for a command and ties that folder's life to the context and its copies. File
 * modes are read back with stat, and one check runs as another user to cover ownership.
 */
#include "Integrations/ToolEnvironment.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace kelvarin {
namespace {

// Opening also clears the root, so a second call on the same path removes the work folders made
// through the first.
ToolWorkArea openArea(const std::filesystem::path& root) {
    auto area = ToolWorkArea::open(root);
    EXPECT_TRUE(area) << (area ? "" : area.error());
    return *area;
}

TEST(ToolEnvironment, ToolsSeeOnlyTheFixedVariables) {
    test::TempTree tree;
    const auto area = openArea(tree.path("tools"));
    const ToolLaunch plain{"/usr/bin/npm", "/usr/bin"};
    const auto variables = ToolEnvironment::variables(plain, "/home/u", area, {});
    // The exact count shows that nothing from the test process's own environment slips in. Adding
    // a fixed variable means changing this number and the 19 below.
    EXPECT_EQ(variables.size(), 18u);
    EXPECT_EQ(variables.at("HOME"), "/home/u");
    EXPECT_EQ(variables.at("TMPDIR"), area.root().string());
    // The tool's own folder comes first, so programs beside it win. It is not merged with the
    // system folders, which is why /usr/bin appears twice here.
    EXPECT_EQ(variables.at("PATH"), "/usr/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_EQ(variables.at("LANG"), "en_US.UTF-8");
    // npm writes no debug log into the home's npm cache.
    EXPECT_EQ(variables.at("npm_config_logs_max"), "0");

    const ToolLaunch volta{
        "/home/u/.volta/bin/npm", "/home/u/.volta/bin", {{"VOLTA_HOME", "/home/u/.volta"}}};
    // The launch's own VOLTA_HOME is added to the fixed set: 18 + 1 = 19.
    EXPECT_EQ(ToolEnvironment::variables(volta, "/home/u", area, {}).size(), 19u);
    // Extra variables win over the fixed ones and replace the value, so PATH becomes "/only" with
    // nothing appended.
    const auto extra = ToolEnvironment::variables(plain, "/home/u", area, {{"PATH", "/only"}, {"LANG", "C"}});
    EXPECT_EQ(extra.at("PATH"), "/only");
    EXPECT_EQ(extra.at("LANG"), "C");
}

TEST(ToolWorkArea, WorkFoldersArePrivateFreshAndClearedAtStart) {
    test::TempTree tree;
    const auto root = tree.path("state/kelvarin-tools");
    const auto area = openArea(root);
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(root.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto context1 = ToolEnvironment::context({"/usr/bin/x", "/usr/bin"}, "/home/u", area, {});
    const auto context2 = ToolEnvironment::context({"/usr/bin/x", "/usr/bin"}, "/home/u", area, {});
    ASSERT_TRUE(context1 && context2);
    ASSERT_TRUE(context1->currentDirectory && context2->currentDirectory);
    EXPECT_NE(*context1->currentDirectory, *context2->currentDirectory);
    EXPECT_EQ(context1->currentDirectory->parent_path(), root);
    EXPECT_TRUE(std::filesystem::is_empty(*context1->currentDirectory));
    ASSERT_EQ(::stat(context1->currentDirectory->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file left inside means that clearing must remove folders with contents, not just empty
    // ones.
    tree.text("state/kelvarin-tools/" + context1->currentDirectory->filename().string() + "/.npmrc", "x");
    // Both contexts are still alive here, so reopening the root takes their folders away from
    // under them.
    openArea(root);
    EXPECT_FALSE(std::filesystem::exists(*context1->currentDirectory));
    EXPECT_FALSE(std::filesystem::exists(*context2->currentDirectory));
}

// A command's work folder lives as long as a context that runs commands in it: copies share it,
// and the last one to go removes it with what the tool left there, links removed, never followed.
TEST(ToolWorkArea, AWorkFolderGoesWithTheLastContextHoldingIt) {
    test::TempTree tree;
    const auto area = openArea(tree.path("tools"));
    const auto kept = tree.text("kept/file", "x");
    // Declared outside the block so that the copy outlives the context it was made from.
    std::optional<CommandContext> copy;
    std::filesystem::path folder;
    {
        const auto context = ToolEnvironment::context({"/usr/bin/x", "/usr/bin"}, "/home/u", area, {});
        ASSERT_TRUE(context && context->currentDirectory);
        folder = *context->currentDirectory;
        copy = *context;
        tree.text("tools/" + folder.filename().string() + "/cache/left.txt", "left by the tool");
        // The link leads to the folder of the kept file outside the area. A removal that followed
        // it would delete that file, which the last check would notice.
        std::filesystem::create_symlink(kept.parent_path(), folder / "link");
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder)); // the copy still holds it
    copy.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(area.root()));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST(ToolWorkArea, RefusesAFolderOthersCouldSteer) {
    test::TempTree tree;
    // The mode given at creation can be narrowed by the umask, so chmod sets it again.
    tree.folder("open", 0777);
    ::chmod(tree.path("open").c_str(), 0777);
    tree.folder("target");
    tree.symlink(tree.path("target").string(), "link");
    tree.text("file", "x");
    // Three refusals: a folder that everyone can write to, a link even though it leads to a real
    // folder, and a plain file.
    for (const char* name : {"open", "link", "file"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ToolWorkArea::open(tree.path(name)));
    }
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    // Someone else's private folder: owned by root, opened by an unprivileged user.
    const auto rootOwned = tree.folder("owned", 0700);
    ::chmod(tree.root().c_str(), 0755);
    // The result is 0 when the open was refused. The tree's root was set to 0755 so that the other
    // user can get as far as the folder, and the refusal comes from the folder itself.
    EXPECT_EQ(test::runAsUnprivileged([&] { return ToolWorkArea::open(rootOwned) ? 1 : 0; }), 0);
}

} // namespace
} // namespace kelvarin
