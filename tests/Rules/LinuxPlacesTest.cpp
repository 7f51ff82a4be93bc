/*
 * Checks how RuleSet::withLinuxPlaces() brings Linux paths into the built-in rules.
 * XdgBases::resolve() turns environment variables into base folders, each entry of linuxPlaces()
 * joins a base with a rest, and the resulting text goes to the rule with the same id. The tests
 * build such sets with withPlaces(), for default and for moved bases, and compare them with the
 * plain built-in set or try single paths on them. Tree fixtures handed to
 * RuleMatcher::objectAnchors() show where the object rules settle.
 */
#include "Rules/LinuxPlaces.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Rules/LinuxFootprintRules.h"
#include "Rules/RuleMatcher.h"
#include "Rules/RuleSet.h"

#include "RulesTreeFixture.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

const char* const kPlacesHome = "/home/ann";

// Stands in for getenv(): a name that is not in the map gives null, so "not set" and "set to
// nothing" stay apart. The map moves into the lambda because the returned pointers lead into its
// strings, which have to outlive each lookup.
XdgBases basesFrom(std::map<std::string, std::string> variables) {
    return XdgBases::resolve([variables = std::move(variables)](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

// Default bases, and every base moved elsewhere by an absolute variable.
std::vector<XdgBases> bothLayouts() {
    // The order counts: later tests take index 0 as the default layout and index 1 as the moved
    // one.
    return {XdgBases{}, basesFrom({{"XDG_CACHE_HOME", "/srv/c"},
                                   {"XDG_CONFIG_HOME", "/srv/k"},
                                   {"XDG_DATA_HOME", "/srv/d"},
                                   {"XDG_STATE_HOME", "/srv/t"}})};
}

RuleSet withPlaces(const XdgBases& bases = {}) {
    return RuleSet::builtIn(kPlacesHome, std::nullopt).withLinuxPlaces(bases);
}

// Returns a reference into the list passed in, so the rule set must outlive its use. An unknown id
// is recorded as a failure and the first rule is returned, which lets the test run on; the list
// must therefore not be empty.
template <class Rule> const Rule& byID(const std::vector<Rule>& rules, std::string_view id) {
    const auto found = std::ranges::find(rules, id, &Rule::id);
    if (found == rules.end()) {
        ADD_FAILURE() << "no rule " << id;
        return rules.front();
    }
    return *found;
}

// The pointers lead into the set, which must outlive them and stay unchanged. The lists are joined
// in a fixed order, so an index names the same rule in two sets whose lists have equal lengths;
// the tests that compare before and after rely on this.
std::vector<const CleanupRule*> allCleanupRules(const RuleSet& set) {
    std::vector<const CleanupRule*> rules;
    for (const auto* list : {&set.cleanupRules, &set.selectionRules, &set.objectRules}) {
        for (const auto& rule : *list)
            rules.push_back(&rule);
    }
    return rules;
}

TEST(LinuxPlaces, EveryPlaceBelongsToABuiltInRuleAndParses) {
    const auto set = withPlaces();
    std::set<std::string> ids;
    for (const auto* rule : allCleanupRules(set))
        ids.insert(rule->id);
    for (const auto& rule : set.categoryRules)
        ids.insert(rule.id);
    for (const auto& rule : set.systemDataRules)
        ids.insert(rule.id);

    for (const auto& place : linuxPlaces()) {
        SCOPED_TRACE(std::string(place.id) + " " + std::string(place.rest));
        EXPECT_TRUE(ids.contains(std::string(place.id)));
        // Comparing two bools makes the rule hold both ways: absolute places start with a slash
        // and no others do. Elsewhere the base supplies the beginning, as "~" does for "Videos" in
        // "~/Videos".
        EXPECT_EQ(place.rest.starts_with('/'), place.base == PlaceBase::absolute);
        EXPECT_FALSE(place.rest.starts_with('~'));
        for (auto bases : bothLayouts()) {
            // A user folder the file does not name has no place.
            if (place.base == PlaceBase::userFolder) {
                EXPECT_EQ(bases.text(place.base, place.rest), "");
                bases.userFolders[std::string(place.rest)] = "/srv/u/" + std::string(place.rest);
            }
            EXPECT_TRUE(set.pattern(bases.text(place.base, place.rest)).has_value());
        }
    }
}

// The desktop's user folders carry the user's language (~/Bilder) or lie elsewhere; their categories
// follow them, beside the English names.
TEST(LinuxPlaces, TheUserFoldersOfTheDesktopJoinTheirCategories) {
    XdgBases bases;
    bases.userFolders = {
        {"DOCUMENTS", "/home/ann/Dokumente"},
        {"DESKTOP", "/home/ann/Schreibtisch/"},
        {"DOWNLOAD", "/home/ann/Downloads"},
        {"MUSIC", "/home/ann/Musik"},
        {"PICTURES", "/data/Fotos"},
        {"VIDEOS", "/home/ann/Videos"},
        // Folders no category names, and folders a rule path cannot hold.
        {"TEMPLATES", "/home/ann/Vorlagen"},
        {"PUBLICSHARE", "/home/ann/Öffentlich"},
    };
    const auto set = withPlaces(bases);
    // The trailing slash of Schreibtisch is gone, and DOWNLOAD adds nothing: for this home
    // /home/ann/Downloads is ~/Downloads, already on the list. The same goes for VIDEOS in the
    // media rule.
    EXPECT_EQ(byID(set.categoryRules, "documents.user-folders").paths,
              (std::vector<std::string>{"~/Documents", "~/Desktop", "~/Downloads", "/home/ann/Dokumente",
                                        "/home/ann/Schreibtisch"}));
    EXPECT_EQ(byID(set.categoryRules, "media.user-folders").paths,
              (std::vector<std::string>{"~/Movies", "~/Music", "~/Pictures", "~/Videos", "/home/ann/Musik",
                                        "/data/Fotos"}));
    for (const auto& rule : set.categoryRules) {
        if (rule.id == "documents.user-folders" || rule.id == "media.user-folders")
            continue;
        for (const auto& path : rule.paths)
            EXPECT_EQ(path.find("Vorlagen"), std::string::npos) << rule.id;
    }
    // This holds because DOWNLOAD names the usual ~/Downloads here. A download folder elsewhere
    // also changes where the cleanup rule installers.downloads looks.
    EXPECT_EQ(set.cleanupRules, withPlaces().cleanupRules);
    EXPECT_EQ(set.systemDataRules, withPlaces().systemDataRules);

    for (const char* unusable :
         {"/", "//", "Bilder", "/home/ann/*", "/home/ann/../bob", "/home/ann/./x", ""}) {
        SCOPED_TRACE(unusable);
        XdgBases odd;
        odd.userFolders = {{"PICTURES", unusable}};
        EXPECT_EQ(odd.text(PlaceBase::userFolder, "PICTURES"), "");
        EXPECT_EQ(byID(withPlaces(odd).categoryRules, "media.user-folders").paths,
                  byID(withPlaces().categoryRules, "media.user-folders").paths);
    }
}

TEST(LinuxPlaces, KeepEveryRuleAndAppendAfterItsOwnPaths) {
    const auto builtIn = RuleSet::builtIn(kPlacesHome, std::nullopt);
    for (const auto& bases : bothLayouts()) {
        const auto set = builtIn.withLinuxPlaces(bases);
        ASSERT_EQ(set.cleanupRules.size(), builtIn.cleanupRules.size());
        ASSERT_EQ(set.objectRules.size(), builtIn.objectRules.size());
        EXPECT_EQ(set.selectionRules, builtIn.selectionRules);
        // The built-in footprint rules gain no paths; the Linux ones are whole rules of their own
        // that follow them in order.
        auto footprints = builtIn.footprintRules;
        for (auto& rule : linuxFootprintRules(bases))
            footprints.push_back(std::move(rule));
        EXPECT_EQ(set.footprintRules, footprints);
        const auto before = allCleanupRules(builtIn);
        const auto after = allCleanupRules(set);
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i]->id);
            // std::equal() below takes its length from the first range alone and would read past
            // the end of a shorter second one. This assertion rules that out.
            ASSERT_GE(after[i]->paths.size(), before[i]->paths.size());
            EXPECT_TRUE(
                std::equal(before[i]->paths.begin(), before[i]->paths.end(), after[i]->paths.begin()));
            // Same id, texts, risk, action and conditions; only the paths and the open-files check differ.
            CleanupRule same = *after[i];
            // Setting back the two members that may differ lets one comparison cover all the
            // others. Neither layout sets an ANDROID_ variable, which would change notUsedByAVDs
            // as well.
            same.paths = before[i]->paths;
            same.requiresNotOpen = before[i]->requiresNotOpen;
            EXPECT_EQ(same, *before[i]);
        }
        for (std::size_t i = 0; i < builtIn.categoryRules.size(); ++i) {
            const auto& paths = builtIn.categoryRules[i].paths;
            EXPECT_TRUE(std::equal(paths.begin(), paths.end(), set.categoryRules[i].paths.begin()));
            EXPECT_EQ(set.categoryRules[i].evidence, builtIn.categoryRules[i].evidence);
        }
        for (std::size_t i = 0; i < builtIn.systemDataRules.size(); ++i) {
            const auto& paths = builtIn.systemDataRules[i].paths;
            EXPECT_TRUE(std::equal(paths.begin(), paths.end(), set.systemDataRules[i].paths.begin()));
            EXPECT_EQ(set.systemDataRules[i].explanation, builtIn.systemDataRules[i].explanation);
        }
    }
}

// Equal patterns give equal keys, whatever text they were written as.
std::string key(const PathPattern& pattern) {
    std::string text;
    // The bars keep the parts of a component apart: name "ab" without a prefix ends in "ab||",
    // name "a" with prefix "b" in "a|b|". The kind goes in as a number, so components of different
    // kinds differ even when their texts are equal.
    for (const auto& c : pattern.components) {
        text += "/" + std::to_string(static_cast<int>(c.kind)) + c.name + "|" + c.glob.prefix + "|" +
                c.glob.suffix;
    }
    return text;
}

TEST(LinuxPlaces, NoPatternBelongsToTwoCleanupRules) {
    for (const auto& bases : bothLayouts()) {
        const auto set = withPlaces(bases);
        std::map<std::string, std::string> owners;
        // There are two levels of bookkeeping: own catches a place listed twice in one rule,
        // owners a place claimed by two rules. Object rules are left out because they do share
        // places, as the four Docker ones do.
        for (const auto& rule : set.cleanupRules) {
            std::set<std::string> own;
            for (const auto& pattern : set.patterns(rule.paths)) {
                EXPECT_TRUE(own.insert(key(pattern)).second) << rule.id << " lists a place twice";
                const auto [at, added] = owners.emplace(key(pattern), rule.id);
                EXPECT_TRUE(added || at->second == rule.id)
                    << rule.id << " shares a pattern with " << at->second;
            }
        }
    }
}

TEST(LinuxPlaces, NoCleanupRuleReachesUserDataBesideTheCaches) {
    // Profiles, keys, settings and history that sit next to the places the rules name.
    const char* const risks[] = {
        ".config/google-chrome",
        ".config/google-chrome/Default/Login Data",
        ".config/chromium/Default",
        ".config/mozilla/firefox/p.default-esr",
        ".mozilla/firefox/p.default",
        ".config/Code/User",
        ".config/Code/User/History",
        ".config/Cursor/User",
        ".config/Antigravity",
        ".local/share/keyrings",
        ".local/share/Trash",
        ".local/share/Trash/files/report.pdf",
        ".local/share/flatpak",
        ".var/app/org.mozilla.firefox",
        ".local/share/containers",
        ".local/share/docker",
        ".local/share/pnpm",
        ".local/share/pnpm/pnpm",
        ".docker/config.json",
        ".docker/desktop",
        ".cargo/bin",
        ".gradle/gradle.properties",
        ".local/state/bash",
        ".local/state/nvim/shada",
        ".cache",
        ".config",
        "Downloads/app.AppImage",
        ".local/share/applications",
    };
    // The same places where every XDG base is moved: /srv/k/google-chrome for ~/.config/google-chrome.
    const auto moved = [](std::string_view risk) {
        for (const auto& [from, to] :
             {std::pair{".config/", "/srv/k/"}, std::pair{".local/share/", "/srv/d/"},
              std::pair{".local/state/", "/srv/t/"}, std::pair{".cache/", "/srv/c/"}}) {
            if (risk.starts_with(from))
                return to + std::string(risk.substr(std::string_view(from).size()));
        }
        // A path under none of the four bases stays where it is: ".docker/config.json" is
        // /home/ann/.docker/config.json in both layouts.
        return std::string(kPlacesHome) + "/" + std::string(risk);
    };
    const auto layouts = bothLayouts();
    for (std::size_t layout = 0; layout < layouts.size(); ++layout) {
        const auto set = withPlaces(layouts[layout]);
        for (const char* risk : risks) {
            const auto place = layout == 0 ? std::string(kPlacesHome) + "/" + risk : moved(risk);
            // Inside the place, the place itself, and every folder that holds it: an item there
            // would take the place with it.
            std::vector<std::string> paths{place + "/x"};
            // The loop climbs until no folder part is left: /home/ann/.docker/desktop is followed
            // by /home/ann/.docker, /home/ann and /home. The child "x" added above stands for an
            // arbitrary name, so a rule taking all children by wildcard is caught, while one that
            // names a certain child, such as vms, is allowed.
            for (std::string path = place; !path.empty(); path = std::string(splitAtLastSlash(path).folder))
                paths.push_back(path);
            for (const auto* rule : allCleanupRules(set)) {
                // Object rules anchor a tool's listing (rootless Docker's data folder); the folder
                // itself is never an item.
                if (rule->isObjectRule())
                    continue;
                for (const auto& path : paths) {
                    EXPECT_FALSE(set.ruleMatches(*rule, path)) << rule->id << " matches " << path;
                }
            }
        }
    }
}

TEST(XdgBases, TakeOnlyAbsolutePlainFolders) {
    struct Case {
        const char* value; // null: not set
        const char* cache;
    };
    // Only a trailing slash is dropped: "/x//y/" becomes "/x//y", with the inner double slash
    // kept. A value that cannot be used gives the default folder, just as an unset variable does,
    // and never an empty base.
    const Case cases[] = {
        {.value = nullptr, .cache = "~/.cache"},
        {.value = "/x", .cache = "/x"},
        {.value = "/x//y/", .cache = "/x//y"},
        {.value = "", .cache = "~/.cache"},
        {.value = "x", .cache = "~/.cache"},
        {.value = "cache/here", .cache = "~/.cache"},
        {.value = "~/c", .cache = "~/.cache"},
        // A star would be a wildcard in a rule path; dot components never meet a scanned path.
        {.value = "/home/*", .cache = "~/.cache"},
        {.value = "/x/../y", .cache = "~/.cache"},
        {.value = "/x/./y", .cache = "~/.cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        std::map<std::string, std::string> variables;
        if (c.value)
            variables["XDG_CACHE_HOME"] = c.value;
        const auto bases = basesFrom(variables);
        EXPECT_EQ(bases.cache, c.cache);
        EXPECT_EQ(bases.config, "~/.config");
    }
    const auto all = bothLayouts()[1];
    EXPECT_EQ(all, (XdgBases{.cache = "/srv/c", .config = "/srv/k", .data = "/srv/d", .state = "/srv/t"}));
    // A slash goes between base and rest only when there is a rest; an empty one gives the bare
    // "/srv/c". Home and absolute places follow none of the four variables.
    EXPECT_EQ(all.text(PlaceBase::data, "pnpm/store"), "/srv/d/pnpm/store");
    EXPECT_EQ(all.text(PlaceBase::cache, ""), "/srv/c");
    EXPECT_EQ(all.text(PlaceBase::home, "Videos"), "~/Videos");
    EXPECT_EQ(all.text(PlaceBase::absolute, "/var/log"), "/var/log");
}

TEST(LinuxPlaces, AndroidDevicesFollowTheEmulatorsVariables) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        const char* devices;
    };
    // ANDROID_AVD_HOME names the devices folder itself, the other two a folder above it, to which
    // "/avd" is added. So "/srv/emulator" gives "/srv/emulator/avd", while "/data/avd/" only loses
    // its slash.
    const Case cases[] = {
        {"none set", {}, "~/.android/avd"},
        {"the user home", {{"ANDROID_USER_HOME", "/srv/android"}}, "/srv/android/avd"},
        {"the emulator home over the user home",
         {{"ANDROID_USER_HOME", "/srv/android"}, {"ANDROID_EMULATOR_HOME", "/srv/emulator"}},
         "/srv/emulator/avd"},
        {"the devices folder over both",
         {{"ANDROID_USER_HOME", "/srv/android"}, {"ANDROID_AVD_HOME", "/data/avd/"}},
         "/data/avd"},
        {"a relative folder is ignored", {{"ANDROID_AVD_HOME", "avd"}}, "~/.android/avd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bases = basesFrom(c.variables);
        EXPECT_EQ(bases.androidDevices, c.devices);
        const auto set = withPlaces(bases);
        // The image rule must look for devices in the folder the device rule uses. Had it stayed
        // at ~/.android/avd, devices in a moved folder would go unseen, and the images they need
        // could pass as unused.
        EXPECT_EQ(byID(set.cleanupRules, "android.unused-system-image").notUsedByAVDs, c.devices);
        // Exactly one path is expected: a moved devices folder replaces the usual one here,
        // whereas other rules keep their built-in paths beside the Linux ones.
        EXPECT_EQ(byID(set.cleanupRules, "android.avd").paths,
                  std::vector<std::string>{c.devices + std::string("/*.avd")});
    }
}

TEST(LinuxPlaces, FollowTheCacheVariable) {
    struct Case {
        const char* cacheHome;
        const char* path;
        bool matches;
    };
    // A moved cache replaces ~/.cache as the base, so with "/x" the usual pip folder no longer
    // matches. A relative or empty value is ignored, and the usual folder matches again.
    const Case cases[] = {
        {.cacheHome = "/x", .path = "/x/pip", .matches = true},
        {.cacheHome = "/x", .path = "/home/ann/.cache/pip", .matches = false},
        {.cacheHome = "relative/cache", .path = "/home/ann/.cache/pip", .matches = true},
        {.cacheHome = "relative/cache", .path = "/x/pip", .matches = false},
        {.cacheHome = "", .path = "/home/ann/.cache/pip", .matches = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cacheHome) + " " + c.path);
        const auto set = withPlaces(basesFrom({{"XDG_CACHE_HOME", c.cacheHome}}));
        EXPECT_EQ(set.ruleMatches(byID(set.cleanupRules, "python.pip-cache"), c.path), c.matches);
    }
    // The built-in path stays: a home of the other layout still matches.
    const auto moved = withPlaces(basesFrom({{"XDG_CACHE_HOME", "/x"}}));
    EXPECT_TRUE(
        moved.ruleMatches(byID(moved.cleanupRules, "python.pip-cache"), "/home/ann/Library/Caches/pip"));
    // The cache root itself moves with the variable for the category and System Data rules.
    EXPECT_EQ(byID(moved.categoryRules, "appdata.xdg-cache").paths,
              (std::vector<std::string>{"~/.cache", "/x"}));
    // /var/cache is an absolute place, so the variable does not move it and it still ends the
    // list.
    EXPECT_EQ(byID(moved.systemDataRules, "systemdata.caches").paths.back(), "/var/cache");
    EXPECT_TRUE(moved.mayContainPlace(byID(moved.systemDataRules, "systemdata.caches"), "/x"));
    // With the default the category rule keeps its one path.
    EXPECT_EQ(byID(withPlaces().categoryRules, "appdata.xdg-cache").paths,
              std::vector<std::string>{"~/.cache"});
}

TEST(LinuxPlaces, TheApplicationsRuleSetReadsTheEnvironment) {
    test::TempTree config;
    // The file lies at the top of this tree because XDG_CONFIG_HOME will point at the tree itself.
    // $HOME in it becomes /home/ann, the value HOME gets below.
    config.text("user-dirs.dirs",
                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    const ScopedVariable home("HOME", kPlacesHome);
    const ScopedVariable cache("XDG_CACHE_HOME", "/x");
    const ScopedVariable configHome("XDG_CONFIG_HOME", config.root().c_str());
    const auto set = RuleSet::builtInWithPlaces(kPlacesHome, std::nullopt);
    // These bases are written by hand, to be compared with those read from the environment. config
    // has to be moved as well: XDG_CONFIG_HOME says where user-dirs.dirs lies and is also the base
    // of the config places.
    XdgBases expected{.cache = "/x", .config = config.root().string()};
    expected.userFolders = {{"PICTURES", "/home/ann/Bilder"}, {"DOCUMENTS", "/home/ann/Dokumente"}};
    EXPECT_EQ(set, RuleSet::builtIn(kPlacesHome, std::nullopt).withLinuxPlaces(expected));
    EXPECT_TRUE(set.ruleMatches(byID(set.cleanupRules, "python.pip-cache"), "/x/pip"));
}

TEST(LinuxPlaces, RulesThatWaitForTheirAppRequireClosedFiles) {
    const auto builtIn = RuleSet::builtIn(kPlacesHome, std::nullopt);
    const auto set = builtIn.withLinuxPlaces({});
    const auto before = allCleanupRules(builtIn);
    const auto after = allCleanupRules(set);
    int gained = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i]->id);
        // An open-files check that a rule already has stays, and a rule that lists apps in
        // notRunning gains one. Rules with neither remain without it, as python.pip-cache below.
        EXPECT_EQ(after[i]->requiresNotOpen, before[i]->requiresNotOpen || !before[i]->notRunning.empty());
        gained += after[i]->requiresNotOpen && !before[i]->requiresNotOpen;
    }
    EXPECT_TRUE(byID(set.cleanupRules, "caches.chrome").requiresNotOpen);
    EXPECT_TRUE(byID(set.cleanupRules, "android.unused-system-image").requiresNotOpen);
    EXPECT_FALSE(byID(set.cleanupRules, "python.pip-cache").requiresNotOpen);
    // The number is pinned: a new built-in rule that lists apps in notRunning but has no
    // open-files check of its own raises it, and this line must follow.
    EXPECT_EQ(gained, 15); // browsers and editors, app caches, the system images and the Xcode rows
}

TEST(LinuxPlaces, ObjectRulesAnchorAtTheFirstStoreThatIsThere) {
    const auto set = withPlaces();
    const auto anchoredAt = [&](const ScanTree& tree) {
        std::map<std::string, std::string> result;
        for (const auto& anchor : RuleMatcher::objectAnchors(set, tree)) {
            // Only one folder is kept for each rule id, a later anchor overwriting an earlier one.
            // That suits trees where a rule has a single anchor; the next test collects lists
            // instead.
            result[anchor.rule.id] = tree.path(anchor.node);
        }
        return result;
    };
    const auto serviceOnly = RulesTreeFixture("/")
                                 .file("usr/share/ollama/.ollama/models/blobs/a", 50)
                                 .file("home/linuxbrew/.linuxbrew/Cellar/git/2.0/bin/git", 5)
                                 .file("home/ann/.docker/desktop/vms/0/data/Docker.raw", 80)
                                 .build();
    // The four Docker rules share an anchor because they cover different objects of the same
    // engine. A rule with none of its stores in the tree has no entry at all, as the Docker rules
    // in the second tree show.
    EXPECT_EQ(anchoredAt(serviceOnly), (std::map<std::string, std::string>{
                                           {"llm.ollama-model", "/usr/share/ollama/.ollama/models"},
                                           {"homebrew.old-versions", "/home/linuxbrew/.linuxbrew/Cellar"},
                                           {"docker.stopped-container", "/home/ann/.docker/desktop/vms"},
                                           {"docker.unused-volume", "/home/ann/.docker/desktop/vms"},
                                           {"docker.unused-image", "/home/ann/.docker/desktop/vms"},
                                           {"docker.build-cache", "/home/ann/.docker/desktop/vms"},
                                       }));
    // Both stores present: the rule's earlier path wins, and a home prefix anchors Homebrew.
    const auto both = RulesTreeFixture("/")
                          .file("usr/share/ollama/.ollama/models/blobs/a", 50)
                          .file("home/ann/.ollama/models/blobs/b", 60)
                          .file("home/ann/.linuxbrew/Cellar/git/2.0/bin/git", 5)
                          .build();
    EXPECT_EQ(anchoredAt(both), (std::map<std::string, std::string>{
                                    {"llm.ollama-model", "/home/ann/.ollama/models"},
                                    {"homebrew.old-versions", "/home/ann/.linuxbrew/Cellar"},
                                }));
}

TEST(LinuxPlaces, EveryDockerEngineFoundAnchorsItsOwnObjects) {
    const auto set = withPlaces();
    // Three engines lie side by side: Docker Desktop's virtual machine, a rootless engine in the
    // home and the system's own. The last is a folder without content, yet its presence in the
    // tree is enough for an anchor.
    const auto tree = RulesTreeFixture("/")
                          .file("home/ann/.docker/desktop/vms/0/data/Docker.raw", 80)
                          .file("home/ann/.local/share/docker/overlay2/l/a", 30)
                          .folder("var/lib/docker") // root-only: seen, not read
                          .build();
    std::map<std::string, std::vector<std::string>> anchored;
    for (const auto& anchor : RuleMatcher::objectAnchors(set, tree))
        anchored[anchor.rule.id].push_back(tree.path(anchor.node));
    // The comparison includes the order. Unlike the Ollama rule, which settles on the first store
    // found, each of these rules gets an anchor for all three engines.
    const std::vector<std::string> engines{"/home/ann/.docker/desktop/vms", "/home/ann/.local/share/docker",
                                           "/var/lib/docker"};
    for (const char* id :
         {"docker.stopped-container", "docker.unused-volume", "docker.unused-image", "docker.build-cache"})
        EXPECT_EQ(anchored[id], engines) << id;
    // The disk image is Docker Desktop's alone.
    const auto& disk = byID(set.cleanupRules, "docker.desktop-disk");
    // The object rules reach all three engines, but this cleanup rule must stay with one folder:
    // if it matched /var/lib/docker, the whole data folder of another engine would be offered as
    // Desktop's disk image.
    EXPECT_TRUE(set.ruleMatches(disk, "/home/ann/.docker/desktop/vms"));
    EXPECT_FALSE(set.ruleMatches(disk, "/var/lib/docker"));
    EXPECT_FALSE(set.ruleMatches(disk, "/home/ann/.local/share/docker"));
}

} // namespace
} // namespace kelvarin
