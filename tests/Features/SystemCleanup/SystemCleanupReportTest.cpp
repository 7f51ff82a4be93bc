/*
 * Checks how a scan phase, a stored report, a set of moved paths and a selection decide what is
 * shown, and which bytes and texts go with it, using reports and trees built by hand instead of a
 * running session. Two helpers build small reports, and the first four tests feed them to the
 * stage, filter, selection and detail functions, mostly through tables of cases. The caches test
 * works on a built scan tree and the built-in rules. The two text tests first set the process-wide
 * default locale, because they compare finished English strings.
 */
#include "Features/SystemCleanup/SystemCleanupReport.h"
#include "Features/SystemCleanup/SystemCleanupTexts.h"

#include "tests/Features/ToolCards/DeveloperFixtures.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>

namespace kelvarin {
namespace {

using namespace SystemCleanup;

// Leaves every field but the groups at its default, so two reports built from equal groups differ
// in nothing else.
DeveloperReport reportOf(std::vector<DeveloperTool> tools) {
    DeveloperReport report;
    report.tools = std::move(tools);
    return report;
}

// Puts all the entries under one item, which is why the tests can read them at items[0]. The
// rule's id is derived from the key, "caches" giving "caches.rule", so it has to be built before
// the key is moved into the result.
DeveloperTool group(std::string key, std::vector<DeveloperEntry> entries) {
    DeveloperItem item;
    item.rule = SharedRule(test::rule(key + ".rule", Risk::low, Confidence::high, RuleAction::moveToTrash));
    item.entries = std::move(entries);
    return DeveloperTool{std::move(key), {std::move(item)}, false};
}

// The phase decides alone when it is scanning or failed, even over a stored report with groups.
// Otherwise the report decides: groups give ready and no groups give empty. With no report at all,
// idle stays idle, while done, stopped and updating mean the groups are still being matched.
TEST(SystemCleanupStage, FailedBeatsAStoredReportAndAReportBeatsTheIdlePhase) {
    const std::optional<DeveloperReport> none;
    const std::optional<DeveloperReport> empty = reportOf({});
    const std::optional<DeveloperReport> groups =
        reportOf({group("caches", {test::entry("/h/.cache/x", 5)})});
    // The rows point at the three optionals above instead of copying them, so those must outlive
    // the table. An absent report and a present one without groups are different cases here.
    struct Case {
        Phase phase;
        const std::optional<DeveloperReport>* report;
        Stage stage;
    };
    const Case cases[] = {
        {Phase::idle, &none, Stage::idle},           {Phase::scanning, &groups, Stage::scanning},
        {Phase::failed, &groups, Stage::unreadable}, {Phase::failed, &none, Stage::unreadable},
        {Phase::idle, &groups, Stage::ready},        {Phase::done, &empty, Stage::empty},
        {Phase::done, &none, Stage::matching},       {Phase::stopped, &none, Stage::matching},
        {Phase::updating, &none, Stage::matching},   {Phase::updating, &groups, Stage::ready},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageOf(c.phase, *c.report), c.stage) << int(c.phase) << " " << c.report->has_value();
}

TEST(SystemCleanupShown, OnlyExactlyMovedPathsLeaveAndGroupsFollow) {
    const std::optional<DeveloperReport> report =
        reportOf({group("caches", {test::entry("/h/.cache/google-chrome", 50),
                                   test::entry("/h/.cache/mozilla/firefox", 9)}),
                  group("installers", {test::entry("/h/Downloads/a.deb", 20)})});
    // No stored report still yields a report, just one without groups, so the caller has no
    // missing value to handle.
    EXPECT_TRUE(shownReport(std::nullopt, {}).tools.empty());
    EXPECT_EQ(shownReport(report, {}), *report);
    // The caches folder itself moved: the entries inside it stay.
    EXPECT_EQ(shownReport(report, {"/h/.cache"}).tools.size(), 2u);
    // One path is taken from each group. The caches item keeps its Firefox entry, so its group
    // stays; the installers group loses its only entry and goes with it.
    const DeveloperReport shown = shownReport(report, {"/h/Downloads/a.deb", "/h/.cache/google-chrome"});
    ASSERT_EQ(shown.tools.size(), 1u);
    EXPECT_EQ(shown.tools[0].ecosystem, "caches");
    ASSERT_EQ(shown.tools[0].items[0].entries.size(), 1u);
    EXPECT_EQ(shown.tools[0].items[0].entries[0].path, "/h/.cache/mozilla/firefox");
    EXPECT_EQ(shown.tree, report->tree); // sending still names the report's own tree
}

TEST(SystemCleanupShown, TheSelectedGroupFallsBackToTheFirst) {
    const DeveloperReport shown =
        reportOf({group("caches", {test::entry("/a", 50)}), group("installers", {test::entry("/b", 20)})});
    const std::map<std::string, std::string> cases{
        {"", "caches"}, {"installers", "installers"}, {"logs", "caches"}, {"snapshots", "caches"}};
    for (const auto& [selection, key] : cases)
        EXPECT_EQ(selectedGroup(shown, selection)->ecosystem, key) << selection;
    // With no first group to fall back to, the result is null, so it must be tested before use
    // wherever the list can be empty.
    EXPECT_EQ(selectedGroup(reportOf({}), "caches"), nullptr);
}

// Without a snapshot reader (Linux) the snapshots card never stands in: no group gives the
// nothing-to-clean message, and a "snapshots" selection falls back to the first group's card.
TEST(SystemCleanupShown, TheDetailBesideTheList) {
    const DeveloperReport groups = reportOf({group("caches", {test::entry("/a", 50)})});
    const DeveloperReport none = reportOf({});
    struct Case {
        const DeveloperReport* shown;
        const char* selection;
        bool listsSnapshots;
        Detail detail;
    };
    // When snapshots are listed, an empty group list shows their card even if the selection names
    // a group, as the fourth row does with "caches".
    const Case cases[] = {
        {&groups, "", true, Detail::group},           {&groups, "snapshots", true, Detail::snapshots},
        {&groups, "caches", true, Detail::group},     {&none, "caches", true, Detail::snapshots},
        {&groups, "snapshots", false, Detail::group}, {&none, "", false, Detail::nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detailOf(*c.shown, c.selection, c.listsSnapshots), c.detail)
            << c.selection << " " << c.listsSnapshots << " " << c.shown->tools.size();
}

TEST(SystemCleanupCaches, WhatNoRuleExplainsInTheCacheFolder) {
    // Matched bytes can exceed the folder's own size, as with 12,000,000 against 10,000,000; the
    // remainder then stops at zero instead of going negative.
    for (const auto& [folder, matched, left] :
         std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
             {10'000'000, 12'000'000, 0}, {10'000'000, 4'000'000, 6'000'000}, {0, 0, 0}})
        EXPECT_EQ(unidentifiedBytes(folder, matched), left);

    const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt).withLinuxPlaces(XdgBases{});
    const std::string caches = cachesFolder(rules, XdgBases{});
    EXPECT_EQ(caches, "/home/ann/.cache");
    const ScanTree tree = test::RulesTreeFixture("/")
                              .file("home/ann/.cache/google-chrome/Default/Cache/data_1", 7000)
                              .file("home/ann/.cache/pip/http/a", 500) // a developer rule counts too
                              .file("home/ann/.cache/thumbnails/large/b.png", 300)
                              .file("home/ann/.cache/fontconfig/c", 200)
                              .build();
    // The four files hold 7000 + 500 + 300 + 200 = 8000 bytes. Chrome's 7000 and pip's 500 are
    // matched by rules, which leaves the 500 of thumbnails and fontconfig.
    EXPECT_EQ(measureUnidentifiedCaches(tree, rules, {}, caches), 500);
    // A folder the tree does not hold gives no value, which keeps "not measured" apart from a
    // measured zero.
    EXPECT_EQ(measureUnidentifiedCaches(tree, rules, {}, "/home/ann/.nocache"), std::nullopt);

    // A match at the folder itself is not taken off; another root goes in front of the folder.
    RuleSet whole = rules;
    // Added to a copy, because the checks further down still need the plain rules.
    whole.cleanupRules.push_back(
        test::rule("caches.whole", Risk::low, Confidence::high, RuleAction::moveToTrash));
    whole.cleanupRules.back().paths = {"~/.cache"};
    EXPECT_EQ(measureUnidentifiedCaches(tree, whole, {}, caches), 8000); // the outermost match is the folder
    EXPECT_EQ(cachesFolder(rules.rooted("/mnt/disk"), XdgBases{}), "/mnt/disk/home/ann/.cache");

    // XDG_CACHE_HOME moves the folder.
    const XdgBases moved = XdgBases::resolve([](const char* name) -> const char* {
        // Null stands for an unset variable, so only the cache base changes.
        return std::string_view(name) == "XDG_CACHE_HOME" ? "/srv/c" : nullptr;
    });
    // The absolute path is used as it is, without the home in front.
    EXPECT_EQ(cachesFolder(rules, moved), "/srv/c");
}

TEST(SystemCleanupTexts, SnapshotCountAndOldest) {
    test::testApplication();
    // snapshotCount is given no locale, unlike snapshotOldest, so the default is fixed before the
    // comma in "1,234" is compared. The setting lasts beyond this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    using Date = Snapshots::Date;
    // In UTC this instant is 30 April 2025, 8:00, and the next one is 4 June, 1:20; another time
    // zone could move the expected day.
    const Date may = Date(std::chrono::seconds(1'746'000'000));
    const Date june = Date(std::chrono::seconds(1'749'000'000));
    struct Case {
        Snapshots snapshots;
        QString count;
        bool dated;
    };
    const Case cases[] = {
        {Snapshots::loading(), QStringLiteral("\u2026"), false},
        {Snapshots::unknown(), "Unknown", false},
        {Snapshots::of({}), "0", false},
        {Snapshots::of({std::nullopt, std::nullopt}), "2", false},
        {Snapshots::of({std::nullopt, may, june}), "3", true},
        {Snapshots::of(std::vector<std::optional<Date>>(1234, june)), "1,234", true},
    };
    // Undated snapshots still count, so two of them give "2" but only a dash for the oldest. The
    // dated rows have different oldest days, so either start is accepted here and the exact text
    // is compared after the loop.
    for (const Case& c : cases) {
        EXPECT_EQ(SystemCleanupTexts::snapshotCount(c.snapshots), c.count);
        const QString oldest = SystemCleanupTexts::snapshotOldest(c.snapshots, "en_US", "UTC");
        if (c.dated)
            EXPECT_TRUE(oldest.startsWith("Apr 30, 2025, ") || oldest.startsWith("Jun 4, 2025, "))
                << oldest.toStdString();
        else
            EXPECT_EQ(oldest, QStringLiteral("\u2013"));
    }
    // Mixed: the first dated entry in list order is the oldest.
    EXPECT_EQ(SystemCleanupTexts::snapshotOldest(Snapshots::of({std::nullopt, may, june}), "en_US", "UTC"),
              "Apr 30, 2025, 8:00\u202fAM");
}

TEST(SystemCleanupTexts, GateAndFacts) {
    test::testApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(SystemCleanupTexts::gateDetail(Phase::idle), "Caches, logs, temporary files and installers");
    EXPECT_EQ(SystemCleanupTexts::gateDetail(Phase::scanning), "Groups appear at map complete");
    // Once scanning is over, the same sentence serves however it ended.
    for (const Phase phase : {Phase::done, Phase::stopped, Phase::failed, Phase::updating})
        EXPECT_EQ(SystemCleanupTexts::gateDetail(phase), "Matching the groups");
    EXPECT_EQ(SystemCleanupTexts::logsKeptFor(), "7 days");
    EXPECT_EQ(SystemCleanupTexts::installersKeptFor(), "30 days");
    EXPECT_EQ(SystemCleanupTexts::groupNames(),
              (QStringList{"Caches", "Logs and reports", "Temporary files", "Installers"}));
    // The second argument comes back as isIncomplete, and without groups the total and the safe
    // amount read the same.
    const QVariantMap facts = SystemCleanupTexts::facts(reportOf({}), true);
    EXPECT_EQ(facts.value("total").toString(), facts.value("safe").toString());
    EXPECT_TRUE(facts.value("isIncomplete").toBool());
}

} // namespace
} // namespace kelvarin
