/*
 * Builds reports from small made-up scan trees and checks how bytes are shared out among the
 * parts, which nodes get marks and labels, and what is left as not identified. The helper build()
 * joins a tree, the folders that could not be read and the figures from outside the scan. The
 * split between swap, snapshots and remainder is also tested by itself through outsideParts(),
 * which needs no tree.
 */
#include "Features/Overview/SystemDataReport.h"

#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Kind = SystemDataReport::Kind;
using Outside = SystemDataReport::Outside;

// The built-in table with its own places: app data in "~/Library" holds the "elsewhere" folders.
const RuleSet& fixtureRules() {
    // Built once and shared by the tests; the home given here must match the "/Users/ann" of the
    // trees, or the rules for "~/Library" find nothing.
    static const RuleSet rules = RuleSet::builtIn("/Users/ann", std::nullopt);
    return rules;
}

SystemDataReport build(const ScanTree& tree, std::vector<std::string> unreadable = {}, Outside outside = {}) {
    std::vector<InaccessibleItem> items;
    for (auto& path : unreadable)
        items.push_back({std::move(path), InaccessibleItem::Reason::permissionDenied()});
    // A used figure of 0 stands for "not given": it becomes the root's size, so used less scanned
    // is 0 and no notIdentified part joins the expected kinds. A test that wants a remainder
    // passes its own figure.
    if (outside.used == 0)
        outside.used = tree.allocatedSize(tree.root);
    return SystemDataReport::build(tree, fixtureRules(), items, outside, false);
}

std::vector<Kind> kinds(const SystemDataReport& report) {
    std::vector<Kind> result;
    for (const auto& part : report.parts)
        result.push_back(part.kind);
    return result;
}

TEST(SystemDataReport, AppDataAroundAnExcludedFolderMarksEverythingButIt) {
    const auto tree = RulesTreeFixture("/Users/ann")
                          .file("Library/Preferences/p", 40)
                          .file("Library/Mail/inbox/m", 100)
                          .file("Library/Caches/c", 10)
                          .aggregate("Library", 3)
                          .file("Documents/d", 500)
                          .build();
    const auto report = build(tree);
    const auto at = [&tree](const char* path) { return RulesTreeFixture::find(tree, path); };
    EXPECT_EQ(kinds(report), (std::vector<Kind>{Kind::appData, Kind::caches}));
    // 40 of Preferences and the 3 of small files. The 100 under Mail are left out, and the 10 of
    // Caches belong to their own part, so nothing counts twice.
    EXPECT_EQ(report.parts[0].bytes, 43);
    EXPECT_EQ(report.parts[0].places.front().path, "/Users/ann/Library");
    EXPECT_EQ(report.parts[0].rule->id, "systemdata.app-data");

    // Library holds the excluded Mail, so it gets no mark itself; the marks go to its other
    // children.
    EXPECT_FALSE(report.marks.contains(at("Library")));
    EXPECT_FALSE(report.marks.contains(at("Library/Mail")));
    EXPECT_FALSE(report.marks.contains(at("Library/Mail/inbox")));
    EXPECT_TRUE(report.marks.contains(at("Library/Preferences")));
    EXPECT_TRUE(report.marks.contains(at("Library/Caches")));
    EXPECT_FALSE(report.marks.contains(at("Documents")));
    // The small files are one child with an empty name, so no path finds it and the children are
    // searched.
    std::size_t nameless = 0;
    for (const NodeID child : tree.children(at("Library")))
        if (tree.nameBytes(child).empty())
            nameless += report.marks.contains(child) ? 1 : 0;
    EXPECT_EQ(nameless, 1u) << "the small files of Library are marked too";

    // One label per named part, on its largest place, with the part's total.
    EXPECT_EQ(report.labelNodes.size(), 2u);
    EXPECT_EQ(report.labelNodes.at(at("Library")), Kind::appData);
    EXPECT_EQ(report.markTags().at(at("Library/Caches")), (CityMarkTag{10, CityMark::solid}));
}

TEST(SystemDataReport, UnreadableFoldersFlagTheirPartNeverASilentZero) {
    const auto tree = RulesTreeFixture("/Users/ann")
                          .file("Library/Preferences/p", 40)
                          .file("Library/Logs/l", 40)
                          .folder("Library/Mail")
                          .build();
    // This folder is not in the tree: the refusal alone must bring up its part.
    const std::string backups = "/Users/ann/Library/Application Support/MobileSync/Backup";

    const auto refused = build(tree, {backups});
    EXPECT_EQ(kinds(refused), (std::vector<Kind>{Kind::appData, Kind::logs, Kind::deviceBackups}))
        << "a part without bytes sorts as 0; equal bytes go by raw value";
    const auto* devices = refused.part(Kind::deviceBackups);
    ASSERT_NE(devices, nullptr);
    // None and not 0, since the size is unknown.
    EXPECT_EQ(devices->bytes, std::nullopt);
    EXPECT_TRUE(devices->needsPermission);
    EXPECT_TRUE(devices->places.empty());
    EXPECT_TRUE(refused.part(Kind::appData)->needsPermission) << "inside Library";
    EXPECT_EQ(refused.part(Kind::appData)->bytes, 40) << "keeps its measured bytes";

    // Mail is excluded from app data, so a locked folder inside it must not flag that part.
    const auto insideMail = build(tree, {"/Users/ann/Library/Mail/locked"});
    EXPECT_FALSE(insideMail.part(Kind::appData)->needsPermission);
    EXPECT_FALSE(insideMail.part(Kind::logs)->needsPermission);
    // "Logsbook" begins with "Logs" as text but is another folder, so paths must be compared by
    // whole components. It still lies in Library and flags app data.
    const auto lookalike = build(tree, {"/Users/ann/Library/Logsbook"});
    EXPECT_FALSE(lookalike.part(Kind::logs)->needsPermission);
    EXPECT_TRUE(lookalike.part(Kind::appData)->needsPermission);
}

TEST(SystemDataReport, PlacesOfEqualBytesGoByPathAndZeroBytesAddNothing) {
    const auto tree = RulesTreeFixture("/")
                          .file("Library/Logs/b", 7)
                          .file("private/var/log/a", 7)
                          .file("Library/Caches/one", 1)
                          .folder("System/Library/Caches")
                          .build();
    const auto report = build(tree);
    EXPECT_EQ(kinds(report), (std::vector<Kind>{Kind::logs, Kind::caches}));
    const auto& logs = report.parts[0];
    ASSERT_EQ(logs.places.size(), 2u);
    EXPECT_EQ(logs.places[0].path, "/Library/Logs");
    EXPECT_EQ(logs.places[1].path, "/private/var/log");
    EXPECT_EQ(report.markTags().at(logs.places[0].node).size, 14) << "the part's total, not the place's";
    EXPECT_EQ(report.parts[1].places.size(), 1u) << "the empty caches folder is no place";
}

TEST(SystemDataReport, OutsidePartsAndTheRemainder) {
    struct Case {
        const char* name;
        Outside outside;
        // Bytes the scan found. The remainder is used less this and less the swap outside the
        // scan: 500 - 400 - (100 - 100) = 100 in the second case, since swap the scan already
        // counted must not be taken off twice.
        std::int64_t root;
        std::vector<SystemDataReport::Part> parts;
    };
    const Case cases[] = {
        {"the remainder example",
         {500'000'000'000, 12'000'000'000, 0, std::nullopt},
         430'000'000'000,
         {{.kind = Kind::swap, .bytes = 12'000'000'000},
          {.kind = Kind::notIdentified, .bytes = 58'000'000'000}}},
        {"swap inside the scan",
         {500, 100, 100, 3},
         400,
         {{.kind = Kind::swap, .bytes = 100},
          {.kind = Kind::snapshots, .count = 3},
          {.kind = Kind::notIdentified, .bytes = 100}}},
        {"zero swap and zero snapshots", {500, 0, 0, 0}, 400, {{.kind = Kind::notIdentified, .bytes = 100}}},
        {"a failed swap reading stays in the remainder",
         {500, std::nullopt, 0, std::nullopt},
         400,
         {{.kind = Kind::notIdentified, .bytes = 100}}},
        {"the scan found more than used", {500, std::nullopt, 0, std::nullopt}, 600, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case 500 - 600 is negative, and the part is left out rather than shown below
        // zero.
        EXPECT_EQ(SystemDataReport::outsideParts(c.outside, c.root), c.parts);
    }
}

TEST(SystemDataReport, TotalsAndTheEmptyReport) {
    const auto nothing = RulesTreeFixture("/srv").file("x", 10).build();
    EXPECT_EQ(build(nothing), SystemDataReport::empty());
    // 50 used less the 10 scanned leaves a part that has bytes but no name, so the named total
    // stays 0.
    const auto onlyRemainder = build(nothing, {}, Outside{.used = 50});
    EXPECT_EQ(kinds(onlyRemainder), (std::vector<Kind>{Kind::notIdentified}));
    EXPECT_EQ(onlyRemainder.namedBytes(), 0);

    SystemDataReport report;
    // Named bytes are 5 + 7 = 12; the snapshots have no bytes, and the remainder's 100 are left
    // out.
    report.parts = {{.kind = Kind::caches, .bytes = 5},
                    {.kind = Kind::swap, .bytes = 7},
                    {.kind = Kind::snapshots, .count = 2},
                    {.kind = Kind::notIdentified, .bytes = 100}};
    EXPECT_EQ(report.namedBytes(), 12);
    EXPECT_EQ(report.part(Kind::logs), nullptr);
    EXPECT_EQ(report.part(Kind::snapshots)->count, 2);
    EXPECT_EQ(parse<Kind>("virtualMachines"), Kind::virtualMachines);
    EXPECT_EQ(parse<Kind>("elsewhere"), std::nullopt);
}

} // namespace
} // namespace kelvarin
