#include "Features/Review/ReviewResultLine.h"
#include "Features/Review/ReviewSelectionFacts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

TEST(ReviewResultLine, StatusLinesByOutcome) {
    struct Case {
        const char* outcome;
        const char* reason;
        const char* line;
        const char* symbol;
        const char* label;
    };
    const Case cases[] = {
        {"moved", "", "", "checkmark.circle", "Moved"},
        {"freed", "", "Freed by its tool", "flame.fill", "Cleaned for good"},
        {"changed", "", "Changed since the scan", "exclamationmark.circle", "Not moved"},
        {"changed", "Size changed", "Size changed", "exclamationmark.circle", "Not moved"},
        {"failed", "", "Could not be moved", "exclamationmark.circle", "Not moved"},
        {"failed", "In use", "In use", "exclamationmark.circle", "Not moved"},
        {"skipped", "In use", "Stopped before this one", "exclamationmark.circle", "Not moved"},
        // A tool that timed out never put its item in the Trash: say why instead.
        {"unknown", "The tool did not answer", "The tool did not answer", "exclamationmark.circle",
         "Not moved"},
        {"unknown", "", "Check the Trash", "exclamationmark.circle", "Not moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outcome) + "/" + c.reason);
        EXPECT_EQ(ReviewResultLine::statusLine(c.outcome, c.reason), c.line);
        EXPECT_EQ(ReviewResultLine::symbol(c.outcome), c.symbol);
        EXPECT_EQ(ReviewResultLine::symbolLabel(c.outcome), c.label);
    }
}

QVariantMap row(const char* outcome, double bytes) {
    return {{"outcome", outcome}, {"bytes", bytes}};
}

TEST(ReviewResultLine, PanelSumsAndBadge) {
    struct Case {
        const char* name;
        QVariantList rows;
        QVariantMap summary;
        bool nothingMoved, showsTrash, showsTools, showsCaption;
        double trashedBytes;
        const char* trashLabel;
        bool warns;
    };
    const Case cases[] = {
        {.name = "trash only",
         .rows = {row("moved", 100), row("moved", 50), row("failed", 7)},
         .summary = {{"moved", 2}, {"failed", 1}},
         .nothingMoved = false,
         .showsTrash = true,
         .showsTools = false,
         .showsCaption = true,
         .trashedBytes = 150,
         .trashLabel = "in the Trash",
         .warns = false},
        {.name = "tools only",
         .rows = {row("freed", 9)},
         .summary = {{"freed", 1}, {"freedBytes", 9}},
         .nothingMoved = false,
         .showsTrash = false,
         .showsTools = true,
         .showsCaption = false,
         .trashedBytes = 0,
         .trashLabel = "Nothing was moved",
         .warns = false},
        {.name = "both",
         .rows = {row("moved", 1), row("freed", 9)},
         .summary = {{"moved", 1}, {"freed", 1}},
         .nothingMoved = false,
         .showsTrash = true,
         .showsTools = true,
         .showsCaption = true,
         .trashedBytes = 1,
         .trashLabel = "in the Trash",
         .warns = false},
        {.name = "nothing moved",
         .rows = {row("changed", 5)},
         .summary = {{"changed", 1}},
         .nothingMoved = true,
         .showsTrash = true,
         .showsTools = false,
         .showsCaption = false,
         .trashedBytes = 0,
         .trashLabel = "Nothing was moved",
         .warns = false},
        {.name = "a press of tool items alone whose commands all failed",
         .rows = {row("failed", 5), row("failed", 3)},
         .summary = {{"failed", 2}},
         .nothingMoved = true,
         .showsTrash = true,
         .showsTools = false,
         .showsCaption = false,
         .trashedBytes = 0,
         .trashLabel = "Nothing was moved",
         .warns = false},
        {.name = "history not written",
         .rows = {row("moved", 4)},
         .summary = {{"moved", 1}, {"historyError", "disk full"}},
         .nothingMoved = true,
         .showsTrash = true,
         .showsTools = false,
         .showsCaption = true,
         .trashedBytes = 4,
         .trashLabel = "in the Trash",
         .warns = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap panel = ReviewResultLine::panel(c.rows, c.summary);
        EXPECT_EQ(panel["nothingMoved"].toBool(), c.nothingMoved);
        EXPECT_EQ(panel["showsTrash"].toBool(), c.showsTrash);
        EXPECT_EQ(panel["showsTools"].toBool(), c.showsTools);
        EXPECT_EQ(panel["showsCaption"].toBool(), c.showsCaption);
        EXPECT_EQ(panel["trashedBytes"].toDouble(), c.trashedBytes);
        EXPECT_EQ(panel["trashLabel"].toString(), c.trashLabel);
        EXPECT_EQ(panel["warning"].toString(),
                  c.warns ? "The run stopped early: the history could not be written." : "");
    }
}

// A run that moved less than was ticked says at the panel's top how many stayed and why, and which
// row to bring into view; one that moved all says nothing.
TEST(ReviewResultLine, PanelSaysWhatStayed) {
    const auto reasoned = [](const char* outcome, const char* reason) {
        return QVariantMap{{"outcome", outcome}, {"bytes", 1.0}, {"reasonTitle", reason}};
    };
    struct Case {
        const char* name;
        QVariantList rows;
        QVariantMap summary;
        const char* line;
        int firstRow;
    };
    const Case cases[] = {
        {.name = "all moved",
         .rows = {row("moved", 1), row("freed", 2)},
         .summary = {{"moved", 1}, {"freed", 1}},
         .line = "",
         .firstRow = -1},
        {.name = "one open in an app, below what moved",
         .rows = {row("moved", 1), row("moved", 1), reasoned("failed", "Open in an app")},
         .summary = {{"moved", 5}, {"failed", 1}},
         .line = "1 item stayed: Open in an app",
         .firstRow = 2},
        {.name = "stopped part way",
         .rows = {row("moved", 1), reasoned("skipped", "Stopped before this one"), reasoned("failed", "")},
         .summary = {{"moved", 1}, {"skipped", 3}, {"failed", 1}},
         .line = "4 items stayed: Stopped before this one",
         .firstRow = 1},
        {.name = "a check the Trash row stays out",
         .rows = {row("moved", 1), row("unknown", 1)},
         .summary = {{"moved", 1}, {"unknown", 1}},
         .line = "",
         .firstRow = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap panel = ReviewResultLine::panel(c.rows, c.summary);
        EXPECT_EQ(panel.value("stayedLine").toString(), c.line);
        EXPECT_EQ(panel.value("firstStayedRow").toInt(), c.firstRow);
    }
}

TEST(ReviewSelectionFacts, SumsOnlySelectedItemsByWhereTheyGo) {
    const auto item = [](bool selected, std::int64_t bytes, RuleAction action) {
        ReviewItem fields;
        fields.allocatedSize = bytes;
        fields.action = action;
        fields.isSelected = selected;
        return fields;
    };
    const std::vector<ReviewItem> items = {
        item(true, 10, RuleAction::toolCommand),
        item(true, 0, RuleAction::toolCommand),
        item(true, 5, RuleAction::moveToTrash),
        item(false, 1000, RuleAction::toolCommand),
    };
    const QVariantMap facts = ReviewSelectionFacts::of(items);
    EXPECT_EQ(facts["oneWayCount"].toInt(), 2);
    EXPECT_EQ(facts["selectedCount"].toInt(), 3);
    EXPECT_EQ(facts["oneWayBytes"].toDouble(), 10);
    EXPECT_EQ(facts["backBytes"].toDouble(), 5);
}

// Put back is promised while no ticked item goes for good: with nothing ticked too, and whatever
// unticked tool items the list holds.
TEST(ReviewSelectionFacts, AllComesBackWhileNoTickedItemGoesForGood) {
    const auto item = [](bool selected, RuleAction action) {
        ReviewItem fields;
        fields.allocatedSize = 10;
        fields.action = action;
        fields.isSelected = selected;
        return fields;
    };
    struct Case {
        const char* name;
        std::vector<ReviewItem> items;
        bool allComesBack;
    };
    const Case cases[] = {
        {"an empty list", {}, true},
        {"nothing ticked",
         {item(false, RuleAction::moveToTrash), item(false, RuleAction::toolCommand)},
         true},
        {"a Trash item ticked",
         {item(true, RuleAction::moveToTrash), item(false, RuleAction::toolCommand)},
         true},
        {"a tool item ticked",
         {item(true, RuleAction::moveToTrash), item(true, RuleAction::toolCommand)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReviewSelectionFacts::of(c.items)["allComesBack"].toBool(), c.allComesBack);
    }
}

TEST(ReviewSelectionFacts, FreeingFractionNeverDividesByZero) {
    EXPECT_EQ(ReviewSelectionFacts::freeingFraction(5, 0), 0);
    EXPECT_EQ(ReviewSelectionFacts::freeingFraction(5, std::nan("")), 0);
    EXPECT_EQ(ReviewSelectionFacts::freeingFraction(50, 10), 1);
    EXPECT_DOUBLE_EQ(ReviewSelectionFacts::freeingFraction(5, 20), 0.25);
}

} // namespace
} // namespace kelvarin
