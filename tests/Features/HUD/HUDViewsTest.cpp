/*
 * Loads small QML snippets through a test helper, finds objects in them by objectName and compares
 * their properties with expected texts, colours and geometry; the last tests drive the C++ canvas,
 * symbol and plate classes directly and compare pixels. Tests that depend on colour force a scheme
 * on the one shared Theme instance and clear it as their last step, so a new one must do the same.
 * Tests of swaying art step a manual clock instead of waiting. Where a load may fail, the object
 * is asserted first, with the QML warnings as the failure message, because what follows reads from
 * it.
 */
#include "Features/HUD/ColorSchemeScope.h"
#include "Features/HUD/HUDLockModel.h"
#include "Features/HUD/HUDTimers.h"
#include "Features/HUD/RoundedPlate.h"
#include "Features/HUD/SleepingCityCanvas.h"
#include "Features/HUD/Symbol.h"
#include "Features/HUD/Theme.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <semaphore>

namespace kelvarin {
namespace {

// Takes 0xRRGGBB without an alpha byte: QColor::fromRgb(QRgb) ignores alpha and gives an opaque
// colour, so hex(0x151E1D) equals an opaque QML colour of the same channels.
QColor hex(unsigned rgb) {
    return QColor::fromRgb(QRgb(rgb));
}

// The search starts at the object passed in, so a narrower root tells apart objects that share a
// name: each readout row has its own "value", reached by passing that row.
QObject* child(QObject* root, const char* name) {
    return test::findNamed(root, QString::fromLatin1(name));
}

// Each piece, built from fixtures, loads without a single warning in either scheme.
TEST(HUDViews, EveryPieceLoadsWithoutWarnings) {
    // The list mixes plain use with awkward input: an unknown symbol name, a fact and a row
    // without a value, an empty row list, and a share of 1.7, past the full bar. Such input has to
    // load as quietly as the rest. Add a new piece here to cover it in both schemes.
    const char* pieces[] = {
        "HUDButton { text: \"Scan\"; size: 24 }",
        "HUDButton { text: \"Unlock\"; tone: \"warning\"; size: 12; enabled: false }",
        "KeyCap { text: \"Return\"; tone: \"warning\" }",
        "HUDCorners { width: 300; height: 200 }",
        "Scanlines { width: 300; height: 7 }",
        "SegmentBar { width: 520; fraction: 0.25; count: 40 }",
        "StatusBadge { tone: \"protected\"; title: \"Protected\" }",
        "StatusBadge { tone: \"success\"; title: \"Done\"; symbol: \"trash.fill\" }",
        "Symbol { name: \"no.such.symbol\" }",
        "ChamferShape { width: 80; height: 30; cut: 10; fillColor: \"red\" }",
        "HUDFact { title: \"Free\"; value: \"12 GB\"; isWarning: true }",
        "HUDFact { title: \"Free\" }",
        "HUDReadoutList { title: \"Largest\"; listWidth: 260; rows: [] }",
        "HUDReadoutList { title: \"Largest\"; rows: [{ id: \"a\", title: \"Movies\", value: \"4 GB\", share: "
        "0.25, "
        "swatch: \"#ff0000\", isLocked: false }, { id: \"b\", title: \"Mail\", share: 1.7, isLocked: true }] "
        "}",
        "HUDActionRow { keyText: \"Space\"; HUDButton { text: \"Scan\" } }",
        "IsoFace { points: [Qt.point(0, 0), Qt.point(10, 0), Qt.point(5, 8), Qt.point(0, 0)]; highlighted: "
        "true }",
        "HUDGate { width: 1100; height: 720; title: \"Large Files\"; detail: \"Macintosh HD\"; phase: "
        "\"scanning\"; "
        "hasVolume: true; volumeTotal: 1000; volumeFree: 500; countedBytes: 250; countedFiles: 12345 }",
        "HUDFailure { width: 1100; height: 720; title: \"Large Files\"; detail: \"This disk could not be "
        "read\"; "
        "retryTitle: \"Scan again\" }",
    };
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Each piece is loaded afresh after the scheme is forced, so its first evaluation of every
        // colour already happens in that scheme.
        Theme::instance().forceScheme(scheme);
        for (const char* piece : pieces) {
            // All pieces share the same two assertions, so the trace is what names the failing
            // one.
            SCOPED_TRACE(piece);
            auto loaded = test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\n") + piece);
            // An ASSERT leaves the test at once, so one piece that fails to load also ends the
            // check of those after it, while a mere warning lets the loop go on.
            ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
            EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        }
    }
    // The forced scheme lives in the shared Theme instance and would otherwise carry over into the
    // tests that run next in this process.
    Theme::instance().forceScheme(std::nullopt);
}

TEST(HUDViews, SchemeOverrideReachesEveryItemBelowIt) {
    Theme::instance().forceScheme(ColorScheme::light);
    // The three texts read the same palette step from different places: "plain" lies outside any
    // override, "deep" two items below the dark one, and "relit" below a light override nested in
    // the dark one. The alias lets the C++ side write the dark item's mode from the root.
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        Item {
            property alias forcedOuter: outer.mode
            Text { objectName: "plain"; color: Scheme.palette.signal.step1 }
            Item {
                id: outer
                property int mode: Scheme.Dark
                Scheme.forced: mode
                Item { Text { objectName: "deep"; color: Scheme.palette.signal.step1 } }
                Item { Scheme.forced: Scheme.Light; Text { objectName: "relit"; color: Scheme.palette.signal.step1 } }
            }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    EXPECT_EQ(child(root, "plain")->property("color").value<QColor>(), hex(0xF7FFFE));
    // The window is light, so the dark value can only come from the override further up, which
    // must pass through an item in between that sets nothing.
    EXPECT_EQ(child(root, "deep")->property("color").value<QColor>(), hex(0x151E1D));
    EXPECT_EQ(child(root, "relit")->property("color").value<QColor>(), hex(0xF7FFFE));
    // Lifting the override and switching the theme recolour what is there; nothing is rebuilt.
    QObject* deep = child(root, "deep");
    // Zero stands for no override, not for light: the text turns light here because the theme is
    // light, and the switch of the theme below turns it dark again, which a forced light would not
    // allow.
    root->setProperty("forcedOuter", 0);
    EXPECT_EQ(deep->property("color").value<QColor>(), hex(0xF7FFFE));
    Theme::instance().forceScheme(ColorScheme::dark);
    EXPECT_EQ(deep->property("color").value<QColor>(), hex(0x151E1D));
    // The nearest override wins, so this text stays light through both changes: first the lifting
    // of the outer override, then the dark theme.
    EXPECT_EQ(child(root, "relit")->property("color").value<QColor>(), hex(0xF7FFFE));
    Theme::instance().forceScheme(std::nullopt);
}

// Scoped items made or destroyed in bulk look up their override a few times each, not once per
// other scope; one that moves, or whose override changes, takes its own subtree along.
TEST(HUDViews, SchemeScopesResolveInLinearTime) {
    Theme::instance().forceScheme(ColorScheme::light);
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        Item {
            id: root
            property int made: 0
            property alias forcedMode: forced.mode
            Item {
                id: forced
                objectName: "forced"
                property int mode: Scheme.Dark
                Scheme.forced: mode
                Column {
                    Repeater {
                        model: root.made
                        Rectangle {
                            objectName: "row"
                            width: 4; height: 1
                            color: Scheme.palette.signal.step1
                            Text { objectName: "label"; color: Scheme.palette.signal.step1 }
                        }
                    }
                }
            }
            Item { objectName: "plain" }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    const QColor light = hex(0xF7FFFE), dark = hex(0x151E1D);
    // Two sizes show that the cost grows with the number of rows. With 1000 rows there are 2000
    // scopes; one lookup for every other scope would run to millions, far beyond the limit of
    // 4000.
    for (int count : {500, 1000}) {
        SCOPED_TRACE(count);
        // The counter covers all scopes and keeps running, so only the difference between two
        // readings says what one step cost.
        const std::uint64_t before = ColorSchemeScope::resolves();
        // The Repeater's model is bound to this property, so writing it builds the rows before the
        // call returns and the second reading includes their lookups.
        root->setProperty("made", count);
        const std::uint64_t made = ColorSchemeScope::resolves() - before;
        // Two scopes a row; each looks up its override about once (twice at most).
        EXPECT_LE(made, std::uint64_t(4 * count));
        const auto rows = test::itemsNamed(root, "row");
        ASSERT_EQ(rows.size(), std::size_t(count));
        // The last row is checked for colour as well, so a low count cannot be reached by leaving
        // rows unresolved.
        EXPECT_EQ(rows.back()->property("color").value<QColor>(), dark);
        const std::uint64_t beforeGone = ColorSchemeScope::resolves();
        root->setProperty("made", 0);
        // Removal gets a tighter limit than creation: one lookup a row, so 500 for 500 rows
        // although they hold 1000 scopes. Scopes that are going away should not each search for an
        // override again.
        EXPECT_LE(ColorSchemeScope::resolves() - beforeGone, std::uint64_t(count));
    }
    // Three rows are enough for the rest: the first is moved out, and the other two stay behind as
    // the ones that should follow the override.
    root->setProperty("made", 3);
    auto rows = test::itemsNamed(root, "row");
    ASSERT_EQ(rows.size(), 3u);
    // A row moved out from under the override draws light, down to its label.
    QQuickItem* moved = rows.front();
    // setParentItem changes the visual parent and leaves the QObject parent alone, so the new
    // colour shows that overrides are looked up along the item tree. The label is not touched
    // itself and must follow its row.
    moved->setParentItem(qobject_cast<QQuickItem*>(child(root, "plain")));
    EXPECT_EQ(moved->property("color").value<QColor>(), light);
    EXPECT_EQ(child(moved, "label")->property("color").value<QColor>(), light);
    // Lifting the override recolours the rows still under it, and only they look again.
    const std::uint64_t before = ColorSchemeScope::resolves();
    root->setProperty("forcedMode", 0);
    // The limit is the forced item itself plus two remaining rows with two scopes each, 1 + 2 * 2
    // = 5. The moved row no longer belongs to the subtree, and lookups by its two scopes as well
    // could push the count past the limit.
    EXPECT_LE(ColorSchemeScope::resolves() - before, 1u + 2u * 2u);
    EXPECT_EQ(rows.back()->property("color").value<QColor>(), light);
    EXPECT_EQ(child(rows.back(), "label")->property("color").value<QColor>(), light);
    Theme::instance().forceScheme(std::nullopt);
}

TEST(HUDViews, GateAndCardDrawDarkInBothSchemes) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Theme::instance().forceScheme(scheme);
        // Neither snippet forces a scheme from outside, so the dark colour has to come from the
        // views themselves. The expected value is the same on both passes of the outer loop.
        for (const char* view : {"HUDGate { title: \"Developer\" }", "HUDFailure { title: \"Developer\" }"}) {
            SCOPED_TRACE(view);
            auto loaded = test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\n") + view);
            ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
            QObject* title = child(loaded.object.get(), "title");
            ASSERT_TRUE(title);
            EXPECT_EQ(title->property("color").value<QColor>(), hex(0xCEF4F2)); // signal 12, dark
        }
    }
    Theme::instance().forceScheme(std::nullopt);
}

TEST(HUDViews, ShapePathsFollowTheSchemeForcedAboveThem) {
    // Shape paths are not items: under a forced dark subtree in a light window they must still
    // draw with the dark palette, like the items beside them.
    struct Case {
        const char* shape;
        const char* property; // of the first shape path
        const char* expected; // the same colour, as an item in the subtree reads it
    };
    // The expected colours are written as QML expressions rather than numbers, so a change to the
    // palette needs no edit here; only the step and the opacity must match what the shape uses.
    const Case cases[] = {
        {"IsoFace {}", "strokeColor", "Scheme.palette.signal.faded(9, 0.35)"},
        {"IsoFace {}", "fillColor", "Scheme.palette.signal.faded(1, 0.4)"},
        {"HUDCorners {}", "strokeColor", "Scheme.palette.signal.faded(9, 0.55)"},
        {"Scanlines {}", "fillColor", "Scheme.palette.signal.faded(9, 0.035)"},
        {"HUDReticle { width: 100; height: 100 }", "strokeColor", "Scheme.palette.signal.faded(9, 0.35)"},
    };
    Theme::instance().forceScheme(ColorScheme::light);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // The probe rectangle sits beside the shape under the same forced item and evaluates the
        // expected expression there. It is an item, so it resolves the override in the ordinary
        // way and gives the value the path must match.
        auto loaded =
            test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\n"
                                         "Item { width: 200; height: 200; Scheme.forced: Scheme.Dark\n"
                                         "  Rectangle { objectName: \"probe\"; color: ") +
                              c.expected + " }\n  " + c.shape + " }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        QObject* path = nullptr;
        // A shape path has no objectName here and is not an item, so it is found by class name
        // among all QObject descendants. The test looks for a part of the name, since QML may add
        // a suffix to the class of a type it extends, and the first match is kept.
        for (QObject* o : loaded.object->findChildren<QObject*>())
            if (!path && QByteArray(o->metaObject()->className()).contains("ShapePath"))
                path = o;
        ASSERT_NE(path, nullptr);
        const QColor expected = child(loaded.object.get(), "probe")->property("color").value<QColor>();
        EXPECT_EQ(path->property(c.property).value<QColor>(), expected);
        // A path that cannot resolve its palette might still hold a plausible colour, so binding
        // warnings count as failures too.
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    Theme::instance().forceScheme(std::nullopt);
}

TEST(HUDViews, GateStatusFollowsTheSession) {
    struct Case {
        const char* name;
        const char* properties;
        const char* word;
        bool scanRow;
    };
    // The percentage is counted bytes over used bytes, total less free: 423.7 / (1000 - 0) is
    // 42.37 percent, shown as 42. Without a volume there is nothing to divide by and the gate
    // shows 0, while finishing shows 100 whatever was counted. The scan button belongs to the idle
    // phase and stays visible even when scanning is not possible.
    const Case cases[] = {
        {"ready", "phase: \"idle\"", "Ready", true},
        {"disconnected", "phase: \"idle\"; canScan: false", "Disconnected", true},
        {"scanning with no capacity", "phase: \"scanning\"", "Scanning 0%", false},
        {"scanning",
         "phase: \"scanning\"; hasVolume: true; volumeTotal: 1000; volumeFree: 0; countedBytes: 423.7",
         "Scanning 42%", false},
        {"finishing", "phase: \"scanning\"; isFinishing: true", "Scanning 100%", false},
        {"stopped", "phase: \"stopped\"", "Map complete", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\nHUDGate { ") +
                                        c.properties + " }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        EXPECT_EQ(child(loaded.object.get(), "statusWord")->property("text").toString(), c.word);
        // An item's visible property reads false when any of its parents is hidden, so this holds
        // whether the gate hides the button itself or the row around it.
        EXPECT_EQ(child(loaded.object.get(), "scanButton")->property("visible").toBool(), c.scanRow);
    }
}

TEST(HUDViews, CardShowsEachPhasesWords) {
    auto loaded = test::loadQmlText(
        "import QtQuick\nimport Kelvarin.HUD\nHUDFailure { detail: \"This disk could not be read\" }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* card = loaded.object.get();
    auto* lock = card->property("lock").value<HUDLockModel*>();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->phase(), "granted"); // Linux: access is never missing
    // The detail given by the caller is the failure text and is held back while access is granted;
    // it appears only once the lock reports the locked phase below.
    EXPECT_EQ(child(card, "detail")->property("text").toString(), "Ready to read it again");
    // Replacing the probe changes nothing by itself; the recheck that follows asks it and moves
    // the lock from granted to locked.
    lock->setProbe([] { return false; });
    lock->recheck();
    EXPECT_EQ(child(card, "phaseWord")->property("text").toString(), "Locked");
    EXPECT_EQ(child(card, "detail")->property("text").toString(), "This disk could not be read");
    // Asking for the settings moves the lock on from locked to waiting, and the card then swaps
    // both its phase word and its detail. The order matters: the test reaches the waiting phase
    // from locked, with a probe that still refuses.
    lock->openSettings();
    EXPECT_EQ(child(card, "phaseWord")->property("text").toString(), "Waiting for access");
    EXPECT_EQ(child(card, "detail")->property("text").toString(), "Turn on KELVARIN in Full Disk Access");
    EXPECT_EQ(child(card, "waitingBar")->property("lit").toInt(), 14);
}

TEST(HUDViews, ReadoutRowsShowValuesLocksAndClampedBars) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        HUDReadoutList {
            listWidth: 200
            rows: [{ id: "a", title: "Movies", value: "4 GB", share: 0.25, isLocked: false },
                   { id: "b", title: "Mail", share: -0.5, isLocked: false },
                   { id: "c", title: "Photos", value: "1 GB", share: 1.7, isLocked: true }]
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    struct Case {
        const char* row;
        const char* value;
        double fill;
    };
    // The fill is the share of the 200-point list width, held between 0 and 1: 0.25 gives 50, -0.5
    // gives 0 and 1.7 gives 200. A missing value is shown as two dashes, and a locked row shows
    // "Locked" even though it was given "1 GB".
    const Case cases[] = {{"readout-a", "4 GB", 50}, {"readout-b", "--", 0}, {"readout-c", "Locked", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Rows are named after the id in their data, "readout-" followed by the id, so a change to
        // either breaks the lookup.
        QObject* row = child(loaded.object.get(), c.row);
        ASSERT_TRUE(row);
        EXPECT_EQ(child(row, "value")->property("text").toString(), c.value);
        EXPECT_DOUBLE_EQ(child(row, "fill")->property("width").toDouble(), c.fill);
    }
}

// A fact keeps its 300 points in a layout as well, its value at the trailing edge.
TEST(HUDViews, FactKeepsItsWidthInAColumn) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import QtQuick.Layouts
        import Kelvarin.HUD
        ColumnLayout {
            HUDFact { objectName: "fact"; title: "Threshold"; value: "100 MB" }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // Layouts place their children in a later pass, not while the QML is being created, so the
    // geometry is read only after things have settled.
    loaded.settle();
    auto* fact = qobject_cast<QQuickItem*>(child(loaded.object.get(), "fact"));
    auto* value = qobject_cast<QQuickItem*>(child(loaded.object.get(), "value"));
    ASSERT_TRUE(fact && value);
    EXPECT_DOUBLE_EQ(fact->width(), 300);
    // The sum of position and width is the text's right edge within its parent. Text widths are
    // rarely whole numbers, hence the half-point tolerance.
    EXPECT_NEAR(value->x() + value->width(), 300, 0.5);
}

// The frame's slots take items in place: they reach the ids of the file that declares them, the
// art fills what the art margins leave and the two views stand at their own size side by side.
TEST(HUDViews, FrameSlotsTakeTheirItemsInPlace) {
    // The art binds to gate.fraction, an id of this snippet and not of the frame's own file, which
    // works only if the slot keeps the item in the context where it was declared.
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        HUDGate {
            id: gate
            width: 1100; height: 720
            artTop: 150; artBottom: 100; artLeading: 300; artTrailing: 200
            phase: "scanning"; hasVolume: true; volumeTotal: 1000; volumeFree: 0; countedBytes: 250
            art: Item { objectName: "art"; property real progress: gate.fraction; anchors.fill: parent }
            leading: Rectangle { objectName: "leading"; width: 120; height: 80 }
            trailing: Rectangle { objectName: "trailing"; width: 90; height: 60 }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* frame = qobject_cast<QQuickItem*>(loaded.object.get());
    auto* art = qobject_cast<QQuickItem*>(child(frame, "art"));
    auto* leading = qobject_cast<QQuickItem*>(child(frame, "leading"));
    auto* trailing = qobject_cast<QQuickItem*>(child(frame, "trailing"));
    ASSERT_TRUE(art && leading && trailing);
    // 250 counted out of 1000 used gives 0.25, read through the binding inside the slot.
    EXPECT_DOUBLE_EQ(art->property("progress").toDouble(), 0.25);
    const QRectF artArea = art->mapRectToItem(frame, art->boundingRect());
    // The art area starts at the leading and top margins and takes what is left: 1100 - 300 - 200
    // = 600 wide and 720 - 150 - 100 = 470 high.
    EXPECT_EQ(artArea, QRectF(300, 150, 600, 470));
    const QRectF left = leading->mapRectToItem(frame, leading->boundingRect());
    const QRectF right = trailing->mapRectToItem(frame, trailing->boundingRect());
    // Both side views keep 40 points from their edge of the frame. The right one is measured by
    // its right edge, 1060, so its own width of 90 does not enter into it.
    EXPECT_EQ(left.left(), 40);
    EXPECT_EQ(right.right(), 1100 - 40);
    // The views differ in height, 80 against 60, so equal tops show that they are aligned at the
    // top and not centred on each other.
    EXPECT_EQ(left.top(), right.top());
    EXPECT_EQ(left.size(), QSizeF(120, 80));
    EXPECT_EQ(right.size(), QSizeF(90, 60));
}

// The card asks the probe again each time it comes on screen, not only when first made.
TEST(HUDViews, CardRechecksAccessWhenShownAgain) {
    auto loaded = test::loadQmlText(
        "import QtQuick\nimport Kelvarin.HUD\nHUDFailure { detail: \"This disk could not be read\" }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* card = qobject_cast<QQuickItem*>(loaded.object.get());
    auto* lock = card->property("lock").value<HUDLockModel*>();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->phase(), "granted");
    card->setVisible(false);
    lock->setProbe([] { return false; });
    // Still granted: neither hiding the card nor setting a new probe asks for access again, so the
    // change after the next line can only come from the card being shown.
    EXPECT_EQ(lock->phase(), "granted");
    card->setVisible(true);
    EXPECT_EQ(lock->phase(), "locked");
}

// No settings page grants folder access here: a click on the access link explains in place why
// some folders stay unread, and still tells whoever shows the link.
TEST(HUDViews, AccessLinkExplainsInPlace) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.HUD
Item {
    width: 400; height: 300
    property alias link: link
    property int activations: 0
    FullDiskAccessLink { id: link; x: 20; y: 20; onActivated: parent.activations += 1 }
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* link = loaded.object->property("link").value<QQuickItem*>();
    ASSERT_TRUE(link);
    QObject* explanation = child(link, "accessExplanation");
    ASSERT_TRUE(explanation);
    EXPECT_FALSE(explanation->property("visible").toBool());
    // The click helper takes window coordinates, so the middle of the link is mapped out of the
    // link's own space first.
    const QPointF centre = link->mapToScene(QPointF(link->width() / 2, link->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
    EXPECT_TRUE(explanation->property("visible").toBool());
    // The signal fires in addition to the explanation opening, and exactly once for one click.
    EXPECT_EQ(loaded.object->property("activations").toInt(), 1);
    auto* text = qobject_cast<QQuickItem*>(child(explanation, "accessExplanationText"));
    ASSERT_TRUE(text);
    // Only the opening words are compared, which leaves the rest of the explanation free to
    // change; the height check below makes sure that the text takes up room.
    EXPECT_TRUE(text->property("text").toString().startsWith("Some system folders can only be read"));
    EXPECT_GT(text->height(), 0);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A link near the window's bottom opens its bubble inside the window, above the link; while it is
// open the window's shortcuts still work, and Escape closes it.
TEST(HUDViews, AccessBubbleStaysInTheWindowAndLeavesTheKeys) {
    test::testApplication();
    // The root is a Window of its own here, because the test needs real key delivery and a known
    // bottom edge. The link ends 10 points above that edge, so a bubble with any real text has no
    // room below it.
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.HUD
Window {
    id: root
    width: 500; height: 300
    visible: true
    property alias link: link
    property int sections: 0
    KeyDispatcher { window: root }
    Shortcut { sequence: "Ctrl+1"; onActivated: root.sections += 1 }
    FullDiskAccessLink { id: link; x: 20; y: root.height - height - 10 }
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    // Activation is requested only once the window is exposed, and it arrives asynchronously, so
    // both states are waited for. Without an active window the shortcut and the Escape key below
    // might not be delivered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::waitLimitMs));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    auto* link = loaded.object->property("link").value<QQuickItem*>();
    ASSERT_TRUE(link);
    QObject* explanation = child(link, "accessExplanation");
    ASSERT_TRUE(explanation);
    const QPointF centre = link->mapToScene(QPointF(link->width() / 2, link->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
    ASSERT_TRUE(explanation->property("visible").toBool());
    auto* text = qobject_cast<QQuickItem*>(child(explanation, "accessExplanationText"));
    ASSERT_TRUE(text);
    // The bubble lies outside the link's own bounds, so its text is measured in scene coordinates,
    // where 0 is the top of the window.
    const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), window->height()) << "the bubble's text runs past the window's bottom edge";

    // Sent while the bubble is open: a popup that took the keyboard for itself would swallow this
    // and leave the counter at 0.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(loaded.object->property("sections").toInt(), 1);
    QTest::keyClick(window, Qt::Key_Escape);
    loaded.settle();
    EXPECT_FALSE(explanation->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// An island menu opens on a click only while enabled, closes after a choice, and closes when it is
// disabled while open, so nothing in it can be chosen then. Its value is its tooltip and
// accessibility text.
TEST(HUDViews, IslandMenuOpensOnlyWhileEnabled) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.HUD
Item {
    width: 300; height: 300
    property alias menu: menu
    IslandMenu {
        id: menu
        symbol: "line.3.horizontal.decrease"; label: "Size"; value: "100 MB or more"; isActive: true
        IslandMenuItem { objectName: "first"; text: "100 MB"; menu: menu }
    }
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* menu = loaded.object->property("menu").value<QQuickItem*>();
    ASSERT_TRUE(menu);
    // Opening and closing may take a moment to show up, so the state is read only after settling;
    // every check goes through this helper for that reason.
    const auto isOpen = [&] {
        loaded.settle();
        return menu->property("isOpen").toBool();
    };
    // The position is worked out afresh for every click, so the click still lands if the button's
    // size changes between steps.
    const auto click = [&] {
        const QPointF centre = menu->mapToScene(QPointF(menu->width() / 2, menu->height() / 2));
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    };

    click();
    ASSERT_TRUE(isOpen());
    QObject* first = child(loaded.object.get(), "first");
    ASSERT_TRUE(first);
    // Invoking the signal by name emits it directly, which stands in for a choice without having
    // to aim the mouse at an item inside the open popup.
    QMetaObject::invokeMethod(first, "clicked");
    EXPECT_FALSE(isOpen()) << "a choice closes the menu";

    click();
    ASSERT_TRUE(isOpen());
    // The menu is disabled while it is open, so closing has to be a reaction to the change of
    // state and not to a click.
    menu->setProperty("enabled", false);
    EXPECT_FALSE(isOpen()) << "disabled while open";
    click();
    EXPECT_FALSE(isOpen()) << "a disabled menu cannot be opened";
    menu->setProperty("enabled", true);
    // Opening once more shows that being disabled did not leave the menu stuck shut, and that the
    // click ignored above was ignored only because of the disabled state.
    click();
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Idle art under a hidden parent (the first-run screen's town once onboarding is done) keeps
// still: its canvas would otherwise repaint every step of the sway though nothing shows it.
// Shown again within the sway period, it sways on.
TEST(HUDViews, HiddenSleepingArtKeepsStill) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    // The two views share no name to look up, but each holds a SleepingClock, and that type is
    // what the loop searches for.
    const char* pieces[] = {
        "SleepingCityView { width: 300; height: 200 }",
        "SleepingStacksView { width: 300; height: 200; names: [\"npm\", \"cargo\"] }",
    };
    for (const char* piece : pieces) {
        SCOPED_TRACE(piece);
        // The parent is hidden and not the art itself, so the art has to react to its effective
        // visibility; its own visible flag is never set.
        auto loaded = test::loadQmlText(("import QtQuick\nimport Kelvarin.HUD\n"
                                         "Item { width: 300; height: 200; visible: false; " +
                                         QByteArray(piece) + " }"));
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        auto* art = loaded.object->findChild<kelvarin::SleepingClock*>();
        ASSERT_NE(art, nullptr);
        EXPECT_FALSE(art->sways());
        const double still = art->time();
        clock.advance(2);
        // Exact equality is meant: while hidden, the art's time must not move at all, since any
        // step would bring a repaint.
        EXPECT_EQ(art->time(), still);

        loaded.object->setProperty("visible", true);
        clock.advance(2);
        // Whether the test window is active depends on the platform, so swaying is compared with
        // that state rather than expected outright.
        EXPECT_EQ(art->sways(), art->windowActive());
        EXPECT_TRUE(art->moves());
    }
}

// The frosted material copies what lies behind it live, except while idle art inside that backdrop
// steps through its sway: then the copy is taken at a capped rate, and live again once the art
// rests, wakes to rest again or goes away. Art swaying elsewhere, or a clock that never steps (the
// screenshot harness's), changes nothing.
TEST(HUDViews, FrostFollowsSwayingArtBehindItAtACappedRate) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    // One clock lies inside the item used as the backdrop and one beside it, so the test can tell
    // art that the frost copies from art that it does not. The art item itself is plain; the clock
    // below it is what counts.
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        Item {
            width: 400; height: 300
            property alias art: art
            Item {
                id: behind; anchors.fill: parent
                Item { id: art; objectName: "behindArt"; SleepingClock { objectName: "behindClock" } }
            }
            Item { SleepingClock { objectName: "elsewhereClock" } }
            UltraThinMaterial { objectName: "frost"; behind: behind; width: 120; height: 38 }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    auto* frost = root->findChild<QObject*>(QStringLiteral("frost"));
    // The copy is an inner object of the material, found by name. The guard turns a missing frost
    // into a failed assertion below instead of a call on a null pointer.
    auto* copy = frost ? frost->findChild<QObject*>(QStringLiteral("materialCopy")) : nullptr;
    auto* behindClock = root->findChild<SleepingClock*>(QStringLiteral("behindClock"));
    auto* elsewhereClock = root->findChild<SleepingClock*>(QStringLiteral("elsewhereClock"));
    ASSERT_TRUE(copy && behindClock && elsewhereClock);
    const auto live = [&] { return copy->property("live").toBool(); };

    EXPECT_TRUE(behindClock->sways());
    EXPECT_TRUE(live()); // not stepped yet
    // A sway that has begun does not end the live copy by itself; the first step does, which this
    // small advance brings about.
    clock.advance(0.2);
    EXPECT_FALSE(live());
    // This carries the clock past the end of the sway, so the art comes to rest by itself and the
    // copy goes live again.
    clock.advance(31);
    EXPECT_FALSE(behindClock->sways());
    EXPECT_TRUE(live());

    // The clock outside the backdrop is woken and stepped while the one inside still rests: the
    // frost must look at where the art is, not merely at whether any art sways.
    elsewhereClock->wake();
    clock.advance(1);
    EXPECT_TRUE(elsewhereClock->sways());
    EXPECT_TRUE(live());

    behindClock->wake();
    clock.advance(1);
    EXPECT_FALSE(live());
    // An inactive window is a second way for the sway to stop, with no time passing; the copy must
    // go live at once and not at the next step.
    behindClock->setWindowActive(false);
    EXPECT_TRUE(live());
    behindClock->setWindowActive(true);
    clock.advance(1);
    EXPECT_FALSE(live());
    // The clock is destroyed in the middle of its sway, so it never reports coming to rest, and
    // the frost has to notice that it is gone. This comes last because the pointer is dangling
    // afterwards; the QObject destructor takes the clock out of its parent's children, so the
    // scene does not delete it again.
    delete behindClock;
    EXPECT_TRUE(live());
}

// A canvas paints its frame on a pool thread while the caller waits: the picture is the one the
// caller's painter, with its transform, would have drawn itself, as from inside the pool.
TEST(HUDViews, ArtPaintedOnAPoolThreadIsTheCallersPicture) {
    test::testApplication();
    SleepingCityCanvas canvas;
    canvas.setSize(QSizeF(600, 400));
    canvas.setProgress(0.3);
    canvas.setLocked(0.8);
    canvas.setTime(3);
    canvas.setMoves(true);
    canvas.setProperty("wireColor", hex(0x2ec4b6));
    canvas.setProperty("topColor", hex(0xd6fff9));
    canvas.setProperty("amberColor", hex(0xffb224));
    canvas.setProperty("darkColor", hex(0x0b1f1d));
    canvas.setProperty("shadowColor", hex(0x111111));
    // Each call starts from a cleared image, as QImage leaves its pixels uninitialised. The scale
    // of 2 draws the 600 by 400 canvas onto 1200 by 800 pixels, so a transform lost on the way to
    // another thread would show in the result.
    const auto picture = [&canvas] {
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        canvas.paint(&painter);
        return image;
    };
    const QImage handedOff = picture();
    QImage inPool;
    // The main thread blocks on this until the pool has finished, so a paint started on a pool
    // thread must complete without any help from the main thread. The wait also keeps the locals
    // captured by reference alive and makes the finished image visible here.
    std::binary_semaphore done(0);
    QThreadPool::globalInstance()->start([&] {
        inPool = picture();
        done.release();
    });
    done.acquire();
    EXPECT_EQ(handedOff, inPool);
    // Two empty images would pass the comparison above, so the middle must also differ from a
    // pixel near the corner.
    EXPECT_NE(handedOff.pixel(1200 / 2, 800 / 2), handedOff.pixel(2, 2)); // the town is drawn
}

// Symbols are drawn once per shape, size and colour and kept: a kept drawing is never handed out
// for another colour or size.
TEST(Symbol, EachColourAndSizeDrawsItsOwnShape) {
    (void)test::testApplication();
    // Every call makes a new Symbol, so whatever is reused between calls comes from drawings
    // shared by the class and not from one object's own state.
    const auto draw = [](const QString& name, const QColor& color, int side) {
        Symbol symbol;
        symbol.setName(name);
        symbol.setColor(color);
        symbol.setSize(side);
        symbol.setWidth(side);
        symbol.setHeight(side);
        return symbol.image();
    };
    // The strongest colour a drawing holds: its most opaque pixel's.
    const auto ink = [](const QImage& image) {
        // Pixels at the soft edges are partly transparent and lose precision in their colour, so
        // the most opaque one is used. Starting from alpha 0 with a strict comparison, an empty
        // drawing returns transparent, which fails the colour checks.
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > strongest.alpha())
                    strongest = pixel;
        return strongest;
    };
    const QImage red = draw("trash", Qt::red, 24);
    const QImage blue = draw("trash", Qt::blue, 24);
    const QImage large = draw("trash", Qt::red, 48);
    // Asked for again after the blue and the large drawings, so a kept image overwritten by either
    // of them would show up here.
    EXPECT_EQ(draw("trash", Qt::red, 24), red);
    EXPECT_EQ(ink(red).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(ink(blue).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(ink(large).rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(draw("trash.fill", Qt::red, 24), red);
    // An unknown name gives an empty resource path, while a known one gives the same non-empty
    // path each time.
    EXPECT_TRUE(Symbol::resourceFor("no.such.symbol").isEmpty());
    EXPECT_EQ(Symbol::resourceFor("trash"), Symbol::resourceFor("trash"));
    EXPECT_FALSE(Symbol::resourceFor("trash").isEmpty());
}

// A plate's drawing: the fill inside, the border inside the edge, nothing beyond the rounded
// corners, at the device pixel ratio asked for; a translucent fill never shows under the border.
TEST(RoundedPlate, DrawsItsFillBorderAndCornersAtEachPixelRatio) {
    (void)test::testApplication();
    RoundedPlate plate;
    plate.setWidth(40);
    plate.setHeight(22);
    plate.setRadius(7);
    // Fill and border are both half transparent so that an overlap can be measured: a border of
    // alpha 128 over a fill of alpha 128 would come out near 192, not 128.
    plate.setColor(QColor(0, 0, 255, 128));
    const QColor border(255, 0, 0, 128);
    plate.setBorderColor(border);
    plate.setBorderWidth(1);
    struct Case {
        qreal ratio;
        QPoint at;
        QColor expected; // unpremultiplied
        const char* what;
    };
    // Points are in device pixels, so the middle of the 40 by 22 plate is (20, 11) at ratio 1 and
    // (40, 22) at ratio 2.
    const Case cases[] = {
        {1, {20, 11}, QColor(0, 0, 255, 128), "the fill in the middle"},
        {1, {20, 0}, border, "the border along the top edge"},
        {1, {0, 11}, border, "the border along the left edge"},
        {1, {0, 0}, Qt::transparent, "nothing in the rounded corner"},
        {2, {40, 22}, QColor(0, 0, 255, 128), "the fill at twice the pixels"},
        {2, {40, 0}, border, "the border at twice the pixels"},
        {2, {1, 1}, Qt::transparent, "the corner at twice the pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = plate.image(c.ratio);
        ASSERT_EQ(image.size(), QSize(int(40 * c.ratio), int(22 * c.ratio)));
        const QColor pixel = image.pixelColor(c.at);
        // Half-transparent colours go through 8-bit rounding when they are stored and read back,
        // so small differences are allowed. The colour channels are skipped for a transparent
        // pixel, where they carry no meaning.
        EXPECT_NEAR(pixel.alpha(), c.expected.alpha(), 1);
        if (c.expected.alpha() > 0) {
            EXPECT_NEAR(pixel.red(), c.expected.red(), 2);
            EXPECT_NEAR(pixel.blue(), c.expected.blue(), 2);
        }
    }
    // Kept per look: the same plate gives the same drawing, another size or colour another one.
    EXPECT_EQ(plate.image(), plate.image());
    const QImage before = plate.image();
    plate.setWidth(60);
    EXPECT_EQ(plate.image().width(), 60);
    // The width goes back to 40 before the border changes, so the drawing compared with the
    // earlier one differs from it in colour alone.
    plate.setWidth(40);
    plate.setBorderColor(Qt::green);
    EXPECT_NE(plate.image(), before);
    EXPECT_EQ(plate.image().pixelColor(20, 0).rgb(), QColor(Qt::green).rgb());
}

} // namespace
} // namespace kelvarin
