/*
 * Checks the wording shown for system data parts, reclaim groups, paths and counts, and that each
 * symbol asked for exists. Parts and groups are filled in by hand, so no scan or rule matching
 * runs. Each test calls testApplication first and then compares finished strings. A trailing "+"
 * marks a figure that is a lower bound, both for a single part and for totals.
 */
#include "Features/Overview/ReportTexts.h"
#include "Features/HUD/Symbol.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Rules/DeveloperCatalog.h"

#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Kind = SystemDataReport::Kind;
using Part = SystemDataReport::Part;

// Expected sizes go through SizeTexts, so these tests pin how a text is put together and not how a
// number is spelled.
QString bytes(std::int64_t n) {
    return SizeTexts::formatBytes(n);
}

TEST(ReportTexts, PartValuesExplanationsAndSummaries) {
    test::testApplication();
    // Taken by position: reordering the built-in rules would put another rule into the device
    // backup cases.
    const SystemDataRule backups = SystemDataRule::builtIn()[1];
    struct Case {
        const char* name;
        Part part;
        QString value;
        QString summary;
    };
    // Missing permission reads in two ways: without bytes the text asks for access, with bytes the
    // size is shown with a "+", as more may lie in the unreadable folders. Snapshots carry a count
    // and no size.
    const Case cases[] = {
        {"unreadable, no bytes",
         {.kind = Kind::deviceBackups, .needsPermission = true, .rule = backups},
         "Needs Full Disk Access",
         "Device backups, Needs Full Disk Access"},
        {"some folders unreadable",
         {.kind = Kind::deviceBackups, .bytes = 5'000'000, .needsPermission = true, .rule = backups},
         bytes(5'000'000) + "+",
         "Device backups, " + bytes(5'000'000) + "+"},
        {"snapshots",
         {.kind = Kind::snapshots, .count = 3},
         "Not measured",
         "Local snapshots, 3 snapshots, not measured"},
        {"one snapshot",
         {.kind = Kind::snapshots, .count = 1},
         "Not measured",
         "Local snapshots, 1 snapshot, not measured"},
        {"swap", {.kind = Kind::swap, .bytes = 7}, bytes(7), "Swap and sleep image, " + bytes(7)},
        {"virtual machines",
         {.kind = Kind::virtualMachines, .bytes = 9},
         bytes(9),
         "Docker and VMs, " + bytes(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportTexts::valueText(c.part), c.value);
        EXPECT_EQ(ReportTexts::summary(c.part), c.summary);
        // The comparison is case-sensitive: within a summary the phrase has to be lower case,
        // while the value standing alone starts with a capital.
        EXPECT_FALSE(ReportTexts::summary(c.part).contains("Not measured"));
    }
    // A part that carries a rule is explained in the rule's own words; the parts below have none
    // and get a text chosen by kind.
    EXPECT_EQ(ReportTexts::explanation({.kind = Kind::deviceBackups, .rule = backups}),
              QString::fromStdString(backups.explanation));
    EXPECT_TRUE(
        ReportTexts::explanation({.kind = Kind::notIdentified}).startsWith("Used space that neither"));
    EXPECT_TRUE(ReportTexts::explanation({.kind = Kind::swap}).startsWith("Memory macOS keeps"));
    EXPECT_TRUE(ReportTexts::explanation({.kind = Kind::snapshots}).startsWith("Time Machine keeps"));
    // The kinds are listed by hand here and again in the symbol test, so a new kind has to be
    // added in both places to be covered.
    for (const Kind kind : {Kind::appData, Kind::deviceBackups, Kind::virtualMachines, Kind::caches,
                            Kind::logs, Kind::swap, Kind::snapshots, Kind::notIdentified})
        EXPECT_FALSE(ReportTexts::kindTitle(kind).isEmpty());
}

TEST(ReportTexts, TotalsAndTheReclaimNumber) {
    test::testApplication();
    SystemDataReport report;
    // 100 + 20 + 3 = 123: the snapshots have a count but no bytes and add nothing to the total.
    report.parts = {{.kind = Kind::caches, .bytes = 100},
                    {.kind = Kind::swap, .bytes = 20},
                    {.kind = Kind::snapshots, .count = 2},
                    {.kind = Kind::notIdentified, .bytes = 3}};
    EXPECT_EQ(ReportTexts::totalText(report), bytes(123));
    report.isLowerBound = true;
    EXPECT_EQ(ReportTexts::totalText(report), bytes(123) + "+");
    // With no parts at all the total is zero and still keeps its "+".
    EXPECT_EQ(ReportTexts::totalText(SystemDataReport{.isLowerBound = true}), bytes(0) + "+");

    CleanupRule check;
    check.id = "rust.project-target";
    check.risk = Risk::review;
    check.action = RuleAction::moveToTrash;
    check.impact = "Rebuilt on the next build.";
    ReclaimReport::Group group{check, {}};
    // The three entries hold 30 bytes together, so the zero reclaim value below comes from the
    // review risk and not from an empty group. They also give the "3 projects" in the summary.
    for (std::uint32_t i = 0; i < 3; ++i)
        group.entries.push_back(
            {RuleMatch{.rule = check, .node = NodeID{i}, .allocatedSize = 10}, "/p", NodeID{9}});
    const ReclaimReport checkOnly{.groups = {group}};
    EXPECT_EQ(ReportTexts::reclaimValue(checkOnly), bytes(0)) << "check-first groups never count";
    EXPECT_EQ(ReportTexts::reclaimValue(ReclaimReport{.groups = {group}, .isLowerBound = true}),
              bytes(0) + "+");
    const QString summary = ReportTexts::groupSummary(group);
    // Searching from the comma on leaves the start of the summary open and fixes the order of
    // count, tier and impact.
    EXPECT_TRUE(summary.contains(", 3 projects. Check first. ")) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith("Rebuilt on the next build."));
}

TEST(ReportTexts, HomePathsAndCountedNouns) {
    test::testApplication();
    EXPECT_EQ(ReportTexts::shownPath("/home/ann", "/home/ann"), "~");
    EXPECT_EQ(ReportTexts::shownPath("/home/ann/.cache", "/home/ann"), "~/.cache");
    // "/home/ann2" starts with the same characters as the home folder but is another folder, so a
    // match has to end at a path separator.
    EXPECT_EQ(ReportTexts::shownPath("/home/ann2/.cache", "/home/ann"), "/home/ann2/.cache");
    EXPECT_EQ(ReportTexts::shownPath("/var/log", "/home/ann"), "/var/log");
    // Callers pass the plural form; a count of 1 turns the noun into its singular.
    EXPECT_EQ(Texts::counted("%lld more places", 1), "1 more place");
    EXPECT_EQ(Texts::counted("%lld more places", 5), "5 more places");
    EXPECT_EQ(Texts::counted("%lld items", 1), "1 item");
}

// Every row of the reclaim list and every System Data kind draws a symbol the set holds.
TEST(ReportTexts, EverySymbolIsInTheSet) {
    test::testApplication();
    // begin and end come from two separate calls, so itemRuleIDs has to refer to the same storage
    // each time.
    std::vector<std::string> ruleIDs(DeveloperCatalog::itemRuleIDs().begin(),
                                     DeveloperCatalog::itemRuleIDs().end());
    for (const CleanupRule& rule : CleanupRule::builtIn())
        ruleIDs.push_back(rule.id);
    for (const std::string& id : ruleIDs) {
        const std::string symbol = DeveloperCatalog::item(id).symbol;
        // An empty resource means the set lacks the symbol; the message names the rule and the
        // symbol it asked for.
        EXPECT_FALSE(Symbol::resourceFor(QString::fromStdString(symbol)).isEmpty()) << id << ": " << symbol;
    }
    for (const Kind kind : {Kind::appData, Kind::deviceBackups, Kind::virtualMachines, Kind::caches,
                            Kind::logs, Kind::swap, Kind::snapshots, Kind::notIdentified})
        EXPECT_FALSE(Symbol::resourceFor(ReportTexts::kindSymbol(kind)).isEmpty()) << name(kind);
    for (const char* symbol : {"lock", "checkmark.circle", "exclamationmark.circle", "chevron.right"})
        EXPECT_FALSE(Symbol::resourceFor(symbol).isEmpty()) << symbol;
}

} // namespace
} // namespace kelvarin
