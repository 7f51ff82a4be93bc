/*
 * Loads small QML snippets with the large-files components and checks what the resulting items
 * report: chosen chips, visibility, cut texts, positions and lock state. A QML test starts the
 * shared test application, loads its snippet, stops if no root object came out, then sets
 * properties and reads items back by object name or type. Where layout or bindings matter,
 * settle() runs between the change and the reading. Most of these tests also require that no QML
 * warning was raised. The byte-unit setting is shared by the whole process, so the ruler test puts
 * it back.
 */
#include "Features/HUD/HUDLockModel.h"
#include "Features/LargeFiles/LargeFilesLook.h"
#include "Features/LargeFiles/LargeFilesTexts.h"
#include "Features/Resources/ByteUnitsStore.h"

#include "tests/QtSupport/QtTestApp.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QScopeGuard>
#include <QVariant>

#include <algorithm>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Chip = LargeFilesFilter::Chip;

TEST(LargeFilesChips, Titles) {
    // Compares the whole look at once; the two checks below pick out the one field that matters
    // for their chip. Downloads has no palette category, so code that colors a chip must cope with
    // an empty one.
    EXPECT_EQ(largeFilesChipLook(Chip::packages),
              (LargeFilesChipLook{QStringLiteral("Apps and libraries"),
                                  QStringLiteral("square.stack.3d.up.fill"), PaletteCategory::appData}));
    EXPECT_EQ(largeFilesChipLook(Chip::downloads).category, std::nullopt);
    EXPECT_EQ(largeFilesChipLook(Chip::backups).symbol, QStringLiteral("clock.arrow.circlepath"));
}

// The chip row over a list of chosen kinds, recording what it hands back.
constexpr const char* kChipsHost = R"(
import QtQuick
import Kelvarin.LargeFiles
Item {
    width: 1000; height: 60
    property var chosen: null
    property alias chips: row.chips
    LargeFilesChips { id: row; onChosen: next => { parent.chosen = next; row.chips = next } }
})";

// "All" stands for an empty list of chosen kinds, so it is on exactly when no kind is. The host
// writes each list it receives back into the row, which makes every click start from the result of
// the one before.
TEST(LargeFilesChips, AllAndKindsAreAlternatives) {
    test::testApplication();
    auto loaded = test::loadQmlText(kChipsHost);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* root = loaded.object.get();
    // Looks the chip up again on every use, so no pointer is kept across a change of the chip
    // list, which may rebuild the items.
    const auto chip = [&](const char* name) { return test::findNamed(root, QString::fromLatin1(name)); };
    // Emits the chip's clicked signal by name, which needs no window, position or mouse event.
    const auto click = [&](const char* name) { QMetaObject::invokeMethod(chip(name), "clicked"); };
    ASSERT_TRUE(chip("chip.all"));
    ASSERT_TRUE(chip("chip.videos"));
    EXPECT_TRUE(chip("chip.all")->property("isOn").toBool());

    click("chip.videos");
    EXPECT_EQ(root->property("chosen").toStringList(), QStringList{"videos"});
    EXPECT_FALSE(chip("chip.all")->property("isOn").toBool());
    EXPECT_TRUE(chip("chip.videos")->property("isOn").toBool());
    EXPECT_EQ(chip("chip.videos")->property("fill").toString(), QStringLiteral("tintedOn"));
    click("chip.downloads");
    // A newly picked kind goes to the end of the list and picking it again takes it out: [videos],
    // then [videos, downloads], then [downloads].
    EXPECT_EQ(root->property("chosen").toStringList(), (QStringList{"videos", "downloads"}));
    click("chip.videos");
    EXPECT_EQ(root->property("chosen").toStringList(), QStringList{"downloads"});

    click("chip.all");
    EXPECT_TRUE(root->property("chosen").toStringList().isEmpty());
    EXPECT_EQ(chip("chip.all")->property("fill").toString(), QStringLiteral("neutralOn"));
    // "All" while already on hands nothing back.
    root->setProperty("chosen", QVariant());
    click("chip.all");
    // The invalid value set before the click is a marker. Had the row handed back an empty list
    // again, the property would now be valid; comparing lists could not tell a repeated empty list
    // from silence.
    EXPECT_FALSE(root->property("chosen").isValid());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST(LargeFileStatusBadge, DrawsEveryStatusButAvailable) {
    test::testApplication();
    for (const char* status : {"managed", "covered", "outsideHome", "otherDisk", "cloud", "appData",
                               "checking", "inReview", "available"}) {
        SCOPED_TRACE(status);
        // The status is written into the QML source, so each one gets a newly created badge and
        // nothing carries over from the status before.
        auto loaded =
            test::loadQmlText(QByteArray("import Kelvarin.LargeFiles\nLargeFileStatusBadge { status: \"") +
                              status + "\"; detail: \"Disk\" }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        // Wrapped in a string_view because comparing two const char* values would compare
        // addresses, not text.
        const bool available = std::string_view(status) == "available";
        EXPECT_EQ(loaded.object->property("visible").toBool(), !available);
        // Being invisible is not enough: a layout or parent may still read the implicit width, so
        // the badge for an available file must ask for none.
        EXPECT_EQ(loaded.object->property("implicitWidth").toDouble() > 0, !available);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// Why files stayed out of an add, in the count's number; nothing on Linux is synced.
TEST(LargeFilesSelectionBar, TheRefusedTextNamesOnlyWhatHappensOnLinux) {
    test::testApplication();
    const LargeFilesLook look;
    // The count changes more than the noun: "it stayed out" and "see it as it is" turn into "they
    // stayed out" and "see them as they are" from 2 on.
    EXPECT_EQ(look.refusedText(1),
              "1 file changed or could not be read, so it stayed out. Scan again to see it as it is.");
    EXPECT_EQ(
        look.refusedText(2),
        "2 files changed or could not be read, so they stayed out. Scan again to see them as they are.");
    // Counts are grouped by thousands, so 1200 is written "1,200".
    EXPECT_EQ(look.refusedText(1200), "1,200 files changed or could not be read, so they stayed out. Scan "
                                      "again to see them as they are.");
}

// A long name in the inspector: two lines at most, its middle cut, both ends kept; a name that
// fits stays whole; an accent made of two code points is never split.
TEST(LargeFileInspector, LongNamesLoseTheirMiddle) {
    test::testApplication();
    const LargeFilesLook look;
    QFont font;
    font.setPixelSize(17);
    const QFontMetricsF metrics(font);
    // The room is measured in the same font that is passed to middleElided, as twelve letters M
    // per line, so the limits below hold whatever font the machine supplies.
    const double width = metrics.horizontalAdvance(QStringLiteral("M")) * 12;
    const QString longName =
        QStringLiteral("Family holidays in the north of Iceland, summer of 2023, the whole "
                       "trip as one take.mov");
    // Each visible character is two UTF-16 units, the letter e and U+0301. The 80 repeats give 160
    // units, so a cut that counted units alone could land between a letter and its accent.
    const QString combining = QStringLiteral("e\u0301").repeated(80) + QStringLiteral(".mov");
    struct Case {
        QString name;
        int lines;
        bool whole;
    };
    const Case cases[] = {
        {QStringLiteral("Iceland.mov"), 2, true},
        {longName, 2, false},
        {longName, 1, false},
        {combining, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " in " + std::to_string(c.lines));
        // The font and width are arguments, so the cut can be tested without creating an
        // inspector.
        const QString shown = look.middleElided(c.name, font, width, c.lines);
        if (c.whole) {
            EXPECT_EQ(shown, c.name);
            continue;
        }
        const qsizetype mark = shown.indexOf(QChar(0x2026));
        // Rejects both a missing ellipsis, where indexOf gives -1, and one at position 0, which
        // would mean that nothing of the start was kept.
        ASSERT_GT(mark, 0);
        // What stands before the ellipsis must be an untouched start of the name and what follows
        // it an untouched end, so the cut may drop text but never alter it.
        EXPECT_TRUE(c.name.startsWith(shown.left(mark)));
        EXPECT_TRUE(c.name.endsWith(shown.mid(mark + 1)));
        EXPECT_TRUE(shown.endsWith(QStringLiteral(".mov"))) << "the extension stays in view";
        // The limit is the total advance over the lines: for two lines the text may be as wide as
        // 24 letters M, and the next check wants it wider than 12. With one line that lower bound
        // is 0.
        EXPECT_LE(metrics.horizontalAdvance(shown), width * c.lines);
        // Room was not wasted: the cut keeps more than a line's worth of the name.
        EXPECT_GT(metrics.horizontalAdvance(shown), width * (c.lines - 1));
        EXPECT_FALSE(shown.mid(mark + 1).startsWith(QChar(0x0301))) << "a character cut in two";
    }
    // With a width of 0 there is no room to fit anything into, and the name comes back whole
    // instead of as a bare ellipsis.
    EXPECT_EQ(look.middleElided(longName, font, 0, 2), longName);
}

// A long place keeps to the pane, cut in its middle so both its start and its last folder stay in
// view, instead of running out under the window's bar; a short one is shown whole.
TEST(LargeFileInspector, ALongPlaceKeepsToThePaneWithItsMiddleCut) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.LargeFiles
LargeFileInspector { height: 700 })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* inspector = qobject_cast<QQuickItem*>(loaded.object.get());
    auto* place = qobject_cast<QQuickItem*>(test::findNamed(inspector, "inspectorPlace"));
    ASSERT_NE(place, nullptr);
    // Comes to 226 characters in a single path, with a recognizable first and last folder around
    // eight equal middle ones.
    const QString longPlace = QStringLiteral("~/Projects/") +
                              QStringLiteral("a-rather-long-folder-name/").repeated(8) +
                              QStringLiteral("renders");
    struct Case {
        QString place;
        bool cut;
    };
    for (const Case& c : {Case{QStringLiteral("~/Movies"), false}, Case{longPlace, true}}) {
        SCOPED_TRACE(c.place.toStdString());
        // The inspector takes its file as one map, so a change of place means assigning a new map,
        // not editing the old one.
        loaded.object->setProperty("row", QVariantMap{{"name", "disk.iso"}, {"place", c.place}});
        loaded.settle();
        // Eliding changes what is drawn, not the text property, which still holds the full place.
        // Whether it was cut therefore has to be read from "truncated" below.
        EXPECT_EQ(place->property("text").toString(), c.place);
        // The label's right edge is mapped into the inspector's coordinates, since x alone is
        // relative to the label's own parent. It has to stay at least 16 pixels inside the pane.
        EXPECT_LE(place->mapToItem(inspector, QPointF(place->width(), 0)).x(), inspector->width() - 16);
        EXPECT_EQ(place->property("truncated").toBool(), c.cut);
        EXPECT_EQ(place->property("elide").toInt(), static_cast<int>(Qt::ElideMiddle));
        // A wrapped place would also stay within the width, so the single line is checked on its
        // own.
        EXPECT_EQ(place->property("lineCount").toInt(), 1);
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A row as wide as the list of a 1280 by 800 window: a long name and a deep place are cut before
// the share bar, each whole on hover; short ones are shown whole.
TEST(LargeFileRow, ALongNameAndPlaceStopBeforeTheShareBarAndShowWholeOnHover) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.LargeFiles
LargeFileRow {
    width: 820
    index: 0; path: "/home/ann/x"; symbol: "film"; tint: ""; status: "available"; statusDetail: ""
    allocated: 4200000000; modified: new Date(2023, 1, 1); lastOpened: undefined; mayFreeLess: false
    checked: false; previewable: false; name: ""; place: ""
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* row = qobject_cast<QQuickItem*>(loaded.object.get());
    const auto named = [&](const char* name) {
        return qobject_cast<QQuickItem*>(test::findNamed(row, name));
    };
    QQuickItem* shareBar = named("shareBar");
    ASSERT_NE(shareBar, nullptr);
    // Measured once, while name and place are still empty. If a long text pushed the bar to the
    // right, the limit would not move with it and the check below would still fail.
    const double barStart = shareBar->mapToItem(row, QPointF(0, 0)).x();
    const QString longName = QStringLiteral(
        "Family holidays in the north of Iceland, summer of 2023, the whole trip as one take.mov");
    const QString deepPlace =
        QStringLiteral("Projects / Customer work / 2023 / Northern lights documentary / "
                       "Footage / Day 4 / Camera B / Proxies");
    struct Case {
        QString name;
        QString place;
        bool cut;
    };
    for (const Case& c : {Case{QStringLiteral("Iceland.mov"), QStringLiteral("Movies"), false},
                          Case{longName, deepPlace, true}}) {
        SCOPED_TRACE(c.place.toStdString());
        row->setProperty("name", c.name);
        row->setProperty("place", c.place);
        loaded.settle();
        for (const char* part : {"rowName", "rowPlace"}) {
            SCOPED_TRACE(part);
            QQuickItem* text = named(part);
            ASSERT_NE(text, nullptr);
            // Compares right edge with bar start in the row's coordinates, as the two items may
            // have different parents.
            EXPECT_LE(text->mapToItem(row, QPointF(text->width(), 0)).x(), barStart);
            EXPECT_EQ(text->property("truncated").toBool(), c.cut);
            // What hovering it shows: the whole text where it is cut, nothing where it is whole.
            const auto tips = test::itemsWhere(text, [](QQuickItem* item) {
                // The hover tip is recognized by having both a "hovered" and a "text" property, so
                // it needs no object name. Another item with both properties inside the label
                // would make the count below 2.
                return item->metaObject()->indexOfProperty("hovered") >= 0 &&
                       item->metaObject()->indexOfProperty("text") >= 0;
            });
            ASSERT_EQ(tips.size(), 1u);
            // For the long case the tip of rowName holds the full name and that of rowPlace the
            // full place; for the short case both are empty, as there is nothing more to show.
            EXPECT_EQ(tips[0]->property("text").toString(),
                      c.cut ? (std::string_view(part) == "rowName" ? c.name : c.place) : QString());
        }
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A failed scan is not a missing permission: the card's art and readouts show the lock only while
// access is missing.
TEST(LargeFilesLockedGate, ShowsTheLockOnlyWhileAccessIsMissing) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.LargeFiles
LargeFilesLockedGate { width: 1280; height: 760; section: null })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* card = qobject_cast<QQuickItem*>(loaded.object.get());
    // Matches the start of the class name because QML appends a generated suffix to the names of
    // types defined in QML. A type that isn't found counts as not locked, so the true results
    // further down are what show that both items exist.
    const auto locked = [&](const char* type) {
        const auto found = test::itemsWhere(card, [type](QQuickItem* item) {
            return QByteArray(item->metaObject()->className()).startsWith(type);
        });
        return !found.empty() && found.front()->property("isLocked").toBool();
    };
    // With no section set, the card starts as granted; this is the state that the change below is
    // measured against.
    EXPECT_EQ(card->property("phase").toString(), "granted");
    EXPECT_FALSE(locked("SleepingBlocksView"));
    EXPECT_FALSE(locked("LargeFilesKindReadouts"));
    auto* lock = card->property("lock").value<HUDLockModel*>();
    ASSERT_TRUE(lock);
    // Replaces the access test with one that reports no access. recheck() then applies the answer,
    // and the card's phase, art and readouts have to follow it.
    lock->setProbe([] { return false; });
    lock->recheck();
    EXPECT_EQ(card->property("phase").toString(), "locked");
    EXPECT_TRUE(locked("SleepingBlocksView"));
    EXPECT_TRUE(locked("LargeFilesKindReadouts"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The ruler's six tick labels never run into each other, in decimal or binary units, in the smallest
// window and in a large one: each shows its whole text, inside the ruler, apart from the next. With
// less room than their texts need (a wider desktop font), they are cut short, still apart.
TEST(ThresholdRuler, TickLabelsNeverOverlap) {
    test::testApplication();
    ByteUnitsStore& units = ByteUnitsStore::shared();
    const ByteUnits before = units.value();
    // The unit store is shared, and a failed ASSERT leaves the test early. The guard puts the old
    // unit back on that way out too.
    const auto restore = qScopeGuard([&units, before] { units.setValue(before); });
    // Builds the QML for a gate of a given size. The callers take 88 pixels off the window for the
    // rail, so a 1280 window leaves a gate 1192 wide.
    const auto gateIn = [](int width, int height) {
        return QStringLiteral("LargeFilesGate { width: %1; height: %2; section: LargeFilesSection {} }")
            .arg(width)
            .arg(height);
    };
    struct Case {
        const char* name;
        ByteUnits units;
        QString view; // the gate fills the section's part of the window, beside the rail
        const char* lastText;
        bool wholeTexts;
    };
    // The last label is the same size in both units: 100 GB is 100,000,000,000 bytes, and divided
    // by 1024 three times that is 93.13 GiB. The last case gives six labels 170 pixels, about 28
    // each, so whole texts aren't required there.
    const Case cases[] = {
        {"smallest window, decimal", ByteUnits::decimal, gateIn(1280 - 88, 800), "100 GB", true},
        {"smallest window, binary", ByteUnits::binary, gateIn(1280 - 88, 800), "93.13 GiB", true},
        {"large window, decimal", ByteUnits::decimal, gateIn(1920 - 88, 1080), "100 GB", true},
        {"large window, binary", ByteUnits::binary, gateIn(1920 - 88, 1080), "93.13 GiB", true},
        {"too little room, binary", ByteUnits::binary,
         QStringLiteral("Item { ThresholdRuler { width: 170 } }"), "93.13 GiB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the component is loaded, so the labels are created with the unit under test.
        units.setValue(c.units);
        auto loaded = test::loadQmlText(
            (QStringLiteral("import QtQuick\nimport Kelvarin.LargeFiles\n") + c.view).toUtf8());
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        auto* ruler =
            qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("thresholdRuler")));
        ASSERT_TRUE(ruler);
        auto ticks = test::itemsNamed(loaded.object.get(), QStringLiteral("thresholdTick"));
        ASSERT_EQ(ticks.size(), 6u);
        // The comparison with the previous label needs neighbors in order, and the search need not
        // return them that way, so they are sorted by their own index.
        std::ranges::sort(ticks, {}, [](QQuickItem* tick) { return tick->property("index").toInt(); });
        EXPECT_EQ(ticks.back()->property("text").toString(), QString::fromUtf8(c.lastText));
        std::optional<QRectF> previous;
        for (QQuickItem* tick : ticks) {
            const std::string text = tick->property("text").toString().toStdString();
            // Each label's box is brought into the ruler's coordinates; without that, boxes from
            // different parents could not be compared.
            const QRectF box = tick->mapRectToItem(ruler, QRectF(0, 0, tick->width(), tick->height()));
            if (c.wholeTexts) {
                EXPECT_FALSE(tick->property("truncated").toBool()) << text;
            }
            EXPECT_GT(box.width(), 0) << text;
            // The 0.01 at both ends of the ruler absorbs floating-point rounding in the mapping.
            EXPECT_GE(box.left(), -0.01) << text;
            EXPECT_LE(box.right(), ruler->width() + 0.01) << text;
            if (previous) {
                // Strictly less, so two labels that merely touch also fail. The first label has no
                // predecessor and skips this check.
                EXPECT_LT(previous->right(), box.left()) << text;
            }
            previous = box;
        }
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// The inspector gives one verdict: "Goes to the Trash" only for a file that can go to Review.
TEST(LargeFileInspector, TheTrashNoteOnlyForAFileThatCanGoToReview) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.LargeFiles
LargeFileInspector { height: 700; row: ({ name: "disk.iso", path: "/opt/disk.iso", status: "available" }) })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* note = test::findNamed(loaded.object.get(), "trashNote");
    ASSERT_NE(note, nullptr);
    struct Case {
        const char* status;
        bool noted;
    };
    // A file already in Review keeps the note as well. The name and path stay the same in each
    // case, so the status alone decides: "/opt/disk.iso" shows the note as available and hides it
    // as outsideHome.
    for (const Case c : {Case{"available", true}, Case{"inReview", true}, Case{"outsideHome", false},
                         Case{"otherDisk", false}, Case{"managed", false}, Case{"cloud", false}}) {
        SCOPED_TRACE(c.status);
        loaded.object->setProperty(
            "row", QVariantMap{{"name", "disk.iso"}, {"path", "/opt/disk.iso"}, {"status", c.status}});
        loaded.settle();
        EXPECT_EQ(note->property("visible").toBool(), c.noted);
    }
}

} // namespace
} // namespace kelvarin
