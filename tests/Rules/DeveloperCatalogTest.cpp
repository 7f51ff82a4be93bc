/*
 * Checks the lookups that turn tool and rule IDs into the titles, symbols, tints and app details
 * shown to a user. A known ID gets its row from the catalog, while an unknown one gets a title
 * made from the ID itself and generic values for the rest. The tests pin down both paths, and also
 * how a project's usage changes a title and how a project name is read from a derived data folder.
 * The lookups are static, so the tests need no setup and can run in any order.
 */
#include "Rules/DeveloperCatalog.h"
#include "Rules/CleanupRule.h"
#include "Rules/RuleSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvarin {
namespace {

TEST(DeveloperCatalog, KnowsEveryDeveloperRuleOnce) {
    const auto& ids = DeveloperCatalog::itemRuleIDs();
    EXPECT_EQ(ids.size(), 37u);
    // A set drops duplicates, so the same size as the list means that no ID occurs twice.
    EXPECT_EQ(std::set<std::string_view>(ids.begin(), ids.end()).size(), 37u);
    const RuleSet rules = RuleSet::builtIn("/home/user", std::nullopt);
    std::set<std::string> ruleIDs;
    // An ID counts as known if it belongs to a cleanup, object or selection rule; one used just by
    // another kind of rule would fail below. Adding or removing a catalog row also means changing
    // the count of 37 above.
    for (const auto* group : {&rules.cleanupRules, &rules.objectRules, &rules.selectionRules})
        for (const CleanupRule& rule : *group)
            ruleIDs.insert(rule.id);
    // Every row names a built-in rule, so a typo never leaves a rule with a made-up title.
    for (std::string_view id : ids)
        EXPECT_TRUE(ruleIDs.contains(std::string(id))) << id;
    EXPECT_EQ(DeveloperCatalog::toolIDs().size(), 9u);
}

TEST(DeveloperCatalog, LooksUpToolsExactlyAndMakesUpTheRest) {
    struct Case {
        std::string id;
        std::string name;
        std::string summary;
        std::string symbol;
    };
    // Lookup is case-sensitive. "Xcode" misses the "xcode" row and still yields the name Xcode, so
    // it takes the summary and symbol to tell the two apart. A made-up name turns hyphens into
    // spaces and capitalizes the first letter, as in "my-tool" to "My tool"; an empty ID gives an
    // empty name.
    const Case cases[] = {
        {.id = "xcode",
         .name = "Xcode",
         .summary = "Build data, simulators and device files",
         .symbol = "hammer.fill"},
        {.id = "Xcode", .name = "Xcode", .summary = "Developer data", .symbol = "shippingbox.fill"},
        {.id = "files", .name = "Files", .summary = "Developer data", .symbol = "shippingbox.fill"},
        {.id = "caches",
         .name = "Caches",
         .summary = "Copies apps download again when they need them",
         .symbol = "tray.full.fill"},
        {.id = "Caches", .name = "Caches", .summary = "Developer data", .symbol = "shippingbox.fill"},
        {.id = "my-tool", .name = "My tool", .summary = "Developer data", .symbol = "shippingbox.fill"},
        {.id = "", .name = "", .summary = "Developer data", .symbol = "shippingbox.fill"},
    };
    for (const Case& c : cases) {
        const auto tool = DeveloperCatalog::tool(c.id);
        EXPECT_EQ(tool.name, c.name) << c.id;
        EXPECT_EQ(tool.summary, c.summary) << c.id;
        EXPECT_EQ(tool.symbol, c.symbol) << c.id;
    }
    using Tint = DeveloperCatalog::Tint;
    // Kind and category are compared together: a fixed tint may name a category or, as for
    // installers, none, and that differs from a tint of the rules kind, which has none either.
    const std::pair<std::string, Tint> tints[] = {
        {"xcode", Tint{Tint::Kind::rules, std::nullopt}},
        {"caches", Tint{Tint::Kind::fixed, DataCategory::appData}},
        {"logs", Tint{Tint::Kind::fixed, DataCategory::appData}},
        {"temporary", Tint{Tint::Kind::fixed, DataCategory::system}},
        {"installers", Tint{Tint::Kind::fixed, std::nullopt}},
    };
    for (const auto& [id, tint] : tints)
        EXPECT_EQ(DeveloperCatalog::tool(id).tint, tint) << id;
    // The order of the bundle IDs matters in this comparison.
    EXPECT_EQ(DeveloperCatalog::tool("llm").bundleIDs,
              (std::vector<std::string>{"ai.elementlabs.lmstudio", "com.electron.ollama"}));
}

TEST(DeveloperCatalog, ItemsAndMadeUpTitles) {
    const auto avd = DeveloperCatalog::item("android.avd");
    EXPECT_EQ(avd.title, "Emulators");
    EXPECT_EQ(avd.noun, DeveloperCatalog::Noun::devices);
    EXPECT_EQ(avd.app, "Android Studio");
    EXPECT_EQ(avd.bundleID, "com.google.android.studio");
    // No row has this ID, so the title comes from the text after the first dot and the item is
    // flagged as made up.
    const auto venv = DeveloperCatalog::item("pyx.venv");
    EXPECT_EQ(venv.title, "Venv");
    EXPECT_EQ(venv.symbol, "folder.fill");
    EXPECT_TRUE(venv.isTitleMadeUp);
    // Just the first part is dropped; later dots and hyphens both become spaces.
    EXPECT_EQ(DeveloperCatalog::item("pyx.some-thing.big").title, "Some thing big");
    // The System Cleanup rules label themselves; both temporary rules share one label.
    const auto chrome = DeveloperCatalog::item("caches.chrome");
    EXPECT_EQ(chrome.title, "Google Chrome");
    EXPECT_EQ(chrome.bundleID, "com.google.Chrome");
    EXPECT_FALSE(chrome.isTitleMadeUp);
    EXPECT_EQ(DeveloperCatalog::item("temporary.system-items").title, "Temporary items");
    EXPECT_EQ(DeveloperCatalog::item("temporary.user-items").symbol, "clock.fill");
    // A known ID at the front is not enough: with "extra" appended the lookup misses, and the
    // title is built from "chrome.extra".
    EXPECT_EQ(DeveloperCatalog::item("caches.chrome.extra").title, "Chrome extra");
    // Without a dot there is nothing to build from, so the title is empty.
    EXPECT_EQ(DeveloperCatalog::item("nodot").title, "");
    // The empty part between the two dots leaves no leading space, and the capital goes to the b.
    EXPECT_EQ(DeveloperCatalog::item("a..b").title, "B");
}

TEST(DeveloperCatalog, TitlesByProjectUsage) {
    using enum ProjectUsage;
    struct Case {
        std::string rule;
        std::optional<ProjectUsage> usage;
        std::string title;
    };
    // For node.project-modules the usage makes up the whole title, and a missing usage reads the
    // same as inactive. The other rules put their own title into the sentence, and python.venv
    // without a usage shows that title alone.
    const Case cases[] = {
        {.rule = "node.project-modules", .usage = active, .title = "Projects in use"},
        {.rule = "node.project-modules", .usage = inactive, .title = "Inactive projects"},
        {.rule = "node.project-modules", .usage = ignored, .title = "Ignored projects"},
        {.rule = "node.project-modules", .usage = unknown, .title = "Projects not checked"},
        {.rule = "node.project-modules", .usage = std::nullopt, .title = "Inactive projects"},
        {.rule = "xcode.derived-data", .usage = ignored, .title = "Derived data in ignored projects"},
        {.rule = "rust.project-target", .usage = inactive, .title = "Build output of inactive projects"},
        {.rule = "rust.project-target", .usage = unknown, .title = "Build output in projects not checked"},
        {.rule = "python.venv", .usage = std::nullopt, .title = "Virtual environments"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeveloperCatalog::itemTitle(c.rule, c.usage).english(), c.title) << c.rule;
    // The key keeps its placeholder for the item's title, so one key serves several rules;
    // english() gives the filled-in text, as the cases above show.
    EXPECT_EQ(DeveloperCatalog::itemTitle("xcode.derived-data", active).key, "%@ in projects in use");
}

TEST(DeveloperCatalog, DerivedDataProjectNames) {
    // The name is cut at its last hyphen, so "My-App-xyz" gives "My-App". The cut needs text on
    // both sides and nothing but the letters a to z after the hyphen; a digit, a capital or an
    // accented letter there leaves the name whole.
    const std::pair<std::string, std::string> cases[] = {
        {"Shop-abcdefghij", "Shop"},
        {"A-b", "A"},
        {"-abc", "-abc"},
        {"Shop-", "Shop-"},
        {"Shop-abc1", "Shop-abc1"},
        {"Shop-Abc", "Shop-Abc"},
        {"Shop", "Shop"},
        {"My-App-xyz", "My-App"},
        {"Shop-ab\xc3\xa9", "Shop-ab\xc3\xa9"},
    };
    for (const auto& [name, project] : cases)
        EXPECT_EQ(DeveloperCatalog::derivedDataProjectName(name), project) << name;
}

TEST(DeveloperCatalog, CountKeys) {
    // The key still holds the number's placeholder, so the caller has to supply the count.
    EXPECT_EQ(DeveloperCatalog::countKey(DeveloperCatalog::Noun::projects), "%lld projects");
    EXPECT_EQ(DeveloperCatalog::countKey(DeveloperCatalog::Noun::publishers), "%lld publishers");
}

} // namespace
} // namespace kelvarin
