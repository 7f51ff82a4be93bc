/*
 * Checks how an overview card, a breakdown item or a cleanup rule is mapped to the section that
 * opens, and which title, tooltip and symbol that destination shows. Two helpers build a small
 * item and a small rule, and the tests compare whole destination values, so a wrong path, rule
 * name or filter fails just as a wrong section does. Only the test of the texts sets up the Qt
 * application first; the mapping itself runs without it.
 */
#include "Features/Overview/OverviewLink.h"
#include "Features/Overview/OverviewTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

BreakdownItem itemOf(BreakdownItem::Kind kind, std::string path = "/home/me/Movies/film") {
    return BreakdownItem{.id = NodeID{7}, .name = "film", .path = std::move(path), .kind = std::move(kind)};
}

// Id and ecosystem differ here, so an expected "tool" further down proves that a link carries the
// rule's ecosystem and not its id "tool.cache".
CleanupRule ruleOf(RuleModule module, Risk risk, Confidence confidence, RuleAction action) {
    return CleanupRule{.id = "tool.cache",
                       .ecosystem = "tool",
                       .risk = risk,
                       .confidence = confidence,
                       .action = action,
                       .module = module};
}

TEST(OverviewLinks, GroupCardsLeadToTheirSectionOrTheirLargestItem) {
    const BreakdownItem first = itemOf(BreakdownItem::Folder{}, "/home/me/Pictures");
    struct Case {
        BreakdownGroup group;
        std::vector<BreakdownItem> largest;
        std::optional<OverviewDestination> expected;
    };
    // Developer keeps its section even when a largest item exists. Media and system have no
    // section of their own here: they open the Explorer at the first largest item, and media or
    // other without items gives no destination at all.
    const Case cases[] = {
        {BreakdownGroup::developer, {}, DeveloperDestination{}},
        {BreakdownGroup::applications, {}, ApplicationsDestination{}},
        {BreakdownGroup::media, {}, std::nullopt},
        {BreakdownGroup::other, {}, std::nullopt},
        {BreakdownGroup::media, {first}, ExplorerDestination{"/home/me/Pictures"}},
        {BreakdownGroup::system, {first}, ExplorerDestination{"/home/me/Pictures"}},
        {BreakdownGroup::developer, {first}, DeveloperDestination{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.group));
        EXPECT_EQ(OverviewLinks::destination(BreakdownGroupDetail{.group = c.group, .largest = c.largest}),
                  c.expected);
    }
}

TEST(OverviewLinks, ItemsAndRulesLeadToTheSectionThatOwnsThem) {
    const CleanupRule safeDeveloper =
        ruleOf(RuleModule::developer, Risk::low, Confidence::high, RuleAction::moveToTrash);
    // Differs from the rule above in confidence alone: with the same low risk, high confidence
    // leads to the safe filter and medium to the check filter.
    const CleanupRule checkDeveloper =
        ruleOf(RuleModule::developer, Risk::low, Confidence::medium, RuleAction::moveToTrash);
    // A system rule leads to Cleanup both from a breakdown item and straight from the rule, each
    // time with the ecosystem and no filter.
    const CleanupRule system =
        ruleOf(RuleModule::system, Risk::low, Confidence::high, RuleAction::moveToTrash);
    // A non-UTF-8 name keeps its bytes all the way into the link.
    const std::string odd = "/home/me/caf\xC3";

    EXPECT_EQ(OverviewLinks::destination(itemOf(BreakdownItem::App{}, "/opt/Editor.app")),
              OverviewDestination(ApplicationsDestination{"/opt/Editor.app"}));
    // A package opens in the Explorer like a file does; only an app item goes to Applications,
    // which then receives the app's path.
    EXPECT_EQ(
        OverviewLinks::destination(itemOf(BreakdownItem::Package{{"Photos", "p", DataCategory::media}}, odd)),
        OverviewDestination(ExplorerDestination{odd}));
    EXPECT_EQ(OverviewLinks::destination(itemOf(BreakdownItem::File{}, odd)),
              OverviewDestination(ExplorerDestination{odd}));
    EXPECT_EQ(OverviewLinks::destination(itemOf(BreakdownItem::Recognized{system, false})),
              OverviewDestination(CleanupDestination{"tool"}));
    // From a breakdown item a developer rule opens Developer without a filter; from the reclaim
    // report it opens it filtered by the rule's tier.
    EXPECT_EQ(OverviewLinks::destination(itemOf(BreakdownItem::Recognized{safeDeveloper, true})),
              OverviewDestination(DeveloperDestination{"tool", std::nullopt}));
    EXPECT_EQ(OverviewLinks::destination(safeDeveloper),
              OverviewDestination(DeveloperDestination{"tool", DeveloperFilter::safe}));
    EXPECT_EQ(OverviewLinks::destination(checkDeveloper),
              OverviewDestination(DeveloperDestination{"tool", DeveloperFilter::check}));
    EXPECT_EQ(OverviewLinks::destination(system), OverviewDestination(CleanupDestination{"tool"}));
    // No filter and `all` are different destinations.
    EXPECT_NE(OverviewDestination(DeveloperDestination{}),
              OverviewDestination(DeveloperDestination{std::nullopt, DeveloperFilter::all}));
}

TEST(OverviewLinks, TitlesHelpAndSymbolsFollowTheSection) {
    test::testApplication();
    struct Case {
        OverviewDestination destination;
        const char* title;
        const char* help;
        const char* symbol;
    };
    // The two Applications rows, one without a path and one with, expect the same texts: what a
    // destination carries inside does not change its title, help or symbol. The help names the
    // item passed in, here "Movies".
    const Case cases[] = {
        {ExplorerDestination{"/x"}, "Open in Explorer", "Open Movies in Explorer", "square.grid.3x3.square"},
        {ApplicationsDestination{}, "Open in Applications", "Open Movies in Applications", "app.badge"},
        {ApplicationsDestination{"/opt/Editor.app"}, "Open in Applications", "Open Movies in Applications",
         "app.badge"},
        {DeveloperDestination{"xcode", DeveloperFilter::safe}, "Open in Developer",
         "Open Movies in Developer", "hammer"},
        {CleanupDestination{"logs"}, "Open in Cleanup", "Open Movies in Cleanup", "trash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(OverviewTexts::linkTitle(c.destination), c.title);
        EXPECT_EQ(OverviewTexts::openHelp(c.destination, "Movies"), c.help);
        EXPECT_EQ(OverviewLinks::goSymbol(c.destination), c.symbol);
    }
}

} // namespace
} // namespace kelvarin
