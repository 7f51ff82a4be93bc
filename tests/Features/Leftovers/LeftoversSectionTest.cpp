/*
 * Checks the static functions that turn a report and a model's stage into what the section shows:
 * its face, the selected app, whether an app is in review, and the texts for filters, doubts,
 * outcomes and sizes. No model or scan takes part: reports and apps are put together by hand with
 * item() and app(). The fixture's constructor installs the Linux wording before a text is asked
 * for. Most texts are compared word for word, so a change of wording must be made here too.
 */
#include "Features/Leftovers/LeftoversSection.h"
#include "Features/Resources/Texts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Filter = LeftoversModel::Filter;
using K = LeftoverDoubt::Kind;

// A null size means it is not known, which is not the same as 0. The default risk lets an item
// with a known size be offered.
FootprintItem item(std::string path, std::optional<std::int64_t> bytes, Risk risk = Risk::review) {
    return FootprintItem{
        .path = std::move(path), .group = AppDataGroup::containers, .bytes = bytes, .risk = risk};
}

// The doubt decides the list: without one the app counts as gone, with one as kept.
LeftoverApp app(std::string id, std::optional<LeftoverDoubt> doubt, std::vector<FootprintItem> items) {
    LeftoverApp made;
    made.identifier = std::move(id);
    made.doubt = std::move(doubt);
    made.items = std::move(items);
    return made;
}

class LeftoversSectionTest : public ::testing::Test {
protected:
    LeftoversSectionTest() {
        test::testApplication();
        Texts::installLinuxWording();
    }
};

TEST_F(LeftoversSectionTest, TheFaceFollowsTheStage) {
    using Stage = LeftoversModel::Stage;
    struct Case {
        Stage stage;
        bool finishing;
        bool outcome;
        const char* face;
    };
    // The stage alone does not settle the face. Ready gives the gate while `finishing` is set and
    // the content otherwise, and an outcome turns the empty face into content.
    const Case cases[] = {
        {Stage::idle, false, false, "gate"},
        {Stage::scanning, false, false, "gate"},
        {Stage::waiting, false, false, "gate"},
        {Stage::ready, true, false, "gate"},
        {Stage::failed, false, false, "locked"},
        {Stage::empty, false, false, "empty"},
        {Stage::ready, false, false, "content"},
        // Everything moved: the outcome is still shown.
        {Stage::empty, false, true, "content"},
    };
    // The stage is printed on failure, since all cases share this one check.
    for (const auto& c : cases)
        EXPECT_EQ(LeftoversSection::face(c.stage, c.finishing, c.outcome), c.face) << int(c.stage);
}

TEST_F(LeftoversSectionTest, TheSelectedAppFallsBackToTheFirstOfTheFilter) {
    // Gone is passed in before Big, but Big has 20 bytes against 10 and so comes first among the
    // gone apps.
    const LeftoverReport report({app("org.x.Gone", {}, {item("/a", 10)}),
                                 app("org.x.Big", {}, {item("/b", 20)}),
                                 app("org.x.Kept", LeftoverDoubt::of(K::recentlyChanged), {item("/c", 5)})},
                                {}, {});
    const auto id = [&](Filter filter, std::optional<std::string> selection) -> std::string {
        const auto found = LeftoversSection::selectedApp(report, filter, selection);
        return found ? found->identifier : "none";
    };
    EXPECT_EQ(id(Filter::gone, std::nullopt), "org.x.Big");
    // The selection is matched without regard to case, and the app comes back with its own
    // spelling.
    EXPECT_EQ(id(Filter::gone, "ORG.X.GONE"), "org.x.Gone");
    // Kept exists in the report but not under this filter, so the choice falls back to Big, the
    // first gone app. The next line is the same the other way round.
    EXPECT_EQ(id(Filter::gone, "org.x.kept"), "org.x.Big");
    EXPECT_EQ(id(Filter::kept, "org.x.gone"), "org.x.Kept");
    EXPECT_EQ(id(Filter::all, "org.x.kept"), "org.x.Kept");
    // There is nothing to fall back to under this filter, so no app is selected, even though the
    // selection names one in the report.
    EXPECT_EQ(id(Filter::unidentified, "org.x.gone"), "none");
    EXPECT_EQ(id(Filter::kept, std::nullopt), "org.x.Kept");
    EXPECT_EQ(LeftoversSection::selectedApp(LeftoverReport{}, Filter::all, std::nullopt), std::nullopt);
}

TEST_F(LeftoversSectionTest, InReviewOnlyWhenEveryOfferedItemIs) {
    // Only /a can be offered: /b has no known size and /c is protected. So /a alone is enough to
    // count the app as in review, while /b and /c together are not.
    const auto gone =
        app("org.x.A", {}, {item("/a", 10), item("/b", std::nullopt), item("/c", 5, Risk::protected_)});
    EXPECT_TRUE(LeftoversSection::isInReview(gone, {"/a"}));
    EXPECT_FALSE(LeftoversSection::isInReview(gone, {"/b", "/c"}));
    // Nothing of this app can be offered. "Every offered item" would hold for an empty list, so
    // this case must be answered with no, even with /b among the paths.
    EXPECT_FALSE(LeftoversSection::isInReview(app("org.x.B", {}, {item("/b", std::nullopt)}), {"/b"}));
    // An app in doubt does not count as in review, though its one item has a size and its path is
    // among those given.
    EXPECT_FALSE(LeftoversSection::isInReview(
        app("org.x.C", LeftoverDoubt::of(K::unreadable), {item("/a", 1)}), {"/a"}));
}

TEST_F(LeftoversSectionTest, TitlesReasonsOutcomesAndSizes) {
    EXPECT_EQ(LeftoversSection::filterTitle(Filter::gone, 3), QStringLiteral("Not on this computer  3"));
    // Without a count the title stands alone, while a count of 0 is still shown, as the next line
    // checks.
    EXPECT_EQ(LeftoversSection::filterTitle(Filter::all), QStringLiteral("All"));
    EXPECT_EQ(LeftoversSection::filterTitle(Filter::kept, 0), QStringLiteral("Kept for now  0"));

    struct Case {
        LeftoverApp app;
        QString title;
        QString tooltip;
    };
    // The title takes a short name from the related app's path. Of
    // .../io.github.alice.Editor/x86_64/stable it skips the last two folders and keeps "Editor".
    // The desktop entry loses its ending and gives "Paint", and sketcher.AppImage gives
    // "sketcher". Without a related path the title is just "Same developer".
    auto related = app("io.github.alice.B", LeftoverDoubt::of(K::sameDeveloper, "io.github.alice"), {});
    related.relatedApp = "/var/lib/flatpak/app/io.github.alice.Editor/x86_64/stable";
    auto entry = related;
    entry.relatedApp = "/usr/share/applications/io.github.alice.Paint.desktop";
    auto program = related;
    program.relatedApp = "/opt/alice/sketcher.AppImage";
    const Case cases[] = {
        {app("a.b.C", LeftoverDoubt::of(K::otherDisk, "Fedora (tower)"), {}),
         QStringLiteral("On “Fedora (tower)”"),
         QStringLiteral("Seen on “Fedora (tower)”, which is not connected")},
        {related, QStringLiteral("Editor is here"),
         QStringLiteral("Another app from this developer is installed")},
        {entry, QStringLiteral("Paint is here"),
         QStringLiteral("Another app from this developer is installed")},
        {program, QStringLiteral("sketcher is here"),
         QStringLiteral("Another app from this developer is installed")},
        {app("a.b.C", LeftoverDoubt::of(K::sameDeveloper, "a.b"), {}), QStringLiteral("Same developer"),
         QStringLiteral("Another app from this developer is installed")},
        {app("a.b.C", LeftoverDoubt::of(K::recentlyChanged), {}), QStringLiteral("Changed recently"),
         QStringLiteral("Changed in the last 30 days")},
        {app("a.b.C", LeftoverDoubt::of(K::spotlightUnavailable), {}), QStringLiteral("No answer"),
         QStringLiteral("Flatpak did not answer")},
        {app("a.b.C", LeftoverDoubt::of(K::unreadable), {}), QStringLiteral("Can’t read"),
         QStringLiteral("Could not be read")},
    };
    for (const auto& c : cases) {
        const auto reason = LeftoversSection::reason(c.app);
        EXPECT_EQ(reason.title, c.title);
        EXPECT_EQ(reason.tooltip, c.tooltip);
    }

    LeftoversModel::Outcome outcome{.identifier = "org.example.SuperNotes", .movedBytes = 0, .remaining = {}};
    auto lines = LeftoversSection::outcomeLines(outcome);
    // The name is the ID's last part, split at the inner capital: SuperNotes becomes "Super
    // Notes". Only the end is compared, because the line begins with the size.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" of Super Notes moved to the Trash")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Nothing of it is left in its folders."));
    // One item takes the singular and three take the plural, so both forms are checked.
    outcome.remaining = {item("/a", 1)};
    EXPECT_EQ(LeftoversSection::outcomeLines(outcome)[1],
              QStringLiteral("Still here after reading the folders again: 1 item."));
    outcome.remaining = {item("/a", 1), item("/b", 1), item("/c", 1)};
    EXPECT_EQ(LeftoversSection::outcomeLines(outcome)[1],
              QStringLiteral("Still here after reading the folders again: 3 items."));

    // An unknown size gives a dash and a known size of 0 gives "Empty", so the two cannot be
    // confused.
    EXPECT_EQ(LeftoversSection::sizeText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(LeftoversSection::sizeText(0), QStringLiteral("Empty"));
    // The exact text for 4096 is left open: it must only be there and differ from "Empty".
    EXPECT_FALSE(LeftoversSection::sizeText(4096).isEmpty());
    EXPECT_NE(LeftoversSection::sizeText(4096), QStringLiteral("Empty"));
}

} // namespace
} // namespace kelvarin
