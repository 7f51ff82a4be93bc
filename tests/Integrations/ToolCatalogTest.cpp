/*
 * Checks the table of tool profiles that belong to the cache rules: which versions a rule accepts,
 * how a row is looked up, which arguments it yields and whether a folder named by the tool is the
 * one the rule means. A test first fetches a profile by rule ID and then questions it; no tool is
 * run. Only the folder test needs a real directory tree, since links have to be resolved there.
 */
#include "Integrations/ToolCatalog.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvarin {
namespace {

TEST(ToolCatalog, SupportedVersionsFollowTheTable) {
    struct Case {
        const char* ruleID;
        ToolVersion version;
        bool supported;
    };
    // The versions sit on both sides of the range edges: pip 20.0.2 is out and 20.1.0 in, 26.9.9
    // is in and 27.0.0 out. Yarn 3.6.0 belongs to neither yarn row, so a gap between the two rules
    // is intended.
    const Case cases[] = {
        {"python.pip-cache", {20, 0, 2}, false},    {"python.pip-cache", {20, 1, 0}, true},
        {"python.pip-cache", {26, 9, 9}, true},     {"python.pip-cache", {27, 0, 0}, false},
        {"node.npm-cache", {4, 6, 1}, false},       {"node.npm-cache", {5, 0, 0}, true},
        {"node.npm-cache", {12, 9, 9}, true},       {"node.npm-cache", {13, 0, 0}, false},
        {"node.pnpm-store", {6, 35, 1}, false},     {"node.pnpm-store", {7, 0, 0}, true},
        {"node.pnpm-store", {12, 0, 0}, true},      {"node.yarn-cache", {1, 22, 19}, true},
        {"node.yarn-cache", {3, 6, 0}, false},      {"node.yarn-berry-cache", {3, 6, 0}, false},
        {"node.yarn-berry-cache", {4, 1, 0}, true}, {"node.yarn-berry-cache", {1, 22, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ruleID) + " " + c.version.description());
        const auto* profile = ToolCatalog::profile(c.ruleID);
        // The lookup gives a null pointer for an unknown rule, so the test must stop here before
        // using it.
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->supports(c.version), c.supported);
    }
}

TEST(ToolCatalog, LooksUpRowsByExactRuleID) {
    ASSERT_EQ(ToolCatalog::profiles().size(), 5u);
    const auto* yarn = ToolCatalog::profile("node.yarn-cache");
    const auto* berry = ToolCatalog::profile("node.yarn-berry-cache");
    ASSERT_TRUE(yarn && berry);
    EXPECT_NE(*yarn, *berry);
    // Both yarn rows look for the same programs, so the version is what tells them apart.
    // Comparing sets ignores the order of the names.
    EXPECT_EQ(std::set(yarn->executables.begin(), yarn->executables.end()),
              std::set(berry->executables.begin(), berry->executables.end()));
    // Rule IDs are matched as they stand: a change of case or a trailing space finds nothing.
    EXPECT_EQ(ToolCatalog::profile("Node.yarn-cache"), nullptr);
    EXPECT_EQ(ToolCatalog::profile("node.yarn-cache "), nullptr);
    const auto* pip = ToolCatalog::profile("python.pip-cache");
    // The lists hold arguments only. They start with "-m" because pip is run as a module of the
    // Python interpreter.
    EXPECT_EQ(pip->cleanCommand({24, 0, 0}), (std::vector<std::string>{"-m", "pip", "cache", "purge"}));
    EXPECT_EQ(pip->versionCommand(), (std::vector<std::string>{"-m", "pip", "--version"}));
}

TEST(ToolCatalog, ReportedFoldersMatchTheRuleFolder) {
    test::TempTree tree;
    const auto cache = tree.folder("home/.npm/_cacache").string();
    tree.folder("home/.cache/pip");
    tree.symlink(tree.path("home/.npm").string(), "npm-link");
    const auto pip = tree.path("home/.cache/pip").string();
    const auto* npm = ToolCatalog::profile("node.npm-cache");
    const auto* pipProfile = ToolCatalog::profile("python.pip-cache");
    const auto* yarn = ToolCatalog::profile("node.yarn-cache");
    struct Case {
        const char* what;
        const ToolProfile* profile;
        std::string reported;
        std::string folder;
        bool matches;
    };
    // Tools report different levels of the cache path, and the profile makes up for it. npm names
    // the parent, so "_cacache" is appended to home/.npm; yarn names a child, so <cache>/v6 is
    // taken back to <cache>; pip names the folder itself. Quotes and a line break around the path
    // are stripped, and text that is not an absolute path never matches.
    const Case cases[] = {
        {"appending", npm, tree.path("home/.npm").string(), cache, true},
        {"quoted with a line break", npm, "\"" + tree.path("home/.npm").string() + "\"\n", cache, true},
        {"trailing slash", pipProfile, pip + "/", pip, true},
        {"through a link", npm, tree.path("npm-link").string(), cache, true},
        {"parent", yarn, cache + "/v6", cache, true},
        {"a word", pipProfile, "undefined", pip, false},
        {"a relative path", pipProfile, ".cache/pip", pip, false},
        {"another folder", pipProfile, pip + "/other", pip, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.profile->matchesFolder(c.reported, c.folder), c.matches);
    }
    // Trimming trailing slashes must leave the root path whole.
    EXPECT_EQ(canonicalToolPath("/"), "/");
    // The "." is dropped, "x" is cancelled by ".." although it doesn't exist, and the trailing
    // slash goes.
    EXPECT_EQ(canonicalToolPath(pip + "/./x/../"), pip);
}

} // namespace
} // namespace kelvarin
