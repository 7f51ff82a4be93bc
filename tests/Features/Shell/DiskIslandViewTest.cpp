/*
 * Loads the real island component over a made-up startup disk and checks what it draws and writes.
 * The disk's figures come by two routes, the volume monitor's list and the scan session's own
 * capacity reading, and the island's model joins them into a name, a summary and menu rows. Each
 * test builds the disk first and the island second, since the island holds a plain pointer to the
 * disk's sessions. The theme and the byte units are shared by the whole process, so the code that
 * changes them sets them back.
 */
#include "Features/HUD/Theme.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/ScanSessions/VolumeMonitor.h"
#include "Features/Shell/DiskIslandModel.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QColor>
#include <QQuickItem>
#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The startup disk as the mount table lists it: the root file system has no label, so its
// volume's name is empty; 5 % of it is free.
struct StartupDisk {
    StartupDisk() {
        test::testApplication();
        Theme::instance().setReduceMotion(true); // the arc takes its share at once
        VolumeCapacity capacity;
        capacity.total = 1'000'000'000'000;
        capacity.free = 50'000'000'000;
        MountedVolume root{
            .id = "root-uuid", .name = "", .path = "/", .isInternal = true, .capacity = capacity};
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        sessions = std::make_unique<ScanSessions>(
            std::shared_ptr<ScanSession>(test::makeSession("/",
                                                           [capacity](ScanSession::Dependencies& deps) {
                                                               // The session reads its capacity from here and not
                                                               // from the real disk, so its figures are the same on
                                                               // every machine. The name stays empty, as in the
                                                               // monitor's volume, which leaves the path "/" as the
                                                               // name to show.
                                                               deps.readCapacity =
                                                                   [capacity](const std::string&) {
                                                                       VolumeCapacity unnamed = capacity;
                                                                       unnamed.name = "";
                                                                       return std::optional(unnamed);
                                                                   };
                                                           })),
            std::make_unique<VolumeMonitor>([root] { return std::vector<MountedVolume>{root}; }, false),
            coverage,
            [](const std::string& path) { return std::shared_ptr<ScanSession>(test::makeSession(path)); });
        // Hands the volume to the monitor directly, so it is listed before any island is built.
        sessions->monitor().setVolumes({root});
    }
    // The theme is one shared instance, so reduced motion is switched off again for the tests that
    // follow.
    ~StartupDisk() { Theme::instance().setReduceMotion(false); }

    std::unique_ptr<ScanSessions> sessions;
};

// An id is not reachable from C++, so the alias exposes the island as a property of the root item.
const QByteArray islandQml = R"(
import QtQuick
import Kelvarin.Shell
Item {
    width: 300; height: 60
    property alias island: island
    DiskIsland { id: island }
}
)";

// The island over the disk, laid out.
struct ShownIsland {
    // If the QML fails to load, the island stays null. Each test therefore asserts it first and
    // prints the load warnings.
    explicit ShownIsland(StartupDisk& disk) : loaded(test::loadQmlText(islandQml)) {
        if (!loaded.object)
            return;
        island = loaded.object->property("island").value<QObject*>();
        // The sessions are passed as a plain pointer and remain owned by the disk, which must
        // outlive this object.
        island->setProperty("sessions", QVariant::fromValue(disk.sessions.get()));
        loaded.settle();
    }
    test::LoadedQml loaded;
    QObject* island = nullptr;
};

// The ring's used-share arc is drawn in the warning colour below 10 % free, and the unlabelled
// startup disk is named "/" in the island, its summary and its menu rows.
TEST(DiskIslandView, DrawsTheUsedArcAndNamesTheStartupDisk) {
    StartupDisk disk;
    ShownIsland shown(disk);
    ASSERT_TRUE(shown.island) << shown.loaded.warningText().toStdString();
    QObject* island = shown.island;
    auto* model = island->property("model").value<DiskIslandModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "/");
    EXPECT_TRUE(model->summary().startsWith("/, ")) << model->summary().toStdString();
    ASSERT_FALSE(model->rows().empty());
    EXPECT_EQ(model->rows().front().name, "/");

    QObject* arc = test::findNamed(island, "usedArc");
    QObject* sweep = test::findNamed(island, "usedSweep");
    ASSERT_TRUE(arc && sweep);
    EXPECT_DOUBLE_EQ(arc->property("strokeWidth").toDouble(), 2.4);
    // 50 billion free of 1,000 billion leaves 95 % used, and 0.95 of a full circle is 342 degrees.
    EXPECT_NEAR(sweep->property("sweepAngle").toDouble(), 360 * 0.95, 0.01);
    EXPECT_EQ(arc->property("strokeColor").value<QColor>(),
              Theme::instance().darkPalette()->warning()->step9());
    EXPECT_TRUE(shown.loaded.warnings().isEmpty()) << shown.loaded.warningText().toStdString();
}

// The island, its menu and the sections show one free figure for a disk with a session: the
// session's, even when the mount table's own reading differs (read at another moment, or without
// the home's file system). The menu's second line is never cut after the "·".
TEST(DiskIslandView, TheMenuShowsTheSessionsFigureInFull) {
    StartupDisk disk;
    // A copy of the listed volume is changed and set again, so the monitor now says 40 billion
    // free while the session still reads 50 billion. Only with two different figures can the test
    // tell which one is shown.
    MountedVolume root = disk.sessions->monitor().volumes().front();
    root.capacity->free = 40'000'000'000;
    disk.sessions->monitor().setVolumes({root});
    ShownIsland shown(disk);
    ASSERT_TRUE(shown.island) << shown.loaded.warningText().toStdString();
    auto* model = shown.island->property("model").value<DiskIslandModel*>();
    ASSERT_TRUE(model && !model->rows().empty());
    const VolumeCapacity& shownBySession = *disk.sessions->startup()->volume();
    ASSERT_TRUE(model->rows().front().capacity);
    EXPECT_EQ(model->rows().front().capacity->free, shownBySession.free);
    EXPECT_TRUE(model->summary().contains(SizeTexts::formatBytes(shownBySession.free)))
        << model->summary().toStdString();

    QObject* menu = test::findNamed(shown.island, "diskMenu");
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    shown.loaded.settle();
    // The rows are looked for in the whole window, not under the island, and only after the menu
    // is open and settled.
    const auto rows = test::itemsWhere(shown.loaded.window.get(),
                                       [](QQuickItem* item) { return item->objectName() == "diskRow"; });
    ASSERT_FALSE(rows.empty());
    for (QQuickItem* row : rows) {
        auto* detail = qobject_cast<QQuickItem*>(test::findNamed(row, "diskRowDetail"));
        ASSERT_TRUE(detail);
        const QString text = detail->property("text").toString();
        EXPECT_TRUE(text.contains(SizeTexts::formatBytes(shownBySession.free))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("  ·  Not scanned"))) << text.toStdString();
        // The text property gives the full string even when the drawn line is cut, so the width is
        // checked too. The implicit width is what the uncut line needs; mapped into the row, its
        // end must stay left of the right padding, with half a pixel allowed for rounding.
        const QPointF end = detail->mapToItem(row, QPointF(detail->implicitWidth(), 0));
        EXPECT_LE(end.x(), row->width() - row->property("rightPadding").toDouble() + 0.5)
            << text.toStdString();
    }
    QMetaObject::invokeMethod(menu, "close");
}

// Switching the units writes the tooltip's sizes again at once.
TEST(DiskIslandView, SizesFollowTheUnitsAtOnce) {
    StartupDisk disk;
    ShownIsland shown(disk);
    ASSERT_TRUE(shown.island) << shown.loaded.warningText().toStdString();
    QObject* island = shown.island;
    // Decimal is set explicitly, so the first reading does not depend on what an earlier test left
    // in the shared store.
    ByteUnitsStore::shared().setValue(ByteUnits::decimal);
    QObject* tooltip = test::findNamed(island, "diskTooltip");
    ASSERT_TRUE(tooltip);
    const QString decimal = tooltip->property("text").toString();
    EXPECT_TRUE(decimal.contains(" GB")) << decimal.toStdString();
    ByteUnitsStore::shared().setValue(ByteUnits::binary);
    // Lets queued updates reach the tooltip before its text is read again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tooltip->property("text").toString().contains(" GiB"))
        << tooltip->property("text").toString().toStdString();
    // Going back must give exactly the first text, and it also leaves the shared store on decimal
    // for later tests.
    ByteUnitsStore::shared().setValue(ByteUnits::decimal);
    QCoreApplication::processEvents();
    EXPECT_EQ(tooltip->property("text").toString(), decimal);
}

} // namespace
} // namespace kelvarin
