#include "Rules/Classifier.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/RuleMatcher.h"
#include "Rules/SystemDataClassifier.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include "RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace kelvarin {
namespace {

// A home laid out as the tools lay it out on Linux, scanned from disk.
class LinuxHome : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [path, expected] : positives)
            home.file(path + "/data", 40'000);
        home.text(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/pyvenv.cfg", "home = /usr/bin\n");
        home.file("Android/Sdk/system-images/android-34/google_apis/x86_64/system.img", 40'000);
        home.file("Downloads/tool_1.0_amd64.deb", 40'000);
        for (const char* path : negatives)
            home.file(path, 30'000);
        tree = Scanner().scan(ScanConfiguration(home.root().string(), 1000, 2)).tree;
    }

    std::string root() const { return home.root().string(); }
    NodeID node(std::string_view relative) const { return test::RulesTreeFixture::find(tree, relative); }

    // Every match of the set, by path relative to the home.
    std::map<std::string, std::string> matched(const RuleSet& rules) const {
        const RuleMatcher matcher(rules);
        MatchContext context;
        context.facts = matcher.matchTree(
            tree,
            [](std::string_view path) {
                struct stat info {};
                return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            },
            [](std::string_view) { return std::optional<std::set<std::string>>(std::set<std::string>{}); });
        context.asOf = std::chrono::system_clock::now();
        std::map<std::string, std::string> result;
        for (const auto& m : matcher.match(tree, context))
            result[tree.path(m.node).substr(root().size() + 1)] = m.rule->id;
        return result;
    }

    struct Expected {
        const char* rule;
        DataCategory category;
    };
    const std::map<std::string, Expected> positives{
        {".cache/pip", {"python.pip-cache", DataCategory::developer}},
        {".npm/_cacache", {"node.npm-cache", DataCategory::developer}},
        {".cache/yarn", {"node.yarn-cache", DataCategory::developer}},
        {".local/share/pnpm/store", {"node.pnpm-store", DataCategory::developer}},
        {".cache/Homebrew", {"homebrew.downloads", DataCategory::developer}},
        {".cargo/registry/cache", {"rust.cargo-cache", DataCategory::developer}},
        {".gradle/caches", {"android.gradle-cache", DataCategory::developer}},
        {".docker/desktop/vms", {"docker.desktop-disk", DataCategory::developer}},
        {".cache/google-chrome", {"caches.chrome", DataCategory::appData}},
        {".cache/mozilla/firefox", {"caches.firefox", DataCategory::appData}},
        {".cache/BraveSoftware/Brave-Browser", {"caches.brave", DataCategory::appData}},
        {".config/Code/CachedData", {"caches.vscode", DataCategory::appData}},
        {".config/Cursor/GPUCache", {"ai-coding.cursor-caches", DataCategory::appData}},
        {".ollama/models", {"llm.ollama-models", DataCategory::appData}},
    };
    // Data of the same tools that no rule may offer.
    const std::vector<const char*> negatives{
        ".config/Code/User/settings.json",
        ".config/Cursor/User/globalStorage/state.vscdb",
        ".config/google-chrome/Default/Login Data",
        ".config/mozilla/firefox/p.default-esr/places.sqlite",
        ".local/share/pnpm/pnpm",
        ".local/share/keyrings/login.keyring",
        ".local/share/Trash/files/report.pdf",
        ".local/state/wireplumber/restore-stream",
        ".docker/config.json",
        ".cargo/bin/cargo",
        "Downloads/Editor.AppImage",
    };

    test::TempTree home;
    ScanTree tree;
};

TEST_F(LinuxHome, PlacesMatchTheirRulesAndCategories) {
    const auto rules = RuleSet::builtIn(root(), std::nullopt).withLinuxPlaces({});
    auto expected = std::map<std::string, std::string>{
        {".cache/pypoetry/virtualenvs/app-Xy12-py3.11", "python.venv"},
        {"Android/Sdk/system-images/android-34/google_apis/x86_64", "android.unused-system-image"},
        {"Downloads/tool_1.0_amd64.deb", "installers.downloads"},
    };
    for (const auto& [path, e] : positives)
        expected[path] = e.rule;
    // Negatives included: nothing else matches.
    EXPECT_EQ(matched(rules), expected);

    const auto classification = Classifier(rules).classify(tree);
    for (const auto& [path, e] : positives) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(node(path).isNone());
        EXPECT_EQ(classification.category(node(path), tree), e.category);
    }
    EXPECT_EQ(classification.category(node("Android/Sdk"), tree), DataCategory::developer);
    EXPECT_EQ(classification.category(node("Downloads"), tree), DataCategory::documents);
    EXPECT_EQ(classification.category(node(".config/Code/User"), tree), DataCategory::appData);
    EXPECT_EQ(classification.totals.grandTotal(), tree.allocatedSize(tree.root));

    // The built-in places alone find only the caches whose Linux place is the same.
    EXPECT_EQ(matched(RuleSet::builtIn(root(), std::nullopt)),
              (std::map<std::string, std::string>{{".npm/_cacache", "node.npm-cache"},
                                                  {".cargo/registry/cache", "rust.cargo-cache"},
                                                  {".gradle/caches", "android.gradle-cache"},
                                                  {".ollama/models", "llm.ollama-models"}}));
}

TEST_F(LinuxHome, SystemDataFindsTheXdgFolders) {
    const auto rules = RuleSet::builtIn(root(), std::nullopt).withLinuxPlaces({});
    std::map<std::string, std::string> parts;
    for (const auto& place : SystemDataClassifier(rules).classify(tree).places) {
        parts[tree.path(place.node).substr(root().size() + 1)] = place.rule.id;
    }
    EXPECT_EQ(parts.at(".cache"), "systemdata.caches");
    EXPECT_EQ(parts.at(".config"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".local/share"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".local/state"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".docker/desktop/vms"), "systemdata.virtual-machines");
}

} // namespace
} // namespace kelvarin
