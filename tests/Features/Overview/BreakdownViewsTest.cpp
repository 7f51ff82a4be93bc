/*
 * Checks that the storage breakdown's QML views draw what their presenter holds, and that the
 * presenter stays quiet when given an equal value or an unknown group. A fixed breakdown goes into
 * the fixture's presenter before each test. load() wraps a snippet of QML around that presenter,
 * and the tests find the drawn items by object name and compare their order, width and text with
 * the presenter's own values. A loaded item points at the presenter, so it must not outlive the
 * fixture; holding it in a local of the test body keeps to that.
 */
#include "Features/HUD/Theme.h"
#include "Features/Overview/BreakdownPresenter.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

// The groups hold 40, 120 and 30 GB, 190 GB together. The 250 GB given to settleTotals leaves 60
// GB over, which the tests expect as a fourth part named notScanned.
StorageBreakdown fixtureBreakdown() {
    StorageBreakdown b = StorageBreakdown::zero(std::nullopt, StorageBreakdown::State::finished({}));
    b.groups[groupIndex(BreakdownGroup::applications)].bytes = 40'000'000'000;
    b.groups[groupIndex(BreakdownGroup::media)].bytes = 120'000'000'000;
    b.groups[groupIndex(BreakdownGroup::media)].unreadableFolders = 2;
    b.groups[groupIndex(BreakdownGroup::other)].bytes = 30'000'000'000;
    b.largest.push_back(BreakdownItem{
        .id = NodeID{5},
        .name = "Holiday.photoslibrary",
        .path = "/home/me/Pictures/Holiday.photoslibrary",
        .location = "~/Pictures",
        .bytes = 80'000'000'000,
        .kind = BreakdownItem::Package{{"Photos", "photo.on.rectangle.angled", DataCategory::media}},
        .group = BreakdownGroup::media});
    settleTotals(b, 250'000'000'000);
    return b;
}

// Matches by the start of the object name and skips hidden items, so the counts in the tests are
// of what is really shown. Callers index the result, so they also depend on the order in which
// itemsWhere finds the items.
std::vector<QQuickItem*> named(QObject* root, const QString& prefix) {
    return test::itemsWhere(
        root, [&](QQuickItem* item) { return item->objectName().startsWith(prefix) && item->isVisible(); });
}

class BreakdownViews : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApplication();
        presenter.setBreakdown(fixtureBreakdown());
    }

    // The body is placed in an item with the id "top" so that it can write "presenter:
    // top.presenter"; a plain "presenter: presenter" would bind the property to itself. The
    // presenter is a required property, so it has to be passed in when the item is created.
    test::LoadedQml load(const char* body) {
        const QByteArray text =
            QByteArray("import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"
                       "Item { id: top; width: 600; height: 200; Scheme.forced: Scheme.Dark\n"
                       "required property BreakdownPresenter presenter\n") +
            body + "\n}\n";
        return test::loadQmlText(text,
                                 {{"presenter", QVariant::fromValue(static_cast<QObject*>(&presenter))}});
    }

    BreakdownPresenter presenter;
};

TEST_F(BreakdownViews, SummaryDrawsTheSegmentsAndTheLegend) {
    auto loaded = load("BreakdownSummary { presenter: top.presenter }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    const auto segments = named(loaded.object.get(), "segment-");
    ASSERT_EQ(segments.size(), 4u); // applications, media, other, not scanned
    EXPECT_EQ(segments[0]->objectName(), "segment-group-applications");
    EXPECT_EQ(segments[3]->objectName(), "segment-notScanned");
    // The snippet sets no width, yet the expected value is the one for a bar 520 wide, so a change
    // to the summary's margins shows up here.
    EXPECT_NEAR(segments[1]->width(), presenter.widths(520)[1].toDouble(), 0.01);
    const auto entries = named(loaded.object.get(), "legend-");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3]->objectName(), "legend-notScanned");
    // A group with unreadable folders shows its size with "+".
    bool plus = false;
    // The flag starts false, so a legend entry without a "size" item fails the test as well.
    for (QQuickItem* item : test::itemsNamed(entries[1], "size"))
        plus = item->property("text").toString().endsWith("+");
    EXPECT_TRUE(plus);
}

TEST_F(BreakdownViews, ABreakdownThatArrivesLaterLaysTheBarOutAgain) {
    // The Overview draws the bar before the first scan has finished: its widths must follow.
    presenter.setBreakdown(StorageBreakdown::empty());
    // Without animation the segments have their final widths once the view has settled, so the
    // comparison cannot catch them halfway.
    Theme::instance().setReduceMotion(true);
    auto loaded = load("BreakdownBar { width: 520; presenter: top.presenter }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // The bar already exists with an empty breakdown, so these widths can only come from its
    // reaction to the change.
    presenter.setBreakdown(fixtureBreakdown());
    loaded.settle();
    const auto segments = named(loaded.object.get(), "segment-");
    ASSERT_EQ(segments.size(), 4u);
    const QVariantList widths = presenter.widths(520);
    for (std::size_t i = 0; i < segments.size(); ++i)
        EXPECT_NEAR(segments[i]->width(), widths[int(i)].toDouble(), 0.01) << i;
    // Its width arrives before its presenter: nothing is laid out without one.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    Theme::instance().setReduceMotion(false);
}

TEST_F(BreakdownViews, SmallViewsLoadWithoutWarnings) {
    const char* bodies[] = {
        "LargestFact { presenter: top.presenter }",
        "Fact { title: \"Size\"; value: \"12 GB\"; symbol: \"lock.fill\" }",
        "CardLink { title: \"Open in Explorer\" }",
        "RoundSymbolButton { symbol: \"lock.fill\"; help: \"Close\" }",
        "RoundSymbolButton { symbol: \"lock.fill\"; fillsOnHover: true; help: \"Open Movies in Explorer\" }",
        "CardCloseButton { }",
        "ShowInFinderButton { }",
        "FullDiskAccessLink { }",
        "Hatch { width: 40; height: 10 }",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        auto loaded = load(body);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    // The item is named "Holiday.photoslibrary"; the title is expected without the extension.
    auto fact = load("LargestFact { presenter: top.presenter }");
    const auto titles = named(fact.object.get(), "largestTitle");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->property("text").toString(), "Holiday");
}

TEST_F(BreakdownViews, PresenterNotifiesOnlyOnChangeAndChecksGroups) {
    // The spies are created after SetUp has set the fixture breakdown, so that first change is not
    // counted.
    QSignalSpy changed(&presenter, &BreakdownPresenter::breakdownChanged);
    QSignalSpy selected(&presenter, &BreakdownPresenter::groupSelected);
    // This is a newly built breakdown with equal contents: the presenter has to compare values to
    // stay silent.
    presenter.setBreakdown(fixtureBreakdown());
    EXPECT_EQ(changed.count(), 0);
    presenter.setBreakdown(StorageBreakdown::empty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(presenter.hasGroups());
    // The breakdown is empty by now, yet "media" is still accepted: a name has to be a known
    // group, not one that holds bytes.
    presenter.selectGroup("media");
    presenter.selectGroup("nonsense");
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), "media");
}

} // namespace
} // namespace kelvarin
