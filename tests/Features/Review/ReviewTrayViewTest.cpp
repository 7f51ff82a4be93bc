#include "Features/HUD/KeyDispatcher.h"
#include "Features/Review/ReviewStore.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kelvarin {
namespace {

test::LoadedQml loadTray(bool wide) {
    test::testApplication();
    test::fixtureReviewStore();
    return test::loadQmlText(QByteArray(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Review
        Window {
            id: root
            width: 900; height: 700
            KeyDispatcher { window: root }
            ReviewTray { objectName: "tray"; store: ReviewStore; anchors.fill: parent; isWide: )") +
                             (wide ? "true" : "false") + " } }");
}

QQuickItem* find(QObject* root, const char* name) {
    return qobject_cast<QQuickItem*>(test::findNamed(root, QString::fromLatin1(name)));
}

TEST(ReviewTrayView, LoadsWithoutWarningsNarrowAndWide) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto loaded = loadTray(wide);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        ASSERT_TRUE(find(loaded.object.get(), "trayList"));
        EXPECT_GT(find(loaded.object.get(), "trayList")->property("count").toInt(), 2);
    }
}

TEST(ReviewTrayView, FooterSwapsOnAOneWayItem) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    auto* trash = find(loaded.object.get(), "moveToTrash");
    auto* hold = find(loaded.object.get(), "holdToClean");
    ASSERT_TRUE(trash && hold);
    std::vector<Uuid> tools, all;
    for (const ReviewItem& item : store.list().items) {
        all.push_back(item.id);
        if (item.action == RuleAction::toolCommand)
            tools.push_back(item.id);
    }
    ASSERT_EQ(tools.size(), 1u);
    store.setSelected(true, all);
    EXPECT_TRUE(hold->isVisible());
    EXPECT_FALSE(trash->isVisible());
    store.setSelected(false, tools);
    EXPECT_FALSE(hold->isVisible());
    EXPECT_TRUE(trash->isVisible());
    store.setSelected(false, all);
    EXPECT_FALSE(trash->isEnabled()); // nothing selected
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST(ReviewTrayView, EscapeClosesTheDetailBeforeTheTray) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto loaded = loadTray(wide);
        ASSERT_TRUE(loaded.object);
        ReviewStore& store = ReviewStore::shared();
        store.setTrayOpen(true);
        auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
        ASSERT_TRUE(window);
        KeyDispatcher* dispatcher = KeyDispatcher::of(window);
        ASSERT_TRUE(dispatcher);
        store.setDetailGroupIDText(store.groups().first().toMap().value("id").toString());
        ASSERT_NE(store.detailGroupIDText(), "");
        EXPECT_TRUE(dispatcher->dispatch(ClaimedKey::escape));
        EXPECT_EQ(store.detailGroupIDText(), "");
        EXPECT_TRUE(store.isTrayOpen());
        EXPECT_TRUE(dispatcher->dispatch(ClaimedKey::escape));
        EXPECT_FALSE(store.isTrayOpen());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

} // namespace
} // namespace kelvarin
