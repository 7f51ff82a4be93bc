/*
 * Loads single HUD pieces from short QML texts and checks what they draw from given values: texts,
 * lit bar cells, fill widths, tints and positions. The fixture pins the shared theme and settles
 * each piece before a test reads it, and the tests then look items up by object name. The raw
 * pointers they get belong to the loaded piece, so it has to stay in scope while they are used.
 * The last test needs no QML: it drives a session through a held scan and watches the reading that
 * the HUD takes from it.
 */
#include "Features/HUD/Theme.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/HUDSession.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <atomic>

namespace kelvarin {
namespace {

QObject* child(QObject* root, const char* name) {
    return test::findNamed(root, QString::fromLatin1(name));
}

// A row without a "value" item gives an empty string, which matches neither "--" nor a formatted
// size, so a missing item shows up as a failed comparison and not as a crash.
QString valueOf(QObject* row) {
    QObject* value = test::findNamed(row, QStringLiteral("value"));
    return value ? value->property("text").toString() : QString();
}

class HUDPanels : public ::testing::Test {
protected:
    // The application has to exist before QML is loaded. The dark scheme is forced so that the
    // colours compared below do not depend on the desktop's setting.
    void SetUp() override {
        test::testApplication();
        Theme::instance().forceScheme(ColorScheme::dark);
    }
    // The theme is one instance shared by the whole process, so what a test forces must be undone
    // here or it would leak into the next one. Reduce motion is reset for the test that turns it
    // on.
    void TearDown() override {
        Theme::instance().forceScheme(std::nullopt);
        Theme::instance().setReduceMotion(false);
    }

    // Puts the shared imports in front of the piece and hands the properties over as its initial
    // values. Settling before the return lets the tests compare finished values straight away.
    static test::LoadedQml load(const QByteArray& piece, const QVariantMap& properties = {}) {
        auto loaded = test::loadQmlText(
            "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n" + piece, properties);
        loaded.settle();
        return loaded;
    }
};

TEST_F(HUDPanels, ResourcesShowDashesAndEmptyBarsWithoutACapacity) {
    auto loaded = load("HUDResources { capacity: null }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    EXPECT_EQ(qobject_cast<QQuickItem*>(root)->width(), 300);
    // No purgeable figure: no row for it.
    EXPECT_EQ(child(root, "resource-purgeable"), nullptr);
    for (const char* id : {"resource-used", "resource-free"}) {
        SCOPED_TRACE(id);
        QObject* row = child(root, id);
        ASSERT_TRUE(row);
        EXPECT_EQ(valueOf(row), "--");
        // The bar keeps its 30 cells with none lit, so an unknown capacity changes the lighting
        // and not the layout.
        EXPECT_EQ(child(row, "bar")->property("lit").toInt(), 0);
        EXPECT_EQ(child(row, "bar")->property("count").toInt(), 30);
    }
}

// Used is the total less free, purgeable and reserved. The lit cells are each figure's share of
// the total over 30 cells: 500 of 1000 GB lights 15, 400 lights 12 and 100 lights 3.
TEST_F(HUDPanels, ResourcesShowTheCapacityInTheChosenUnits) {
    struct Case {
        const char* name;
        QVariantMap capacity;
        qint64 used, free, purgeable;
        int usedLit, freeLit, purgeableLit;
    };
    // In the second case the reserved 100 GB takes the place of the purgeable 100 GB, so used
    // stays at 500 GB. In the third, 100 - 80 - 40 gives -20: the text keeps the minus sign while
    // the bar stops at 0, and free still lights 24 cells and purgeable 12.
    const Case cases[] = {
        {.name = "a disk half used",
         .capacity = {{"name", "Main"}, {"total", 1e12}, {"free", 4e11}, {"purgeable", 1e11}},
         .used = 500'000'000'000,
         .free = 400'000'000'000,
         .purgeable = 100'000'000'000,
         .usedLit = 15,
         .freeLit = 12,
         .purgeableLit = 3},
        {.name = "blocks kept for root are not used",
         .capacity =
             {{"name", "Main"}, {"total", 1e12}, {"free", 4e11}, {"purgeable", 0}, {"reserved", 1e11}},
         .used = 500'000'000'000,
         .free = 400'000'000'000,
         .purgeable = 0,
         .usedLit = 15,
         .freeLit = 12,
         .purgeableLit = 0},
        {.name = "free and purgeable beyond the total: negative used, empty used bar",
         .capacity = {{"name", "Odd"}, {"total", 100}, {"free", 80}, {"purgeable", 40}},
         .used = -20,
         .free = 80,
         .purgeable = 40,
         .usedLit = 0,
         .freeLit = 24,
         .purgeableLit = 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capacity goes in through a required property, since a map of C++ values cannot be
        // written into the QML text itself.
        auto loaded = load("HUDResources { required property var fixture; capacity: fixture }",
                           {{"fixture", c.capacity}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        QObject* root = loaded.object.get();
        EXPECT_EQ(valueOf(child(root, "resource-used")), SizeTexts::formatBytes(c.used));
        EXPECT_EQ(valueOf(child(root, "resource-free")), SizeTexts::formatBytes(c.free));
        EXPECT_EQ(child(child(root, "resource-used"), "bar")->property("lit").toInt(), c.usedLit);
        EXPECT_EQ(child(child(root, "resource-free"), "bar")->property("lit").toInt(), c.freeLit);
        // A volume without purgeable space (every Linux one) shows no row that always reads 0.
        QObject* purgeable = child(root, "resource-purgeable");
        // Checks both directions: the row must be there for a positive figure and must be absent
        // for 0. The assertion also stops the test before the values of a wrong row are read.
        ASSERT_EQ(purgeable != nullptr, c.purgeable > 0);
        if (purgeable) {
            EXPECT_EQ(valueOf(purgeable), SizeTexts::formatBytes(c.purgeable));
            EXPECT_EQ(child(purgeable, "bar")->property("lit").toInt(), c.purgeableLit);
        }
    }
}

// Shares are relative to the largest sector, not to the sum: 10 GB is 1, 5 GB is 0.5 and 1 GB is
// 0.1. The order matters, because the sector test pairs these entries with the rows by index.
QVariantList sectorsFixture() {
    const auto sector = [](const char* category, const char* title, double bytes, double share) {
        return QVariantMap{{"category", category},
                           {"title", title},
                           {"bytes", bytes},
                           {"size", SizeTexts::formatBytes(qint64(bytes))},
                           {"share", share}};
    };
    return {sector("applications", "Applications", 10e9, 1),
            sector("documents", "Documents", 5e9, 0.5),
            sector("developer", "Developer data", 0, 0),
            sector("media", "Media", 2.5e9, 0.25),
            sector("appData", "App data", 0, 0),
            sector("system", "System", 1e9, 0.1)};
}

TEST_F(HUDPanels, SectorsWaitWithDashesEmptyBarsAndDimmedSwatches) {
    // The same sizes are loaded both times, so the dashes, empty fills and dimmed swatches can
    // come only from the waiting flag and not from missing data.
    for (bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "waiting" : "mapped");
        auto loaded = load("HUDSectors { required property var fixture; required property bool waits\n"
                           "  sectors: fixture; isWaiting: waits }",
                           {{"fixture", sectorsFixture()}, {"waits", waiting}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        QObject* root = loaded.object.get();
        EXPECT_EQ(qobject_cast<QQuickItem*>(root)->width(), 250);
        // Both arrays run parallel to sectorsFixture(); a sector added or moved there has to be
        // changed here too, along with the row count.
        const char* ids[] = {"applications", "documents", "developer", "media", "appData", "system"};
        const double shares[] = {1, 0.5, 0, 0.25, 0, 0.1};
        const auto rows =
            test::itemsWhere(root, [](QQuickItem* i) { return i->objectName().startsWith("readout-"); });
        // Has to hold before the loop, which indexes the rows up to 5.
        ASSERT_EQ(rows.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(ids[k]);
            EXPECT_EQ(rows[k]->objectName(), QStringLiteral("readout-") + ids[k]);
            const auto fixture = sectorsFixture()[k].toMap();
            // An empty sector is not the same as a waiting one: once mapped, "developer" shows its
            // formatted 0 bytes, while waiting shows "--".
            EXPECT_EQ(valueOf(rows[k]), waiting ? QStringLiteral("--") : fixture["size"].toString());
            auto* fill = qobject_cast<QQuickItem*>(child(rows[k], "fill"));
            // The full fill is the panel's width of 250, so a share of 0.5 gives 125 and 0.25
            // gives 62.5. A waiting row has no fill whatever its share.
            EXPECT_DOUBLE_EQ(fill->width(), waiting ? 0 : 250 * shares[k]);
            const QColor swatch = fill->property("color").value<QColor>();
            EXPECT_NEAR(swatch.alphaF(), waiting ? 0.35 : 1, 0.01);
        }
    }
}

TEST_F(HUDPanels, TheLockedChipSaysWhatStaysLockedAndOpensNothingWithoutALink) {
    auto loaded = load("HUDLockedChip {}");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* chip = qobject_cast<QQuickItem*>(loaded.object.get());
    EXPECT_EQ(chip->height(), 30);
    QStringList texts;
    // The texts are gathered from whichever items have a text property, so the check does not
    // depend on how the chip nests its labels.
    for (QQuickItem* item :
         test::itemsWhere(chip, [](QQuickItem* i) { return i->property("text").isValid(); }))
        texts << item->property("text").toString();
    EXPECT_TRUE(texts.contains("4 zones locked")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("Unlock")) << texts.join(", ").toStdString();
    QMetaObject::invokeMethod(chip, "clicked"); // no settings pane on Linux: nothing happens
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST_F(HUDPanels, TheSleepingCityTagsTheLockedZones) {
    struct Case {
        double locked;
        int tags;
        const char* symbol;
        unsigned tint;
        double opacity;
    };
    // The first case leaves symbol, tint and opacity unset; with 0 tags the loop below never reads
    // them. The other two lie on either side of the change from an open, faint lock to a closed,
    // fully opaque one.
    const Case cases[] = {
        {.locked = 0, .tags = 0},
        {.locked = 0.3, .tags = 4, .symbol = "lock.open.fill", .tint = 0x55F2ED, .opacity = 0.42},
        {.locked = 0.8, .tags = 4, .symbol = "lock.fill", .tint = 0xFCAB05, .opacity = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        auto loaded =
            load("SleepingCityView { width: 600; height: 400; isLive: false; required property real amount\n"
                 "  locked: amount }",
                 {{"amount", c.locked}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        const auto tags = test::itemsNamed(loaded.object.get(), "lockTag");
        // Stops the test on a wrong count, since the loop indexes the tags by the expected number.
        ASSERT_EQ(int(tags.size()), c.tags);
        const QStringList names = {"Mail", "Messages", "Safari", "Time Machine"};
        for (int k = 0; k < c.tags; ++k) {
            EXPECT_NEAR(tags[k]->opacity(), c.opacity, 1e-9);
            EXPECT_EQ(child(tags[k], "tagLabel")->property("text").toString(), names[k]);
            // The symbol is found by its having a name property, which the label is not expected
            // to have; the first match is the one compared.
            const auto symbols =
                test::itemsWhere(tags[k], [](QQuickItem* i) { return i->property("name").isValid(); });
            ASSERT_FALSE(symbols.empty());
            EXPECT_EQ(symbols.front()->property("name").toString(), c.symbol);
            // fromRgb() ignores the alpha bits, so the six-digit tint becomes an opaque colour.
            // The fading is checked apart from it, through the tag's opacity.
            EXPECT_EQ(symbols.front()->property("color").value<QColor>(), QColor::fromRgb(QRgb(c.tint)));
        }
    }
}

TEST_F(HUDPanels, TheOverviewCityStandsAtSixtyPercentOfItsArea) {
    // Set before loading, so that the changes made further down take effect without an animation
    // to wait for.
    Theme::instance().setReduceMotion(true);
    auto loaded =
        load("OverviewHUDCity { width: 1000; height: 600; property bool idle: true; isIdle: idle }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    auto* city = qobject_cast<QQuickItem*>(child(root, "overviewSleepingCity"));
    auto* reticle = qobject_cast<QQuickItem*>(child(root, "hudReticle"));
    ASSERT_TRUE(city && reticle);
    // side = min(1.7 x 600, 1.05 x 1000) = 1020; the box is 1020 x 680.
    EXPECT_DOUBLE_EQ(city->width(), 1020);
    EXPECT_DOUBLE_EQ(city->height(), 680);
    // The box is 20 wider than the area and centred, so it overhangs by 10 on each side.
    EXPECT_DOUBLE_EQ(city->x(), -10);
    // 360 is 60% of the height of 600. The point 0.5875 down the box lies on that line: 0.5875 x
    // 680 = 399.5, which puts the top at -39.5.
    EXPECT_DOUBLE_EQ(city->y(), 360 - 0.5875 * 680);
    EXPECT_DOUBLE_EQ(reticle->width(), 476);
    // The reticle shares the city's anchor: its centre is at half the width and at the same 60%
    // line, (500, 360).
    EXPECT_DOUBLE_EQ(reticle->x() + reticle->width() / 2, 500);
    EXPECT_DOUBLE_EQ(reticle->y() + reticle->height() / 2, 360);
    EXPECT_EQ(city->property("progress").toDouble(), 0);
    EXPECT_EQ(city->opacity(), 1);
    EXPECT_EQ(reticle->opacity(), 1);

    // A scan starts: the town wakes and goes, the reticle dims; with reduce motion, at once.
    root->setProperty("idle", false);
    EXPECT_EQ(city->property("progress").toDouble(), 1);
    EXPECT_EQ(city->opacity(), 0);
    EXPECT_EQ(city->property("isLive").toBool(), false);
    EXPECT_DOUBLE_EQ(reticle->opacity(), 0.35);
}

// Follows one reading from no session, through an idle, a disconnected and a scanning one, to a
// finished map and a session that is gone. The steps build on each other, so their order matters.
TEST_F(HUDPanels, TheSessionReadingFollowsPhaseVolumeAndSectors) {
    test::TempTree tree;
    test::HeldScan held;
    CategoryTotals totals;
    totals.setTotal(DataCategory::media, 8'000'000'000);
    totals.setTotal(DataCategory::system, 2'000'000'000);
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        // The held scan stays in progress until its release flag is set, which gives the test time
        // to look at the scanning state.
        held.install(deps);
        deps.readCapacity = [](const std::string&) {
            VolumeCapacity v;
            v.name = "Fixture HD";
            v.total = 1'000'000'000'000;
            v.free = 300'000'000'000;
            v.reserved = 100'000'000'000;
            return std::optional(v);
        };
        // The analysis ignores the tree and returns fixed totals, so the sector figures do not
        // depend on what the temporary folder holds.
        deps.analyse = [totals](const ScanTree&) {
            Classification c;
            c.totals = totals;
            return ScanSession::Analysis{c, ProjectFacts::empty()};
        };
    });

    HUDSession reading;
    EXPECT_EQ(reading.phase(), "idle");
    EXPECT_FALSE(reading.isWaitingForMap());
    EXPECT_FALSE(reading.capacity().isValid());
    // The six sectors are listed even without a session, so the panel has its rows from the start.
    EXPECT_EQ(reading.sectors().size(), 6);

    reading.setSession(session.get());
    EXPECT_TRUE(reading.isIdle());
    EXPECT_TRUE(reading.isWaitingForMap());
    EXPECT_FALSE(reading.startedAt().isValid());
    // Blocks kept for root are not space to map.
    EXPECT_TRUE(reading.hasVolume());
    // 1000 GB less 300 free and 100 reserved leaves 600 GB.
    EXPECT_EQ(reading.usedBytes(), 600'000'000'000);
    EXPECT_EQ(reading.usedText(), SizeTexts::formatBytes(600'000'000'000));
    EXPECT_EQ(reading.capacity().toMap().value("name").toString(), "Fixture HD");
    // A disconnected disk has no map to wait for. The flag is taken back at once, because the scan
    // below needs the disk connected.
    session->setDisconnected(true);
    EXPECT_FALSE(reading.isWaitingForMap());
    session->setDisconnected(false);

    session->scan();
    EXPECT_EQ(reading.phase(), "scanning");
    EXPECT_TRUE(reading.isWaitingForMap());
    EXPECT_TRUE(reading.startedAt().isValid());

    // Connected only after the scan has started, so the count covers just the finish: the new
    // totals must be announced exactly once.
    int sectorChanges = 0;
    QObject::connect(&reading, &HUDSession::sectorsChanged, [&] { ++sectorChanges; });
    *held.release = true;
    // Runs until the session publishes its first result; the phase and sectors are read only after
    // that.
    test::runUntil([&] { return session->revision() > 0; });
    EXPECT_EQ(reading.phase(), "done");
    EXPECT_FALSE(reading.isWaitingForMap());
    EXPECT_EQ(sectorChanges, 1);
    const QVariantList sectors = reading.sectors();
    ASSERT_EQ(sectors.size(), 6);
    const QVariantMap media = sectors[3].toMap();
    EXPECT_EQ(media["category"].toString(), "media");
    EXPECT_EQ(media["title"].toString(), "Media");
    // Media is the largest total and so has share 1; system is 2 of 8 GB, or 0.25. The developer
    // sector has no total here and still keeps its place and title at index 2.
    EXPECT_EQ(media["share"].toDouble(), 1);
    EXPECT_EQ(media["size"].toString(), SizeTexts::formatBytes(8'000'000'000));
    EXPECT_EQ(sectors[5].toMap()["share"].toDouble(), 0.25);
    EXPECT_EQ(sectors[2].toMap()["title"].toString(), "Developer data");

    // The reading must not keep the session alive or hold on to a dead pointer: once the owner
    // lets go, its session is null and the phase falls back to idle.
    session.reset(); // a session that goes away leaves an empty reading behind
    EXPECT_EQ(reading.session(), nullptr);
    EXPECT_EQ(reading.phase(), "idle");
}

} // namespace
} // namespace kelvarin
