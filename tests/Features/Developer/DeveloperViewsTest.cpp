#include "Features/Developer/DeveloperPresenters.h"

#include "DeveloperFixtures.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using namespace test;

DeveloperItem cacheItem(const char* ruleID, const char* path) {
    DeveloperItem item;
    item.rule = SharedRule(rule(ruleID, Risk::low));
    item.entries = {entry(path, 2'000'000)};
    item.entries[0].match = RuleMatch{item.rule, NodeID::none(), 2'000'000, {}, {}, {}};
    return item;
}

// Apart from the last click by more than a double click's interval, so each is a tap of its own.
void tap(const LoadedQml& loaded, QQuickItem* item) {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
}

// The card over a fixture tool: rows open and close by their summary and chevron, never by the
// Review button, and every row, the first included, has its divider.
TEST(DeveloperViews, CardRowsOpenByTheirSummaryAndChevron) {
    testApplication();
    int added = 0;
    DeveloperCardPresenter presenter(
        {.reviewState =
             [](const DeveloperItem&) { return DeveloperReviewState::of(DeveloperReviewState::Kind::add); },
         .addToReview = [&](const DeveloperItem&) { ++added; },
         .reveal = {},
         .now = [] { return at(kNow); }});
    presenter.setTool(
        DeveloperTool{"node",
                      {cacheItem("node.npm-cache", "/h/.npm"), cacheItem("node.yarn-cache", "/h/.yarn"),
                       cacheItem("node.pnpm-store", "/h/.pnpm")},
                      false});
    auto loaded = loadQmlText(R"(
import QtQuick
import Kelvarin.Developer
Item {
    width: 900; height: 600
    required property var presenter
    DeveloperToolCard { anchors.fill: parent; presenter: parent.presenter }
})",
                              {{"presenter", QVariant::fromValue(&presenter)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    const auto named = [&](const char* name) {
        return itemsNamed(loaded.object.get(), QString::fromLatin1(name));
    };
    ASSERT_EQ(named("itemSummary").size(), 3u);
    EXPECT_EQ(named("itemDivider").size(), 3u);
    EXPECT_FALSE(named("developerToolNote").front()->isVisible()); // no note, no box

    tap(loaded, named("itemSummary")[0]);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    tap(loaded, named("itemChevron")[2]);
    EXPECT_EQ(named("developerItemDetail").size(), 2u);
    tap(loaded, named("itemChevron")[0]);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    tap(loaded, named("reviewButton")[1]);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
}

// The arrival outline shows at once; `arrived` follows 1.2 s later, or at once when the list goes
// away first.
TEST(DeveloperViews, ArrivalEndsAfterItsHoldOrWithTheList) {
    testApplication();
    DeveloperToolListPresenter presenter;
    presenter.setInputs({DeveloperTool{"node", {cacheItem("node.npm-cache", "/h/.npm")}, false}}, {"xcode"},
                        "node");
    const QByteArray host = R"(
import QtQuick
import Kelvarin.Developer
Item {
    width: 320; height: 500
    required property var presenter
    property int arrivedCount: 0
    property bool shown: true
    Loader {
        anchors.fill: parent
        active: parent.shown
        sourceComponent: DeveloperToolList {
            presenter: parent.parent.presenter
            arrival: "node"
            onArrived: parent.parent.arrivedCount += 1
        }
    }
})";
    auto loaded = loadQmlText(host, {{"presenter", QVariant::fromValue(&presenter)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* outline = qobject_cast<QQuickItem*>(findNamed(loaded.object.get(), "arrivalOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(itemsNamed(loaded.object.get(), "developerAbsentTool").size(), 1u);
    EXPECT_EQ(loaded.object->property("arrivedCount").toInt(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.object->property("arrivedCount").toInt() == 1; }, 3000));

    auto again = loadQmlText(host, {{"presenter", QVariant::fromValue(&presenter)}});
    again.settle();
    again.object->setProperty("shown", false);
    again.settle();
    EXPECT_EQ(again.object->property("arrivedCount").toInt(), 1);
    QTest::qWait(1500);
    EXPECT_EQ(again.object->property("arrivedCount").toInt(), 1);
}

} // namespace
} // namespace kelvarin
