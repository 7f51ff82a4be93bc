#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::runUntil;

QQuickItem* shownItem(QObject* root, const char* name) {
    for (QQuickItem* item : test::itemsNamed(root, QString::fromLatin1(name)))
        if (item->isVisible())
            return item;
    return nullptr;
}

void clickOn(const test::LoadedQml& loaded, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// The road through Large Files in the window: the section shows its gate, the scan lists the
// home's large file, its box is checked, "Add to Review" sends it, and the tray holds it.
TEST(LargeFilesRoad, AListedFileIsCheckedAndSentToTheTray) {
    test::testApplication();
    test::TempTree tree;
    const fs::path home = tree.folder("home");
    const std::string clip = tree.file("home/Videos/clip.mkv", 1'500'000).string();
    tree.file("home/notes.txt", 10);
    const std::string root = tree.root().string();

    // A store of this test's own, with its history in the temporary tree.
    HistoryQueue queue;
    ReviewStore::Collaborators collaborators;
    collaborators.history = std::make_shared<HistoryProvider>(
        [path = tree.path("history/history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            return path;
        });
    collaborators.queue = &queue;
    collaborators.runningApps = [] { return std::vector<RunningApplication>{}; };
    collaborators.home = home.string();
    collaborators.openFiles = [] { return OpenFileSnapshot(std::vector<std::string>{}); };
    ReviewStore store(std::move(collaborators));
    test::DefaultsFile file(R"({"onboarding.completed": true, "selectedSection": "largeFiles"})");
    SettingsStore settings(*file.defaults);
    RootView::Services services;
    services.defaults = file.defaults.get();
    services.settings = &settings;
    services.makeSessions = [root, home](const SettingsStore&) {
        RuleSet rules = RuleSet::builtIn(home.string(), std::nullopt);
        auto deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        auto startup =
            std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        return std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage,
            [](const std::string& r) { return std::shared_ptr<ScanSession>(test::makeSession(r)); });
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    services.largeFiles.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    ReviewStoreLink review(store);
    services.review = &review;
    services.largeFilesReview = &review;
    RootView rootView(std::move(services));
    LargeFilesModel& model = *rootView.largeFilesObject();
    LargeFilesFilter filter = model.filter();
    filter.threshold = 1'000'000;
    model.setFilter(filter);

    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Review
import Kelvarin.Shell
Item {
    id: host
    required property var application
    required property var store
    width: 1280; height: 800
    ShellFrame { anchors.fill: parent; rootView: host.application; reviewStore: host.store }
}
)",
                                    {{"application", QVariant::fromValue(static_cast<QObject*>(&rootView))},
                                     {"store", QVariant::fromValue(static_cast<QObject*>(&store))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    QQuickItem* gate = shownItem(loaded.object.get(), "largeFilesGate");
    ASSERT_NE(gate, nullptr) << loaded.warningText().toStdString();
    QMetaObject::invokeMethod(gate, "scanRequested");
    runUntil([&] {
        return model.isCurrent() && model.rows().size() == 1 &&
               model.rows()[0].status.kind == LargeFileStatus::Case::available;
    });
    // The gate stays up for its finishing pause, then the list replaces it.
    runUntil([&] {
        loaded.settle();
        return shownItem(loaded.object.get(), "largeFileRow") != nullptr;
    });
    QQuickItem* row = shownItem(loaded.object.get(), "largeFileRow");
    EXPECT_EQ(row->property("path").toString().toStdString(), clip);

    QQuickItem* check = shownItem(row, "rowCheck");
    ASSERT_NE(check, nullptr);
    clickOn(loaded, check);
    EXPECT_EQ(model.pickedCount(), 1);
    loaded.settle();
    QQuickItem* add = shownItem(loaded.object.get(), "addToReview");
    ASSERT_NE(add, nullptr);
    clickOn(loaded, add);
    runUntil([&] { return !model.isAdding() && store.list().items.size() == 1; });
    EXPECT_EQ(store.list().items.front().path(), clip);
    EXPECT_EQ(model.pickedCount(), 0);

    loaded.settle();
    QQuickItem* island = shownItem(loaded.object.get(), "reviewIsland");
    ASSERT_NE(island, nullptr);
    clickOn(loaded, island);
    EXPECT_TRUE(store.isTrayOpen());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
