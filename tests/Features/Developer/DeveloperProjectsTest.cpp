/*
 * Checks how entries are gathered into projects, and how those projects become dots on a time
 * strip. Grouping adds up sizes and picks a date for each project; the strip then turns ages into
 * horizontal positions and sizes into radii, and lays the circles out. The tests work on
 * hand-built entries and dots, with no model or scan. The layout is compared with a plain
 * reference that tries every circle, and its stored result must not outlive the dots or size it
 * was made for.
 */
#include "Features/ToolCards/DeveloperProjects.h"
#include "Features/Developer/DeveloperStrip.h"

#include "StripLayoutReference.h"
#include "tests/Features/ToolCards/DeveloperFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvarin {
namespace {

using namespace test;

// Makes an entry as a scan would for a matched project, with a threshold of 90 days. The same date
// serves as change, activity and last use, so tests needing those to differ set them afterwards.
DeveloperEntry inProject(std::string path, std::int64_t size, std::string project, Date activity,
                         ProjectUsage usage = ProjectUsage::inactive, std::optional<Date> keptUntil = {}) {
    DeveloperEntry made = entry(std::move(path), size, activity);
    RuleMatch match;
    match.project = ProjectMatch::make(NodeID::none(), project, activity, 90, usage);
    match.project->keptActiveUntil = keptUntil;
    made.match = match;
    // The name is what follows the last slash: /d/app gives app. A path with no slash is taken
    // whole, since npos + 1 wraps to 0.
    made.projectName = std::string(project.substr(project.rfind('/') + 1));
    made.lastUsed = activity;
    return made;
}

// Writes each project as id=name:size, so one string comparison covers grouping, naming, totals
// and order.
std::vector<std::string> names(const DeveloperProjects& projects) {
    std::vector<std::string> all;
    for (const auto& project : projects.all)
        all.push_back(project.id + "=" + project.name + ":" + std::to_string(project.size));
    return all;
}

TEST(DeveloperProjects, GroupsByProjectFolderOrNameLargestFirst) {
    // Changed at 500 but last used at 100. The two differ so that the test can tell which date a
    // project takes.
    DeveloperEntry lastUsedWins = entry("/x/Library/DerivedData/Shop-abcdef", 5, at(500));
    lastUsedWins.lastUsed = at(100);
    struct Case {
        const char* name;
        std::vector<DeveloperEntry> entries;
        std::vector<std::string> projects;
        std::optional<DeveloperProjects::Remainder> remainder;
    };
    // Projects with a folder are grouped by it, so two Apps stay apart. Entries without one are
    // grouped by name with the build data suffix cut: 7 + 3 + 5 gives Shop 15. The remainder
    // covers what lies beyond the first two: of a, b and c at 4 each, it is c alone, hence one
    // project, size 4, dated at(1).
    const Case cases[] = {
        {"none", {}, {}, std::nullopt},
        {"one folder, two entries",
         {inProject("/d/app/node_modules", 10, "/d/app", at(10)),
          inProject("/d/app/build", 5, "/d/app", at(20))},
         {"/d/app=app:15"},
         std::nullopt},
        {"same name, two folders",
         {inProject("/w/App/target", 10, "/w/App", at(10)), inProject("/o/App/target", 10, "/o/App", at(20))},
         {"/o/App=App:10", "/w/App=App:10"},
         std::nullopt},
        {"no project match: by name, build data cut",
         {entry("/x/DerivedData/Shop-abcdef", 7), entry("/x/DerivedData/Shop-ghijkl", 3), lastUsedWins},
         {"Shop=Shop:15"},
         std::nullopt},
        {"equal sizes by name, then the rest",
         {inProject("/p/c", 4, "/p/c", at(1)), inProject("/p/a", 4, "/p/a", at(2)),
          inProject("/p/b", 4, "/p/b", at(3))},
         {"/p/a=a:4", "/p/b=b:4", "/p/c=c:4"},
         DeveloperProjects::Remainder{1, 4, at(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeveloperProjects projects(c.entries);
        EXPECT_EQ(names(projects), c.projects);
        EXPECT_EQ(projects.remainder(), c.remainder);
    }
    // Two entries of one project with different dates: the later one dates the project.
    const DeveloperProjects dated(
        {inProject("/d/app/a", 1, "/d/app", at(10)), inProject("/d/app/b", 1, "/d/app", at(30))});
    EXPECT_EQ(dated.all[0].modified, at(30));
    EXPECT_EQ(DeveloperProjects({lastUsedWins}).all[0].modified, at(100)); // last use, though changed later
}

DeveloperItem projectItem(const char* ruleID, ProjectUsage usage, std::vector<DeveloperEntry> entries) {
    DeveloperItem item;
    item.rule = SharedRule(rule(ruleID));
    item.usage = usage;
    item.entries = std::move(entries);
    return item;
}

TEST(DeveloperStrip, DotsComeFromInactiveAndActiveProjects) {
    const Date scan = at(kNow);
    // The web project appears under both an inactive and an active item, and its target folder
    // twice. The ignored and unknown items have the largest sizes, so they would come first if
    // they were let in.
    const std::vector<DeveloperItem> items{
        projectItem("node.project-modules", ProjectUsage::inactive,
                    {inProject("/d/shop/node_modules", 100, "/d/shop", at(kNow - 200 * kDay)),
                     inProject("/d/web/node_modules", 30, "/d/web", at(kNow + kDay))}),
        projectItem("rust.project-target", ProjectUsage::active,
                    {inProject("/d/web/target", 40, "/d/web", at(kNow + kDay)),
                     inProject("/d/web/target", 40, "/d/web", at(kNow + kDay))}),
        projectItem("node.project-modules", ProjectUsage::ignored,
                    {inProject("/d/skip/node_modules", 999, "/d/skip", at(0))}),
        projectItem("node.project-modules", ProjectUsage::unknown,
                    {inProject("/d/what/node_modules", 999, "/d/what", at(0))}),
    };
    const DeveloperStrip strip(items, scan);
    ASSERT_EQ(strip.dots.size(), 2u);
    EXPECT_EQ(strip.dots[0].id, "/d/web");
    // 30 + 40 + 40, summed across both items. That puts web ahead of shop with 100, although no
    // single entry of web is as large.
    EXPECT_EQ(strip.dots[0].size, 110);
    EXPECT_EQ(strip.dots[0].holds, DeveloperStrip::Dot::Holds::buildOutput);
    EXPECT_EQ(strip.dots[0].days, 0); // changed after the scan
    // The repeated target path is listed once, although both entries count towards the size.
    EXPECT_EQ(strip.dots[0].paths, (std::vector<std::string>{"/d/web/node_modules", "/d/web/target"}));
    EXPECT_EQ(strip.dots[1].holds, DeveloperStrip::Dot::Holds::packages);
    EXPECT_DOUBLE_EQ(strip.dots[1].days, 200);
    // Zero days sits at the margin of 13, not at 0, which leaves room for the largest radius.
    EXPECT_EQ(strip.layout(300, 88).at("/d/web").x, 13); // the left end

    // With a threshold of 90, web at 0 days is recent and shop at 200 is past.
    const auto [recent, past] = strip.partition(90);
    EXPECT_EQ(recent.size(), 1u);
    EXPECT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0].id, "/d/shop");

    // Only the ignored and unknown items, so there are no dots. Layout and radius must cope with
    // that: nothing is placed, and the radius falls back to the minimum given.
    const DeveloperStrip empty({items[2], items[3]}, scan);
    EXPECT_TRUE(empty.dots.empty());
    EXPECT_TRUE(empty.layout(300, 88).empty());
    EXPECT_EQ(empty.dotRadius(DeveloperStrip::Dot{}, 3), 3);
}

TEST(DeveloperStrip, PastNeedsMoreDaysThanTheThresholdAndNoKeepDate) {
    DeveloperStrip::Dot dot;
    dot.days = 90;
    EXPECT_FALSE(dot.isPast(90));
    dot.days = 90.5;
    EXPECT_TRUE(dot.isPast(90));
    // This keep date is long gone, yet it still prevents past: the dot only looks at whether a
    // date is set and doesn't compare it with a clock.
    dot.keptUntil = at(0);
    EXPECT_FALSE(dot.isPast(90));
}

TEST(DeveloperStrip, RadiusBaseShrinksWithTheNumberOfDots) {
    struct Case {
        std::size_t dots;
        double base;
    };
    const Case cases[] = {{.dots = 1, .base = 13}, {.dots = 100, .base = 8}, {.dots = 200, .base = 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dots);
        DeveloperStrip strip;
        strip.dots.resize(c.dots);
        // Equal sizes make every dot the largest, so the front one gets the full base radius.
        for (auto& dot : strip.dots)
            dot.size = 400;
        EXPECT_DOUBLE_EQ(strip.dotRadius(strip.dots.front(), 3), c.base);
        DeveloperStrip::Dot quarter;
        // A quarter of the largest size gives half the radius, because area and not radius stands
        // for size: 13 becomes 6.5. The minimum passed is 0, so it can't hide the result.
        quarter.size = 100;
        EXPECT_DOUBLE_EQ(strip.dotRadius(quarter, 0), c.base / 2);
        EXPECT_EQ(strip.dotRadius(DeveloperStrip::Dot{}, 3), 3); // size 0
    }
    DeveloperStrip tiny;
    tiny.dots.resize(1); // the largest dot below one byte: every radius is the minimum
    EXPECT_EQ(tiny.dotRadius(tiny.dots[0], 2), 2);
}

TEST(DeveloperStrip, SnapAndStepMoveBetweenTheCandidates) {
    EXPECT_NEAR(DeveloperStrip::scalePosition(120), 0.5105, 1e-4);
    EXPECT_NEAR(DeveloperStrip::scalePosition(1095), 1, 1e-12);
    // 120 days lies between the candidates 90 and 180 and is nearer to 90 on the strip's scale.
    EXPECT_EQ(DeveloperTimeStrip::snapDays(DeveloperStrip::scalePosition(120)), 90);
    EXPECT_EQ(DeveloperTimeStrip::snapDays(0), 30);
    EXPECT_EQ(DeveloperTimeStrip::snapDays(1), 365);
    struct Case {
        std::int64_t days, steps, result;
    };
    // A value between candidates moves to the next one in that direction: 100 goes up to 180 or
    // down to 90. Steps past either end stay on it, and a value outside the range comes back to
    // the nearest end, as 400 does to 365.
    const Case cases[] = {{90, 1, 180}, {100, 1, 180}, {100, -1, 90},
                          {30, -1, 30}, {400, 1, 365}, {0, 1, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(DeveloperTimeStrip::stepDays(c.days, c.steps), c.result) << c.days << " by " << c.steps;
}

// Skipping circles that can't touch must not change the outcome, so a thousand random strips are
// compared exactly with the exhaustive reference.
TEST(DeveloperStrip, PrunedLayoutEqualsTryingEveryCircle) {
    // A fixed seed, so a failing round number names the same strip on the next run.
    std::mt19937_64 random(7);
    for (int round = 0; round < 1000; ++round) {
        DeveloperStrip strip;
        // Zero is included, so empty strips are compared too.
        const auto count = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < count; ++i) {
            DeveloperStrip::Dot dot;
            dot.id = "/p/" + std::to_string(i);
            dot.size = std::uniform_int_distribution<std::int64_t>(0, 1'000'000)(random);
            // Goes beyond 1095 days, the end of the scale, so that dots crowded at the right edge
            // are covered as well.
            dot.days = std::uniform_real_distribution<double>(0, 1500)(random);
            strip.dots.push_back(std::move(dot));
        }
        // Strips built from items come largest first; dots added by hand have to be put in that
        // order.
        std::ranges::sort(strip.dots, [](const auto& a, const auto& b) { return a.size > b.size; });
        const double width = std::uniform_real_distribution<double>(20, 600)(random);
        const double height = std::uniform_real_distribution<double>(10, 120)(random);
        ASSERT_EQ(strip.layout(width, height), layoutTryingEveryCircle(strip, width, height))
            << "round " << round;
    }
}

TEST(DeveloperStrip, ALayoutIsKeptOnlyForTheSameDotsAndSize) {
    DeveloperStrip strip;
    strip.dots.push_back(DeveloperStrip::Dot{.id = "/a", .size = 10, .days = 30});
    const auto first = strip.layout(200, 88);
    DeveloperStrip moved = strip; // a copy shares the memo
    moved.dots[0].days = 300;
    // The copy's dot has moved, so the shared stored layout no longer fits it. The original must
    // still get its own result afterwards, and a new width must not return the old one.
    EXPECT_NE(moved.layout(200, 88), first);
    EXPECT_EQ(strip.layout(200, 88), first);
    EXPECT_NE(strip.layout(400, 88), first);
}

} // namespace
} // namespace kelvarin
