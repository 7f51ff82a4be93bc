#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/SystemCleanup/SystemCleanupModel.h"
#include "Features/ToolCards/DeveloperPresenters.h"

#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

// A Linux home with Chrome's cache (the largest group), other caches and an old package in
// Downloads, scanned by a real session; a Review store over a history of its own. The page's
// timers run on a clock the test moves, so no hold ends while a loaded machine builds the page.
class SystemCleanupViewTest : public ::testing::Test {
protected:
    SystemCleanupViewTest() {
        test::testApplication();
        Texts::installLinuxWording();
        tree.file("home/.cache/google-chrome/Default/Cache/data_1", 3'000'000);
        tree.file("home/.cache/thumbnails/large/a.png", 20'000);
        tree.file("home/Downloads/tool.deb", 2'000'000);
        tree.setModificationTime("home/Downloads/tool.deb", 1'600'000'000);
        home = tree.path("home").string();
        rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        auto deps = ScanSession::Dependencies::production(tree.root().string(), rules);
        deps.quick.reset();
        session = std::make_unique<ScanSession>(tree.root().string(), rules, InactivityPolicy{},
                                                IgnoredFolders{}, std::move(deps));
        ReviewStore::Collaborators c;
        c.history = std::make_shared<HistoryProvider>(
            [path =
                 tree.path("history/history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
                return path;
            });
        c.queue = &queue;
        c.runningApps = [] { return std::vector<RunningApplication>{}; };
        c.home = home;
        review = std::make_unique<ReviewStore>(c);
    }

    void make(SystemCleanupModel::SnapshotReader reader = {}) {
        model = std::make_unique<SystemCleanupModel>(*session, std::move(reader),
                                                     SystemCleanup::cachesFolder(rules, XdgBases{}));
        model->setReview(review.get());
    }
    // Scanned and built before the page shows, so no finishing moment holds the gate.
    void scan() {
        model->setRunning(true);
        session->scan();
        test::runUntil([&] { return test::settled(*session) && session->hasResult(); });
        test::runUntil([&] { return model->builtRevision() == session->revision(); });
    }
    test::LoadedQml show() {
        auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.SystemCleanup
Item {
    width: 1100; height: 720
    required property var model
    SystemCleanupView { anchors.fill: parent; model: parent.model }
})",
                                        {{"model", QVariant::fromValue(model.get())}});
        loaded.settle();
        return loaded;
    }
    // The store has built and added what it was sent.
    bool sent() {
        return QTest::qWaitFor([&] { return !review->list().items.empty() && review->adding().empty(); },
                               10'000);
    }
    std::vector<QQuickItem*> shown(const test::LoadedQml& loaded, const char* name) {
        std::vector<QQuickItem*> items = test::itemsNamed(loaded.object.get(), QString::fromLatin1(name));
        std::erase_if(items, [](QQuickItem* item) { return !item->isVisible(); });
        return items;
    }
    void tap(const test::LoadedQml& loaded, QQuickItem* item) {
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
        loaded.settle();
    }

    // First, so it outlives every timer the page leaves on it.
    test::ManualInterfaceClock clock;
    test::TempTree tree;
    std::string home;
    RuleSet rules;
    HistoryQueue queue;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<SystemCleanupModel> model;
};

// The groups in the list, the largest group's card with the caches no rule explains under it, no
// snapshots on Linux and no word of them; a row's add puts its folder into Review under the
// page's section code.
TEST_F(SystemCleanupViewTest, TheGroupsShowAndARowGoesToReviewAsSystemCleanup) {
    make();
    scan();
    auto loaded = show();
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();

    EXPECT_EQ(shown(loaded, "developerToolRow").size(), 2u);
    EXPECT_EQ(shown(loaded, "snapshotsRow").size(), 0u);
    EXPECT_EQ(shown(loaded, "localSnapshotsCard").size(), 0u);
    ASSERT_EQ(shown(loaded, "toolName").size(), 1u);
    EXPECT_EQ(shown(loaded, "toolName")[0]->property("text").toString(), "Caches");
    EXPECT_EQ(shown(loaded, "unidentifiedCachesRow").size(), 1u);
    // The footer keeps its own sentence: what Linux lacks is said in the README only.
    const auto notes = test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
        return item->property("text").toString().contains("not listed on Linux");
    });
    EXPECT_EQ(notes.size(), 0u);
    const auto footers = test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
        return item->property("text").toString().endsWith("so you can put them back.");
    });
    EXPECT_EQ(footers.size(), 1u);

    const auto buttons = shown(loaded, "reviewButton");
    ASSERT_EQ(buttons.size(), 1u);
    tap(loaded, buttons[0]);
    const std::string chrome = tree.path("home/.cache/google-chrome").string();
    ASSERT_TRUE(sent());
    ASSERT_EQ(review->list().items.size(), 1u);
    EXPECT_EQ(review->list().items[0].path(), chrome);
    EXPECT_EQ(review->list().items[0].source, ModuleID::systemCleanup);
    EXPECT_EQ(model->reviewState(model->selectedGroup()->items[0]).kind,
              DeveloperReviewState::Kind::inReview);

    // The installers group has no unidentified row under its card.
    tap(loaded, shown(loaded, "developerToolRow")[1]);
    EXPECT_EQ(model->selection(), "installers");
    EXPECT_EQ(shown(loaded, "toolName")[0]->property("text").toString(), "Installers");
    EXPECT_EQ(shown(loaded, "unidentifiedCachesRow").size(), 0u);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// After a later scan the page still shows its older report until the new one is built: a send
// from it names that report's files, not whatever the newer tree holds under the same node ids.
TEST_F(SystemCleanupViewTest, ASendAfterALaterScanNamesTheReportsOwnFiles) {
    make();
    scan();
    model->setRunning(false);
    // Folders before and beside Chrome's: the new tree gives its node ids to other files.
    for (int i = 0; i < 20; ++i) {
        tree.file("home/.a" + std::to_string(i) + "/b/c", 100);
        tree.file("home/.cache/a" + std::to_string(i) + "/b/c", 100);
    }
    session->scan();
    test::runUntil([&] { return test::settled(*session) && session->revision() != model->builtRevision(); });
    model->setSelection("caches");
    ASSERT_TRUE(model->selectedGroup());
    model->addToReview(model->selectedGroup()->items[0]);
    ASSERT_TRUE(sent());
    ASSERT_EQ(review->list().items.size(), 1u);
    EXPECT_EQ(review->list().items[0].path(), tree.path("home/.cache/google-chrome").string());
}

// A "+ Review" the store refuses whole says why on the card where it was clicked, in the engine's
// words; the next add clears it.
TEST_F(SystemCleanupViewTest, AnAddThatAddsNothingSaysWhyOnTheCard) {
    make();
    scan();
    model->setSelection("caches");
    ASSERT_TRUE(model->selectedGroup());
    auto loaded = show();
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_EQ(shown(loaded, "refusalNote").size(), 0u);
    std::filesystem::remove_all(tree.path("home/.cache/google-chrome"));
    model->addToReview(model->selectedGroup()->items[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->groupCard()->refusal().isEmpty(); }, 10'000));
    EXPECT_EQ(model->groupCard()->refusal(), "Not added to Review: gone since the scan.");
    EXPECT_TRUE(review->list().items.empty());
    loaded.settle();
    const auto notes = shown(loaded, "refusalNote");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->property("text").toString(), model->groupCard()->refusal());
    model->groupCard()->add(0);
    EXPECT_EQ(model->groupCard()->refusal(), "");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// An Overview link's group is outlined in the list, and the model's arrival clears when the
// outline's hold ends.
TEST_F(SystemCleanupViewTest, AnArrivalIsOutlinedThenCleared) {
    make();
    scan();
    model->setSelection("installers");
    model->setArrival("installers");
    auto loaded = show();
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    const auto outlines = shown(loaded, "arrivalOutline");
    ASSERT_EQ(outlines.size(), 1u);
    QQuickItem* row = outlines[0]->parentItem();
    while (row && row->objectName() != "developerToolRow")
        row = row->parentItem();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("ecosystem").toString(), "installers");

    // The hold counts from the page's showing, however long building it took.
    clock.advance(DeveloperToolListPresenter::arrivalHold - 0.1);
    loaded.settle();
    EXPECT_EQ(model->arrival(), "installers");
    EXPECT_EQ(shown(loaded, "arrivalOutline").size(), 1u);
    clock.advance(0.2);
    loaded.settle();
    EXPECT_TRUE(model->arrival().empty());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// No group on Linux: the nothing-to-clean message, no snapshots row or card.
TEST_F(SystemCleanupViewTest, NothingFoundSaysSoWithoutSnapshots) {
    std::filesystem::remove_all(tree.path("home/.cache/google-chrome"));
    std::filesystem::remove(tree.path("home/Downloads/tool.deb"));
    make();
    scan();
    ASSERT_EQ(model->stage(), SystemCleanupModel::Stage::empty);
    auto loaded = show();
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    EXPECT_EQ(shown(loaded, "systemCleanupNothing").size(), 1u);
    EXPECT_EQ(shown(loaded, "developerToolRow").size(), 0u);
    EXPECT_EQ(shown(loaded, "snapshotsRow").size(), 0u);
    EXPECT_EQ(shown(loaded, "localSnapshotsCard").size(), 0u);
}

// With a reader the snapshots row lists them; choosing it shows their card, whose Copy puts the
// command, and only it, on the clipboard; a group's row brings the group's card back.
TEST_F(SystemCleanupViewTest, SnapshotsRowAndCardWithAReader) {
    const auto date = SystemCleanup::Snapshots::Date(std::chrono::seconds(1'700'000'000));
    make([date] { return std::vector<std::optional<SystemCleanup::Snapshots::Date>>{date, std::nullopt}; });
    scan();
    auto loaded = show();
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    test::runUntil([&] { return model->snapshots().kind == SystemCleanup::Snapshots::Kind::dates; });
    loaded.settle();
    ASSERT_EQ(shown(loaded, "snapshotsRow").size(), 1u);
    EXPECT_EQ(shown(loaded, "snapshotsCount")[0]->property("text").toString(), "2");
    EXPECT_EQ(shown(loaded, "localSnapshotsCard").size(), 0u);

    tap(loaded, shown(loaded, "snapshotsRow")[0]);
    EXPECT_EQ(model->selection(), "snapshots");
    ASSERT_EQ(shown(loaded, "localSnapshotsCard").size(), 1u);
    EXPECT_EQ(shown(loaded, "developerToolCard").size(), 0u);
    EXPECT_EQ(shown(loaded, "nothingToClean").size(), 0u);
    QGuiApplication::clipboard()->setText("before");
    tap(loaded, shown(loaded, "copyCommand")[0]);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "tmutil deletelocalsnapshots /");

    tap(loaded, shown(loaded, "developerToolRow")[0]);
    EXPECT_EQ(shown(loaded, "localSnapshotsCard").size(), 0u);
    EXPECT_EQ(shown(loaded, "developerToolCard").size(), 1u);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
