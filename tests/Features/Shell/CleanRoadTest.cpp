#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::measuredItem;

std::shared_ptr<ScanSession> emptySession(const std::string& root) {
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    test::scanEmptyFolders(deps);
    return std::make_shared<ScanSession>(root, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{},
                                         std::move(deps));
}

void click(const test::LoadedQml& loaded, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
}

QQuickItem* shown(QObject* root, const char* name) {
    for (QQuickItem* item : test::itemsNamed(root, QString::fromLatin1(name)))
        if (item->isVisible())
            return item;
    return nullptr;
}

// The road a person walks to clean: the application's root and window frame over the process's
// own Review store and history (in a temporary home), the tray opened from its island, the
// button pressed. The files must end in the Trash and in the history, and leave the list.
TEST(CleanRoad, TheTrayOpenedFromItsIslandMovesItemsToTheTrashAndRecordsThem) {
    test::TempTree tree;
    const fs::path home = tree.folder("home");
    // Before anything asks for the shared store: its history and Trash follow these.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    test::testApplication();

    const fs::path cache = tree.file("home/.cache/app/blob.bin", 8192);
    const fs::path image = tree.file("home/Downloads/disk.iso", 4096);
    ReviewStore& store = ReviewStore::shared();
    store.add({measuredItem(cache), measuredItem(image)}, {});
    ASSERT_EQ(store.selectedCount(), 2);

    test::DefaultsFile file(R"({"onboarding.completed": true})");
    SettingsStore settings(*file.defaults);
    RootView::Services services;
    services.defaults = file.defaults.get();
    services.settings = &settings;
    services.makeSessions = [](const SettingsStore&) {
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        return std::make_unique<ScanSessions>(
            emptySession("/"),
            std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false), coverage,
            [](const std::string& root) { return emptySession(root); });
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    ReviewStoreLink review(store);
    services.review = &review;
    RootView root(std::move(services));

    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Review
import Kelvarin.Shell
Item {
    id: host
    required property var application
    width: 1280; height: 800
    ShellFrame { anchors.fill: parent; rootView: host.application; reviewStore: ReviewStore }
}
)",
                                    {{"application", QVariant::fromValue(static_cast<QObject*>(&root))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    QQuickItem* island = shown(loaded.object.get(), "reviewIsland");
    ASSERT_NE(island, nullptr);
    click(loaded, island);
    ASSERT_TRUE(store.isTrayOpen());
    loaded.settle();

    QQuickItem* move = shown(loaded.object.get(), "moveToTrash");
    ASSERT_NE(move, nullptr) << loaded.warningText().toStdString();
    click(loaded, move);
    test::runUntil([&] { return store.phaseName() == "finished"; });

    const fs::path trash = home / ".local/share/Trash";
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(fs::exists(trash / "files/blob.bin"));
    EXPECT_TRUE(fs::exists(trash / "files/disk.iso"));
    EXPECT_TRUE(fs::exists(trash / "info/blob.bin.trashinfo"));
    EXPECT_TRUE(store.list().items.empty());

    const auto* finished = store.phaseValue().as<ReviewPhase::Finished>();
    ASSERT_NE(finished, nullptr);
    const auto history = HistoryProvider::shared()->store();
    ASSERT_TRUE(history.has_value());
    const auto rows = (*history)->items(finished->report.session.id);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    for (const HistoryItem& row : *rows)
        EXPECT_EQ(row.status, ItemStatus::trashed);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
