/*
 * Lays out fake tools in a temporary tree and checks where ToolLocator finds them. Both the home
 * and the file system root of the locator point into that tree, so tools installed on the machine
 * play no part. Tests reach the search either through launches(), which starts from a catalog
 * profile, or through candidates() with the places that objectPlaces() lists for a tool. The nvm
 * and Xcode cases depend on what is on disk when the locator is asked, so files must be laid out
 * first.
 */
#include "Integrations/ToolLocator.h"

#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

class ToolLocatorTest : public ::testing::Test {
protected:
    // System places such as /usr/bin are looked up below root, while home is passed separately and
    // lies inside the same tree.
    ToolLocator locator() const { return {.home = tree.path("home").string(), .root = tree.root().string()}; }
    void tool(const std::string& relative) { test::fakeTool(tree, relative, "exit 0"); }
    std::string at(const std::string& relative) const { return tree.path(relative).string(); }

    // GoogleTest builds a new fixture for each test, so no test sees the tools laid out by
    // another.
    test::TempTree tree{test::toolFolder()};
};

TEST_F(ToolLocatorTest, NodeToolsNeedNodeBesideThem) {
    tool("opt/homebrew/bin/npm");
    tool("opt/homebrew/bin/node");
    tool("usr/local/bin/npm");
    tool("usr/local/bin/pnpm");
    tool("usr/local/bin/yarn");
    // Only the Homebrew npm has node in the same folder, so the one in usr/local/bin is skipped.
    // Yarn is dropped for the same reason, whereas pnpm is accepted without node.
    const auto npm = locator().launches(*ToolCatalog::profile("node.npm-cache"));
    ASSERT_EQ(npm.size(), 1u);
    EXPECT_EQ(npm[0], (ToolLaunch{at("opt/homebrew/bin/npm"), at("opt/homebrew/bin")}));
    EXPECT_TRUE(locator().launches(*ToolCatalog::profile("node.yarn-cache")).empty());
    EXPECT_EQ(locator().launches(*ToolCatalog::profile("node.pnpm-store")).size(), 1u);
}

TEST_F(ToolLocatorTest, OneCandidatePerResolvedFileAndOnlyRealExecutables) {
    tool("real/docker");
    tree.folder("opt/homebrew/bin");
    tree.folder("usr/local/bin");
    tree.symlink(at("real/docker"), "usr/local/bin/docker");
    // Both links resolve to real/docker, so they count as one candidate. It is reported by the
    // path of the link in usr/local/bin, not by that of its target.
    tree.symlink(at("real/docker"), "opt/homebrew/bin/docker");
    tree.text("usr/bin/docker", "not executable");
    // A folder normally has execute bits too, so checking the mode alone would take it for a
    // program.
    tree.folder("usr/bin/ollama");
    const auto docker = locator().candidates({"docker"}, locator().objectPlaces(ObjectTool::docker), false);
    ASSERT_EQ(docker.size(), 1u);
    EXPECT_EQ(docker[0].executable, at("usr/local/bin/docker"));
    EXPECT_TRUE(locator().candidates({"ollama"}, locator().objectPlaces(ObjectTool::ollama), false).empty());
}

// Each tool exists in one place only, so finding it proves that this place is searched. The tree's
// "home" serves twice: as the user's home for .npm-global and as /home for linuxbrew.
TEST_F(ToolLocatorTest, LinuxPlacesAreSearchedAfterTheOthers) {
    tool("usr/bin/python3");
    tool("home/.npm-global/bin/npm");
    tool("home/.npm-global/bin/node");
    tool("home/linuxbrew/.linuxbrew/bin/brew");
    tool("usr/bin/docker");
    const auto pip = locator().launches(*ToolCatalog::profile("python.pip-cache"));
    ASSERT_EQ(pip.size(), 1u);
    EXPECT_EQ(pip[0].binDirectory, at("usr/bin"));
    ASSERT_EQ(locator().launches(*ToolCatalog::profile("node.npm-cache")).size(), 1u);
    EXPECT_EQ(locator().candidates({"brew"}, locator().objectPlaces(ObjectTool::homebrew), false).size(), 1u);
    EXPECT_EQ(locator().candidates({"docker"}, locator().objectPlaces(ObjectTool::docker), false).size(), 1u);
}

TEST_F(ToolLocatorTest, VoltaCarriesItsHome) {
    tool("home/.volta/bin/npm");
    tool("home/.volta/bin/node");
    const auto npm = locator().launches(*ToolCatalog::profile("node.npm-cache"));
    ASSERT_EQ(npm.size(), 1u);
    // VOLTA_HOME is the parent of the bin folder in which npm was found.
    EXPECT_EQ(npm[0].environment, (std::map<std::string, std::string>{{"VOLTA_HOME", at("home/.volta")}}));
}

TEST_F(ToolLocatorTest, NvmFollowsItsDefaultAlias) {
    for (const char* v : {"v18.19.0", "v20.11.1", "v21.6.0"})
        tree.folder(std::string("home/.nvm/versions/node/") + v + "/bin");
    tree.folder("home/.nvm/versions/node/system");
    // Neither this name nor "system" is a version. Compared as text, "vnext" would sort after
    // "v21.6.0", so picking the newest must leave it out.
    tree.folder("home/.nvm/versions/node/vnext");
    struct Case {
        std::optional<std::string> alias;
        std::string chosen;
    };
    // The alias "20" with its line break is trimmed and selects v20.11.1, and a full version
    // selects itself. An alias that names no installed version, such as "lts/iron" or "22", falls
    // back to the newest one, as does an empty or missing file.
    const Case cases[] = {
        {"20\n", "v20.11.1"},     {"lts/iron", "v21.6.0"}, {"", "v21.6.0"},  {std::nullopt, "v21.6.0"},
        {"v18.19.0", "v18.19.0"}, {"22", "v21.6.0"},       {"2", "v21.6.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias.value_or("(no file)"));
        // Clears the file of the previous case, or the case without a file would read the old
        // alias.
        std::filesystem::remove(tree.path("home/.nvm/alias/default"));
        if (c.alias)
            tree.text("home/.nvm/alias/default", *c.alias);
        EXPECT_EQ(locator().nvmBinDirectory(), at("home/.nvm/versions/node/" + c.chosen + "/bin"));
    }
}

TEST_F(ToolLocatorTest, NvmWithoutVersionsGivesNoPlace) {
    // The versions folder exists but holds no version, which must give no place rather than a path
    // to "system".
    tree.folder("home/.nvm/versions/node/system");
    EXPECT_EQ(locator().nvmBinDirectory(), std::nullopt);
}

TEST_F(ToolLocatorTest, SimulatorToolNeedsAnXcodeApplication) {
    EXPECT_TRUE(locator().objectPlaces(ObjectTool::simctl).empty());
    tool("Applications/Xcode.app/Contents/Developer/usr/bin/simctl");
    // The fake Xcode makes the place appear, but the place is usr/bin under the root, not the
    // folder inside the application where simctl lies.
    EXPECT_EQ(locator().objectPlaces(ObjectTool::simctl), (std::vector<ToolLocator::Place>{{at("usr/bin")}}));
}

} // namespace
} // namespace kelvarin
