/*
 * Runs the rules against homes laid out on disk as on Linux and checks what they offer and how
 * they classify it. Each test has a temporary tree scanned into a ScanTree, makes a RuleSet and
 * hands both to RuleMatcher, Classifier or SystemDataClassifier. The LinuxHome fixture uses the
 * default places, while the later tests set HOME and XDG variables and let the program derive its
 * rules from them. There the variables must be in place before the rules are made, and the scan
 * starts from a resolved path, since matches are compared by the paths the tree holds.
 */
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/Classifier.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/RuleMatcher.h"
#include "Rules/SystemDataClassifier.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include "RulesTreeFixture.h"
#include "tests/Support/ScopedVariable.h"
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
        // A Python virtual environment carries a pyvenv.cfg at its top, so this folder needs a
        // file of that name instead of the usual data file.
        home.text(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/pyvenv.cfg", "home = /usr/bin\n");
        home.file("Android/Sdk/system-images/android-34/google_apis/x86_64/system.img", 40'000);
        home.file("Downloads/tool_1.0_amd64.deb", 40'000);
        // The negatives are files themselves, so no name is appended. They lie in the scanned home
        // so that a rule reaching too far shows up as an extra match.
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
        // Matching takes two passes over one tree: matchTree() gathers facts, then match() reads
        // them from the context. The first callback goes back to disk, so the temporary home must
        // still exist; lstat does not follow links, so a link to a file is no regular file here.
        // The second answers each path with a present but empty set, which is not the same as
        // nullopt.
        context.facts = matcher.matchTree(
            tree,
            [](std::string_view path) {
                struct stat info {};
                return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            },
            [](std::string_view) { return std::optional<std::set<std::string>>(std::set<std::string>{}); });
        context.asOf = std::chrono::system_clock::now();
        std::map<std::string, std::string> result;
        // The cut takes off the root and its slash: with root "/t", "/t/.cache/pip" becomes
        // ".cache/pip". A match on the root itself would make substr throw.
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
    // Empty braces stand for the default bases, ~/.cache, ~/.config and so on, so XDG variables of
    // the machine running the test do not move these places.
    const auto rules = RuleSet::builtIn(root(), std::nullopt).withLinuxPlaces({});
    // These three finds are laid out by hand in SetUp(). The positives join them below, so the
    // comparison covers the complete result and a single extra match fails it.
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
    // Category and offer are separate answers: no cleanup rule matches these three folders
    // themselves, and .config/Code/User even holds one of the negatives, yet each has a category.
    EXPECT_EQ(classification.category(node("Android/Sdk"), tree), DataCategory::developer);
    EXPECT_EQ(classification.category(node("Downloads"), tree), DataCategory::documents);
    EXPECT_EQ(classification.category(node(".config/Code/User"), tree), DataCategory::appData);
    // The totals must come to the size of the root. If a nested place such as .cache/pip were
    // counted once by itself and again within its parent, the sum would exceed it.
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
    // at() throws for a folder that was not reported, so a missing one cannot pass as an empty
    // string. Further places in the map are allowed and not looked at.
    EXPECT_EQ(parts.at(".cache"), "systemdata.caches");
    EXPECT_EQ(parts.at(".config"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".local/share"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".local/state"), "systemdata.app-data");
    EXPECT_EQ(parts.at(".docker/desktop/vms"), "systemdata.virtual-machines");
}

// $HOME reaches the home through a link, the home's own or one above it (/home -> var/home), and the
// XDG folders may be written through it as well. The scan holds the home where it lies and never
// follows the link: the rules the program makes from its environment find the caches there.
TEST(LinuxHomeThroughALink, TheRulesOfTheEnvironmentFindTheCachesWhereTheScanHoldsThem) {
    test::TempTree disk;
    disk.file("var/homes/u/.cache/pip/wheel", 40'000);
    disk.file("var/homes/u/.config/Code/CachedData/blob", 40'000);
    disk.file("var/homes/u/.npm/_cacache/index", 40'000);
    disk.file("var/homes/u/Documents/report.pdf", 40'000);
    disk.symlink("var/homes/u", "home");
    disk.symlink("var/homes", "homes");
    // The temporary folder can itself lie behind a link. Its real path is taken first because the
    // expected keys must be spelled exactly as tree.path() gives them.
    const auto root = FileSystemEnvironment::realPath(disk.root().string());
    ASSERT_TRUE(root.has_value());
    const ScanTree tree = Scanner().scan(ScanConfiguration(*root, 1000, 2)).tree;
    const std::string real = *root + "/var/homes/u";
    const std::map<std::string, std::string> expected = {
        {real + "/.cache/pip", "python.pip-cache"},
        {real + "/.config/Code/CachedData", "caches.vscode"},
        {real + "/.npm/_cacache", "node.npm-cache"},
    };
    struct Case {
        const char* link;
        bool xdgThroughTheLink; // XDG_CACHE_HOME and XDG_CONFIG_HOME written in the named home
    };
    // Both kinds of link are crossed with XDG folders written and not written through them. The
    // four cases share one scanned tree; only the environment and the rules made from it change.
    for (const Case c :
         {Case{"home", false}, Case{"home", true}, Case{"homes/u", false}, Case{"homes/u", true}}) {
        const std::string named = disk.path(c.link).string();
        SCOPED_TRACE(named + (c.xdgThroughTheLink ? " with XDG folders" : ""));
        const ScopedVariable home("HOME", named.c_str());
        // The string behind c_str() dies at the end of this declaration, so its text has to be
        // taken over during construction; a kept pointer would dangle.
        const ScopedVariable cache("XDG_CACHE_HOME",
                                   c.xdgThroughTheLink ? (named + "/.cache").c_str() : nullptr);
        const ScopedVariable config("XDG_CONFIG_HOME",
                                    c.xdgThroughTheLink ? (named + "/.config").c_str() : nullptr);
        const RuleSet rules =
            RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt);
        std::map<std::string, std::string> matched;
        // An empty context is enough: these three rules match without the facts that the fixture
        // gathers in matched().
        for (const auto& m : RuleMatcher(rules).match(tree, MatchContext{}))
            matched[tree.path(m.node)] = m.rule->id;
        EXPECT_EQ(matched, expected);
    }
}

// A German desktop names the user folders in German in user-dirs.dirs: the rules the program makes
// from its environment count Bilder and Musik as media and Dokumente and Schreibtisch as documents,
// in a home reached through a link as well.
TEST(LinuxHomeInAnotherLanguage, TheDesktopsUserFoldersHaveTheirCategories) {
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "home through a link" : "home");
        test::TempTree disk;
        for (const char* file : {"Bilder/urlaub.jpg", "Musik/lied.flac", "Dokumente/brief.odt",
                                 "Schreibtisch/notiz.txt", "Vorlagen/leer.odt"})
            disk.file("var/homes/u/" + std::string(file), 40'000);
        // $HOME stands literally in the file and is filled in from the environment. In the second
        // pass that gives paths through the link, such as homes/u/Bilder, while the scan holds
        // var/homes/u/Bilder; the rules have to bring the two together.
        disk.text("var/homes/u/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                                        "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                                                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                        "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
        disk.symlink("var/homes", "homes");
        const auto root = FileSystemEnvironment::realPath(disk.root().string());
        ASSERT_TRUE(root.has_value());
        const std::string named = throughALink ? disk.path("homes/u").string() : *root + "/var/homes/u";
        const ScopedVariable home("HOME", named.c_str());
        // With this variable out of the way, user-dirs.dirs is looked for in the home's own
        // .config. A value from the machine running the test would lead elsewhere.
        const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
        const ScanTree tree = Scanner().scan(ScanConfiguration(*root + "/var/homes/u", 1000, 2)).tree;
        const RuleSet rules =
            RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt);
        const auto classification = Classifier(rules).classify(tree);
        const auto categoryOf = [&](std::string_view folder) {
            const NodeID node = test::RulesTreeFixture::find(tree, folder);
            // A fatal ASSERT returns without a value, which a lambda that returns a category
            // cannot do, hence EXPECT.
            EXPECT_FALSE(node.isNone()) << folder;
            return classification.category(node, tree);
        };
        EXPECT_EQ(categoryOf("Bilder"), DataCategory::media);
        EXPECT_EQ(categoryOf("Musik"), DataCategory::media);
        EXPECT_EQ(categoryOf("Dokumente"), DataCategory::documents);
        EXPECT_EQ(categoryOf("Schreibtisch"), DataCategory::documents);
        // The file names Vorlagen too, as the templates folder, but no category takes it: being
        // listed there is not enough.
        EXPECT_EQ(categoryOf("Vorlagen"), std::nullopt);
    }
}

// A French desktop downloads into ~/Téléchargements: the installers the program's own rules offer
// are those lying there; ~/Downloads is then a folder like any other.
TEST(LinuxHomeInAnotherLanguage, InstallersAreLookedForInTheDesktopsDownloadFolder) {
    struct Case {
        const char* name;
        const char* userDirs; // none: no user-dirs.dirs
        std::set<std::string> offered;
    };
    const std::set<std::string> inTheFrenchFolder{"Téléchargements/outil_1.0_amd64.deb",
                                                  "Téléchargements/outil-1.0.x86_64.rpm",
                                                  "Téléchargements/Outil.dmg"};
    const std::set<std::string> inDownloads{"Downloads/ancien_0.9_amd64.deb"};
    // The first case moves the offer to the French folder, the other three keep it in ~/Downloads.
    // The value "$HOME/" names the home itself; it counts as no download folder, so installers are
    // still looked for in the usual place.
    const Case cases[] = {
        {.name = "the desktop names a French folder",
         .userDirs = "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
         .offered = inTheFrenchFolder},
        {.name = "the desktop names the English folder",
         .userDirs = "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
         .offered = inDownloads},
        {.name = "the desktop names none", .userDirs = nullptr, .offered = inDownloads},
        {.name = "the download folder is disabled",
         .userDirs = "XDG_DOWNLOAD_DIR=\"$HOME/\"\n",
         .offered = inDownloads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree disk;
        // Both folders are filled in each case, so an installer offered from the wrong one appears
        // in the result.
        for (const auto* files : {&inTheFrenchFolder, &inDownloads})
            for (const std::string& file : *files)
                disk.file("u/" + file, 40'000);
        // An AppImage is the program itself, not a package to install, so it is in neither
        // expected set, even when this is the download folder.
        disk.file("u/Téléchargements/Editor.AppImage", 40'000);
        if (c.userDirs)
            disk.text("u/.config/user-dirs.dirs", c.userDirs);
        const auto root = FileSystemEnvironment::realPath(disk.root().string());
        ASSERT_TRUE(root.has_value());
        const std::string home = *root + "/u";
        const ScopedVariable named("HOME", home.c_str());
        const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
        const ScanTree tree = Scanner().scan(ScanConfiguration(home, 1000, 2)).tree;
        const RuleSet rules =
            RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt);
        std::set<std::string> offered;
        // Other rules may match in this home as well; only the finds of the installer rule are
        // compared, by their path below the home.
        for (const auto& m : RuleMatcher(rules).match(tree, MatchContext{}))
            if (m.rule->id == "installers.downloads")
                offered.insert(tree.path(m.node).substr(home.size() + 1));
        EXPECT_EQ(offered, c.offered);
    }
}

} // namespace
} // namespace kelvarin
