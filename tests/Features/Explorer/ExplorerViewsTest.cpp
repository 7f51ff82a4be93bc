/*
 * Exercises the explorer's icons, rows, menus, header, toolbar and outline over hand-built scan
 * trees. Most tests wrap such a tree in an ExplorerMadeDisk, act on its model, and read the
 * outcome back from the model, from a values object or from a QML scene loaded over that same
 * model. Scenes are searched by object name, so those names are part of what is tested. After a
 * change a scene has to settle before its geometry or texts are read, and work the model does in
 * the background has to end first. Disks are declared before the scenes that show them, so a model
 * outlives its views.
 */
#include "Features/Explorer/ExplorerHeaderValues.h"
#include "Features/Explorer/ExplorerIcons.h"
#include "Features/Explorer/ExplorerLineList.h"
#include "Features/Explorer/ExplorerMenus.h"
#include "Features/Explorer/ExplorerSection.h"
#include "Features/Explorer/ExplorerValues.h"
#include "Features/Explorer/GlyphWarmup.h"
#include "Features/HUD/KeyDispatcher.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/Explorer/ExplorerMadeDisk.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <QColor>
#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kelvarin {
namespace {

using test::ExplorerMadeDisk;

// Decimal megabytes, so 4'200 * MB is 4.2 GB. The 64-bit type matters: 100'000 * MB, used for a
// disk's capacity below, would not fit in 32 bits.
constexpr std::int64_t MB = 1'000'000;

// Under /home/ann this gives three lines, Movies, Downloads and Empty, and opening Downloads adds
// two more; the spare rows test relies on so short a list. Downloads (5'896 MB) outweighs Movies
// (4'200 MB), and the whole tree comes to 10'996 MB, which the capacities of the header tests are
// chosen to exceed.
ScanTree homeTree() {
    return test::RulesTreeFixture("/")
        .file("home/ann/Movies/Holiday.mov", 4'200 * MB, 1'690'000'000)
        .file("home/ann/Downloads/ubuntu.iso", 5'800 * MB, 1'700'000'000)
        .file("home/ann/Downloads/setup.deb", 96 * MB, 1'700'000'000)
        .folder("home/ann/Empty")
        .file("usr/lib/libbig.so", 900 * MB, 1'600'000'000)
        .build();
}

// Built anew on each call, so a test may add a capacity or unreadable folders to its own copy
// before moving it into a disk.
ExplorerMadeDisk::Options scannedHome() {
    return {.home = "/home/ann", .tree = homeTree()};
}

// ---- Icons ----

TEST(ExplorerIconCache, KeepsUpTo4000PathsThenEmptiesWholeAndStartsOverForANewScan) {
    ExplorerIconCache cache;
    int made = 0;
    // The maker passed in runs on a miss alone, so `made` counts misses. Each image carries its
    // path as text, which lets a hit prove that it returned the image of that very path and not
    // just some image.
    const auto icon = [&](int generation, const std::string& path) {
        return cache.icon(generation, path, [&] {
            ++made;
            QImage image(1, 1, QImage::Format_ARGB32);
            image.setText("path", QString::fromStdString(path));
            return image;
        });
    };
    for (int i = 0; i < 4000; ++i)
        icon(1, "/p/" + std::to_string(i));
    // Paths 0 to 3999 fill the cache exactly to its limit, and nothing has been dropped yet.
    EXPECT_EQ(cache.count(), 4000u);
    EXPECT_EQ(icon(1, "/p/17").text("path"), "/p/17"); // a hit asks nothing
    EXPECT_EQ(made, 4000);
    icon(1, "/p/4000"); // the 4,001st path
    // The cache does not evict one old entry to make room: it empties whole and then keeps the new
    // path, which leaves 1 and not 4,000.
    EXPECT_EQ(cache.count(), 1u);
    icon(1, "/p/4000");
    // The second request for the same path was a hit: 4,000 first misses and one for the 4,001st
    // path.
    EXPECT_EQ(made, 4001);

    icon(2, "/p/4000"); // a new scan: asked again
    EXPECT_EQ(made, 4002);
    EXPECT_EQ(cache.count(), 1u);
    icon(1, "/p/late"); // a late request of the old scan is answered, not kept
    EXPECT_EQ(cache.count(), 1u);
    // The late request did run the maker (4,002 + 1), yet the count stayed at 1. An answer for an
    // older generation must not displace or join the icons of the current scan.
    EXPECT_EQ(made, 4003);
}

// A source is the generation, a slash and the row's hex path key. The generation in the address
// makes a new scan a new source, so an image already loaded for the old scan is not taken for the
// new one.
TEST(ExplorerIcons, SourcesCarryTheGenerationAndNeverAPathlessRow) {
    EXPECT_EQ(ExplorerIcons::source(3, "2f61"), "image://explorericon/3/2f61");
    // An empty key gives an empty source, and a QML image with an empty source loads nothing.
    EXPECT_EQ(ExplorerIcons::source(3, ""), "");
    ExplorerIconProvider provider;
    QSize size;
    // A relative or unparsable id gives the transparent pixel, so the row shows its symbol.
    EXPECT_EQ(provider.requestImage("x/2f61", &size, {}).size(), QSize(1, 1));
    // The key is valid hex here, but the path it spells has no leading slash, so this covers the
    // check on the decoded path, where the line above covers the check on the generation.
    EXPECT_EQ(provider.requestImage("1/" + QString::fromLatin1(QByteArray("rel").toHex()), &size, {}).size(),
              QSize(1, 1));
}

// The provider reads a row's id with the shared path key: two names that read alike are two icons,
// and text that is not such a key (a stray character in it) asks for no file at all.
TEST(ExplorerIcons, TheProviderAsksForExactlyTheFileItsKeyNames) {
    ExplorerIconProvider provider;
    // The cache is static and shared by every provider in the process. A generation far above the
    // 1 used in the test before starts it over, so the counts below hold no entries left by
    // earlier requests.
    const QString generation = QStringLiteral("%1/").arg(1'000'000);
    const auto ask = [&](const QString& key) { provider.requestImage(generation + key, nullptr, {}); };
    // The bytes ff and fe are not valid UTF-8 and read as two replacement characters, which the
    // next path contains as real, encoded characters. Keys made from the displayed text would
    // therefore be equal; keys made from the raw bytes stay apart, hence two entries below.
    ask(pathKey("/home/u/TrashMe/bad\xff\xfename.bin"));
    ask(pathKey("/home/u/TrashMe/bad\xef\xbf\xbd\xef\xbf\xbdname.bin"));
    EXPECT_EQ(ExplorerIconProvider::cache().count(), 2u);
    // A separator, a space, an odd number of digits and trailing letters that are not hex.
    // QByteArray::fromHex skips characters it does not know, so a lenient reading of the first two
    // would name the same file as the clean key.
    for (const char* key : {"2f-61", "2f 61", "2f6", "2f61zz"}) {
        SCOPED_TRACE(key);
        ask(QString::fromLatin1(key));
        // A path that is looked up leaves an entry in the cache, so an unchanged count shows that
        // the malformed key went no further.
        EXPECT_EQ(ExplorerIconProvider::cache().count(), 2u);
    }
}

// ---- Glyphs drawn ahead ----

// The card is warmed while hidden, its texts nested in rows and columns: each font once.
TEST(GlyphWarmup, DrawsEveryFontOfTheTextsBelowOnceHiddenOnesToo) {
    // Comes before any QML is loaded, since Qt's fonts and text items need an application object.
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
import QtQuick
Item {
    visible: false
    Text { text: "a"; font.pixelSize: 13 }
    Column {
        Text { text: "b"; font.pixelSize: 13 }
        Item {
            visible: false
            Text { text: "c"; font.pixelSize: 17; font.bold: true }
            TextEdit { text: "d"; font.pixelSize: 10 }
        }
    }
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    const GlyphWarmup warmup;
    // Four texts but three fonts: "a" and "b" share 13 pixels and count once, the bold 17 is the
    // second, and the TextEdit's 10 is the third. Both the root and the inner Item are hidden, so
    // a walk that skipped hidden items would find fewer.
    EXPECT_EQ(warmup.warmFonts(qobject_cast<QQuickItem*>(loaded.object.get())), 3);
    // A null root is allowed and warms nothing.
    EXPECT_EQ(warmup.warmFonts(nullptr), 0);
}

// ---- Rows ----

// One row with the values a line gives, and the colours it should use.
constexpr const char* kRowHost = R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Explorer
Rectangle {
    width: 900; height: 60
    Scheme.forced: Scheme.Dark
    property color accent3: Scheme.palette.accent.step3
    property color neutral3: Scheme.palette.neutral.step3
    property alias row: row
    ExplorerRowView {
        id: row
        width: 900
        index: 0; displayName: "Movies"; depth: 0; kind: "folder"; isExpandable: true; isExpanded: false
        share: 0.5; shareText: "50%"; itemCount: 3; sizeText: "4.2 GB"; isUnreadable: false; isMountedDisk: false
        status: "available"; isChecked: false; category: ""; location: undefined
        badgeSymbol: ""; badgeTitle: ""; badgeDetail: ""; pathKey: ""
    }
})";

// One row is changed step by step, so each group of checks starts from what the groups before it
// left set. Where a leftover would get in the way, as with the location and the mounted disk, the
// test puts it back.
TEST(ExplorerRowView, MeasuresChecksAndBadgesFollowTheLine) {
    test::testApplication();
    auto loaded = test::loadQmlText(kRowHost);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* host = loaded.object.get();
    auto* row = host->property("row").value<QObject*>();
    ASSERT_TRUE(row);
    // Looks the item up anew on every call and gives null when there is none. Parts such as the
    // badge need not exist for a row without one, so callers either require the item or handle
    // null.
    const auto named = [&](const char* name) {
        return qobject_cast<QQuickItem*>(test::findNamed(row, QString::fromLatin1(name)));
    };
    // Settles after each write, so that bindings and layout have caught up before a width or
    // position is read.
    const auto set = [&](const char* name, const QVariant& value) {
        row->setProperty(name, value);
        loaded.settle();
    };
    loaded.settle();
    // An undefined location marks an ordinary outline row, 34 high. The spare row and scrolling
    // tests further down count with this same height.
    EXPECT_EQ(row->property("height").toDouble(), 34);
    set("location", QString());
    // An empty location is not the same as an undefined one: it still makes the row a search
    // result, with a second line of text that raises it from 34 to 46.
    EXPECT_EQ(row->property("height").toDouble(), 46); // a search result
    // With an empty location the second line reads "Top level". It is found by its text, and has
    // to be visible, because a hidden item with that text would prove nothing.
    EXPECT_NE(test::itemsWhere(row,
                               [](QQuickItem* item) {
                                   return item->property("text").toString() == "Top level" &&
                                          item->isVisible();
                               })
                  .size(),
              0u);
    // A deep location gives way at its head before it reaches the share bar.
    set("share", 0.5);
    set("location", QString("usr / lib / google-cloud-sdk / platform / gsutil / gslib / vendored / boto / "
                            "pyami / installers / ubuntu / deeper / still"));
    QQuickItem* location = named("location");
    ASSERT_TRUE(location);
    EXPECT_TRUE(location->property("truncated").toBool());
    // The text and the bar have different parents, so their x values cannot be compared directly.
    // Both are mapped to the scene first: the right end of the text against the left end of the
    // bar. The share was set to 0.5 because a share of 0 hides the bar.
    EXPECT_LE(location->mapToScene(QPointF(location->width(), 0)).x(),
              named("shareFill")->mapToScene(QPointF(0, 0)).x());
    set("location", QVariant());

    set("depth", 3);
    // Each level of depth indents by 16, so depth 3 gives 48.
    EXPECT_EQ(named("indent")->width(), 48);

    // A disk mounted on the folder: one text where the count and the size stand.
    EXPECT_TRUE(named("itemCount")->isVisible());
    EXPECT_TRUE(named("sizeText")->isVisible());
    EXPECT_FALSE(named("mountedDisk")->isVisible());
    set("sizeText", QStringLiteral("A disk is mounted here"));
    set("isMountedDisk", true);
    // The sentence arrives through `sizeText`, the same property that carries a size. The flag
    // decides which item shows it: the item named sizeText hides along with the count, and the
    // wider mountedDisk item takes their place.
    EXPECT_FALSE(named("itemCount")->isVisible());
    EXPECT_FALSE(named("sizeText")->isVisible());
    EXPECT_TRUE(named("mountedDisk")->isVisible());
    EXPECT_EQ(named("mountedDisk")->property("text").toString(), "A disk is mounted here");
    EXPECT_FALSE(named("mountedDisk")->property("truncated").toBool());
    // The sentence must end before the badge. A row without a badge has no circle to measure
    // against, so the row's own width is the limit then.
    EXPECT_LE(named("mountedDisk")->mapToScene(QPointF(named("mountedDisk")->width(), 0)).x(),
              named("badgeCircle") ? named("badgeCircle")->mapToScene(QPointF(0, 0)).x()
                                   : row->property("width").toDouble());
    set("isMountedDisk", false);

    set("share", 0.001);
    EXPECT_TRUE(named("shareFill")->isVisible());
    // A share of 0.001 would come out narrower than a pixel on a bar of ordinary width, so a small
    // share is held at 3 pixels. A share of exactly 0 hides the bar instead.
    EXPECT_EQ(named("shareFill")->width(), 3);
    set("share", 0.0);
    EXPECT_FALSE(named("shareFill")->isVisible());

    // What the checkbox should look like for one status, with the line itself checked or not.
    struct CheckCase {
        const char* status;
        bool checked;
        bool shown;
        bool enabled;
        double opacity;
    };
    // Fading means "cannot be checked" and not merely "disabled": on another disk a checked box
    // stays at full opacity though it is disabled, while an unchecked one drops to 0.3. A listed
    // file has no box at all, so the loop stops at `shown` and leaves the last two columns of that
    // case unread.
    const CheckCase checks[] = {
        {"available", true, true, true, 1},         {"available", false, true, true, 1},
        {"otherDisk", true, true, false, 1},        {"otherDisk", false, true, false, 0.3},
        {"insideChecked", false, true, false, 0.3}, {"listedFile", false, false, false, 1},
    };
    for (const CheckCase& c : checks) {
        SCOPED_TRACE(std::string(c.status) + (c.checked ? " checked" : ""));
        set("status", QString::fromLatin1(c.status));
        set("isChecked", c.checked);
        QQuickItem* box = named("explorerCheck");
        EXPECT_EQ(box->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(box->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(box->opacity(), c.opacity);
        EXPECT_EQ(box->property("checkState").toInt(), c.checked ? Qt::Checked : Qt::Unchecked);
    }

    set("badgeTitle", QStringLiteral("In Review"));
    set("badgeSymbol", QStringLiteral("tray.full"));
    set("status", QStringLiteral("inReview"));
    // Compared with the colours the host reads from the scheme, so a change to the palette does
    // not break the test. The host forces the dark scheme, which keeps the result independent of
    // the system's setting.
    EXPECT_EQ(named("badgeCircle")->property("color").value<QColor>(),
              host->property("accent3").value<QColor>());
    set("status", QStringLiteral("tooBroad"));
    EXPECT_EQ(named("badgeCircle")->property("color").value<QColor>(),
              host->property("neutral3").value<QColor>());
    // QML reports a failed binding as a warning and carries on, so an empty list is what shows
    // that no change above broke one.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// ---- Toolbar menus ----

TEST(ExplorerMenus, KindSizeModifiedAndSortWriteTheModelsFilterAndOrder) {
    test::testApplication();
    ExplorerMadeDisk disk(scannedHome());
    ExplorerModel& model = *disk.model;
    ExplorerMenus menus;
    menus.setUnits(ByteUnits::decimal);
    menus.setModel(&model);
    // Gives the positions of the marked entries. A menu with one choice yields one position, the
    // kind menu may yield several, and an empty result means that the model's state matches no
    // entry.
    const auto checked = [](const QVariantList& entries) {
        std::vector<int> marked;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].toMap()["isChecked"].toBool())
                marked.push_back(i);
        return marked;
    };

    // Kind.
    EXPECT_EQ(menus.kindValue(), "All kinds");
    // The argument is a position in `kindEntries`. One kind titles the menu with its own name, two
    // or more with their count.
    menus.toggleKind(0);
    EXPECT_EQ(menus.kindValue(), "Videos");
    EXPECT_TRUE(menus.kindActive());
    menus.toggleKind(1);
    EXPECT_EQ(menus.kindValue(), "2 kinds");
    EXPECT_EQ(checked(menus.kindEntries()), (std::vector<int>{0, 1}));
    menus.toggleKind(0); // a checked kind goes
    // Read from the model and not from the menu: the menu keeps no choice of its own, so position
    // 1 must have put `image` into the filter.
    EXPECT_EQ(model.currentFilter().kinds, std::set<LargeFileKind>{LargeFileKind::image});
    menus.chooseAllKinds();
    EXPECT_FALSE(menus.kindActive());
    // An empty set stands for no restriction, not for a filter that nothing passes.
    EXPECT_TRUE(model.currentFilter().kinds.empty());

    // Size: the fourth preset twice, then the sixth; in both units.
    for (const ByteUnits units : {ByteUnits::decimal, ByteUnits::binary}) {
        SCOPED_TRACE(int(units));
        menus.setUnits(units);
        const std::int64_t giga = units == ByteUnits::decimal ? 1'000'000'000 : 1'073'741'824;
        const std::int64_t mega = units == ByteUnits::decimal ? 1'000'000 : 1'048'576;
        // The first entry is the one without bounds. The loop has to leave the filter like this,
        // or its second pass, in the other unit, would fail here; `chooseSize(0)` at the end sees
        // to it.
        EXPECT_EQ(checked(menus.sizeEntries()), std::vector<int>{0});
        menus.chooseSize(3);
        EXPECT_EQ(model.currentFilter().minimumSize, giga);
        EXPECT_EQ(model.currentFilter().maximumSize, std::nullopt);
        // Made after the first choice, so that change is not counted. It then stays connected
        // through the choice of the sixth entry, whose two signals are the ones expected further
        // down.
        QSignalSpy filterChanges(&model, &ExplorerModel::filterChanged);
        menus.chooseSize(3); // again: nothing changes
        EXPECT_EQ(filterChanges.count(), 0);
        EXPECT_EQ(menus.sizeValue(), "Over " + SizeTexts::formatBytes(giga));
        EXPECT_TRUE(menus.sizeActive());
        menus.chooseSize(5);
        EXPECT_EQ(filterChanges.count(), 2); // the minimum, then the maximum
        // A preset sets both bounds. Going from "over 1 GB" to the sixth entry must also clear the
        // old minimum; otherwise the filter would ask for files above a gigabyte and below a
        // megabyte, and nothing would match.
        EXPECT_EQ(model.currentFilter().minimumSize, std::nullopt);
        EXPECT_EQ(model.currentFilter().maximumSize, mega);
        EXPECT_EQ(checked(menus.sizeEntries()), std::vector<int>{5});
        menus.chooseSize(0);
        EXPECT_FALSE(menus.sizeActive());
    }
    // Bounds that match no preset check none but still title the menu.
    ExplorerFilter odd = model.currentFilter();
    // The filter is changed on the model, past the menus, to a value no preset has. The menus must
    // derive their title and marks from the model for this to show.
    odd.minimumSize = 1'234;
    model.applyFilter(odd);
    EXPECT_TRUE(checked(menus.sizeEntries()).empty());
    EXPECT_EQ(menus.sizeValue(), "Over " + SizeTexts::formatBytes(1'234));
    model.applyFilter(ExplorerFilter::defaults());

    // Modified: the six choices; a custom range is active with nothing marked.
    EXPECT_EQ(menus.modifiedValue(), "Any time");
    EXPECT_EQ(menus.modifiedEntries().size(), 6);
    menus.chooseModified(4);
    EXPECT_EQ(model.currentFilter().modified,
              ExplorerFilter::Modified::olderThan(ExplorerFilter::Period::sixMonths));
    EXPECT_EQ(menus.modifiedValue(), "Over 6 months ago");
    ExplorerFilter custom = model.currentFilter();
    // A range open at both ends still counts as active. What matters is that the filter is a
    // custom range, not whether it has a date in it.
    custom.modified = ExplorerFilter::Modified::between(std::nullopt, std::nullopt);
    model.applyFilter(custom);
    EXPECT_EQ(menus.modifiedValue(), "Custom dates");
    EXPECT_TRUE(menus.modifiedActive());
    EXPECT_TRUE(checked(menus.modifiedEntries()).empty());
    menus.chooseModified(0);
    EXPECT_FALSE(menus.modifiedActive());

    // Sort.
    EXPECT_EQ(menus.sortValue(), "Size, descending");
    menus.chooseSortKey(1);
    menus.chooseAscending(true);
    EXPECT_EQ(menus.sortValue(), "Name, ascending");
    EXPECT_EQ(checked(menus.sortKeyEntries()), std::vector<int>{1});
    // Descending stands first among the directions, so ascending is position 1. The model starts
    // out sorted by size, descending, as the title above shows.
    EXPECT_EQ(checked(menus.sortDirectionEntries()), std::vector<int>{1});
    EXPECT_EQ(model.currentOrder(), (ExplorerOrder{.key = ExplorerOrder::Key::name, .ascending = true}));
}

// The test hands in the model under the name `explorerModel`, and the toolbar takes it through a
// binding.
constexpr const char* kToolbarHost = R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Explorer
Rectangle {
    width: 700; height: 60
    Scheme.forced: Scheme.Dark
    property ExplorerModel explorerModel
    ExplorerToolbar { model: explorerModel }
})";

// The same checks run over a disk without a scan and one with a scan; only the state of the menus
// may differ. The search field has to accept text in both, and the text must reach the model even
// while there is no outline to filter.
TEST(ExplorerToolbar, MenusWaitForTheOutlineWhileTheSearchStaysLive) {
    test::testApplication();
    ExplorerMadeDisk never({.home = "/home/ann"});
    ExplorerMadeDisk scanned(scannedHome());
    for (ExplorerMadeDisk* disk : {&never, &scanned}) {
        const bool ready = disk == &scanned;
        SCOPED_TRACE(ready ? "ready" : "never scanned");
        auto loaded =
            test::loadQmlText(kToolbarHost, {{"explorerModel", QVariant::fromValue(disk->model.get())}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        for (const char* menu : {"kindMenu", "sizeMenu", "modifiedMenu", "sortMenu"}) {
            QObject* found = test::findNamed(loaded.object.get(), QString::fromLatin1(menu));
            ASSERT_TRUE(found) << menu;
            EXPECT_EQ(found->property("enabled").toBool(), ready) << menu;
        }
        QObject* search = test::findNamed(loaded.object.get(), QStringLiteral("explorerSearch"));
        EXPECT_TRUE(search->property("enabled").toBool());
        search->setProperty("text", QStringLiteral("iso"));
        // Read without settling: the field writes to the model within the property change itself.
        EXPECT_EQ(disk->model->currentSearchText(), "iso");
        // Resetting the filters clears the search text as well. With the check above this covers
        // both directions, field to model and model to field.
        disk->model->resetFilters(); // and back: the field follows the model
        EXPECT_EQ(search->property("text").toString(), "");
        EXPECT_FALSE(
            test::findNamed(loaded.object.get(), QStringLiteral("sortMenu"))->property("isActive").toBool());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// Clearing the search keeps the field open with the focus and at its width: the controls beside
// it stay under the pointer.
TEST(ExplorerToolbar, ClearingTheSearchKeepsTheToolbarInPlace) {
    test::testApplication();
    ExplorerMadeDisk scanned(scannedHome());
    auto loaded =
        test::loadQmlText(kToolbarHost, {{"explorerModel", QVariant::fromValue(scanned.model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    auto* search =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("explorerSearch")));
    auto* toolbar =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("explorerToolbar")));
    ASSERT_TRUE(search && toolbar);
    // The field has to be open before the widths are taken, since the test is about an open field
    // that must not shrink when its text goes.
    QMetaObject::invokeMethod(search, "open");
    search->setProperty("text", QStringLiteral("iso"));
    loaded.settle();
    ASSERT_EQ(scanned.model->currentSearchText(), "iso");
    const double searchWidth = search->width();
    const double toolbarWidth = toolbar->width();
    auto* clear =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("clearSearch")));
    ASSERT_TRUE(clear);
    // A real click at the centre of the button, and not a call to its handler, because the click
    // could itself move the keyboard focus. The point is mapped to the scene, which is what a
    // window's mouse events use.
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {},
                      clear->mapToScene({clear->width() / 2, clear->height() / 2}).toPoint());
    loaded.settle();
    EXPECT_EQ(scanned.model->currentSearchText(), "");
    EXPECT_TRUE(search->property("showsField").toBool());
    // The clear button must hand the focus back or never take it, so that typing can go on at
    // once.
    EXPECT_TRUE(search->property("field").value<QQuickItem*>()->hasActiveFocus());
    EXPECT_EQ(search->width(), searchWidth);
    EXPECT_EQ(toolbar->width(), toolbarWidth);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A folder another disk is mounted on, in the home: named as another disk, never as a folder to
// open; once that disk has a scan of its own the row opens into it.
TEST(ExplorerOtherDisks, AMountPointInTheHomeIsAnotherDiskThatOpensOnceScanned) {
    test::testApplication();
    const std::string stick = "/home/ann/usbstick";
    // The scan holds the mount point as a folder of size 0 with a flag, since it does not enter
    // the other disk. `otherDisks` names the same path, which lets the row be told apart from a
    // plain empty folder.
    ExplorerMadeDisk disk({.home = "/home/ann",
                           .tree = test::RulesTreeFixture("/")
                                       .file("home/ann/notes.txt", MB)
                                       .folder("home/ann/usbstick", 0, NodeFlags::mountPoint)
                                       .build(),
                           .otherDisks = {stick}});
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    // A copy kept for the whole test: `found` is an iterator into it and is read further down.
    const auto lines = model.shownLines();
    const auto found = std::ranges::find_if(
        lines, [&](const ExplorerLine& line) { return model.rowPath(line.row.id) == std::optional(stick); });
    ASSERT_NE(found, lines.end());
    const int row = int(found - lines.begin());
    EXPECT_EQ(found->status, ExplorerItemStatus::otherDisk("usbstick"));
    ExplorerLineList& list = *model.lineList();
    // Asks the list again on each call, because the answer has to change once the other disk has
    // been scanned.
    const auto expandable = [&] {
        return list.data(list.index(row), Qt::UserRole + int(ExplorerLineRole::isExpandable)).toBool();
    };
    EXPECT_FALSE(expandable());
    model.setRowExpanded(row, true);
    // Opening the row before that disk has a scan does nothing, and the scope stays the home on
    // the shared disk.
    EXPECT_EQ(disk.scope->scope(), ExplorerScope::shared("/home/ann"));

    // Set up before the scan starts, so no change of the row is missed. A view does not ask for a
    // role again until `dataChanged` tells it to, so without the signal the row would go on
    // looking closed to opening.
    QSignalSpy told(&list, &QAbstractItemModel::dataChanged);
    const auto scanned = disk.sessions->open(stick);
    // Waits for a result as well as for the session to settle, since a session can come to rest
    // without one.
    test::runUntil([&] { return test::settled(*scanned) && scanned->result().has_value(); });
    EXPECT_GE(told.count(), 1);
    EXPECT_TRUE(expandable());
    model.setRowExpanded(row, true);
    // The row does not unfold in place. Opening it moves the explorer to the other disk's own
    // scan, with the mount point as its path.
    EXPECT_EQ(disk.scope->scope().kind, ExplorerScope::Case::own);
    EXPECT_EQ(disk.scope->scope().path, stick);
}

// A disk mounted on a folder of the home, which the scan does not enter: its row, its card and its
// folder's largest items say a disk is mounted there, and no figure calls it empty.
TEST(ExplorerOtherDisks, AMountedDiskIsNamedSoWithNoFigureThatCallsItEmpty) {
    test::testApplication();
    const std::string usb = "/home/ann/Stuff/usb";
    ExplorerMadeDisk disk({.home = "/home/ann",
                           .tree = test::RulesTreeFixture("/")
                                       .file("home/ann/Stuff/notes.txt", MB)
                                       .folder("home/ann/Stuff/usb", 0, NodeFlags::mountPoint)
                                       .build(),
                           .otherDisks = {usb}});
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    ExplorerSection section;
    section.setModel(&model);
    // The mount point lies one level down, so its parent has to be open, and its listing done,
    // before the row exists.
    model.setExpanded(true, *nodeAtPath(model.tree()->tree, "/home/ann/Stuff"));
    test::runUntil([&] { return !model.isBusy(); });
    // Searches the current lines each time and gives -1 for a path without a line. Row numbers are
    // not kept across changes, as they shift when folders open.
    const auto rowOf = [&](const std::string& path) {
        const auto lines = model.shownLines();
        const auto found = std::ranges::find_if(lines, [&](const ExplorerLine& line) {
            return model.rowPath(line.row.id) == std::optional(path);
        });
        return found == lines.end() ? -1 : int(found - lines.begin());
    };
    const int row = rowOf(usb);
    ASSERT_GE(row, 0);
    ExplorerLineList& list = *model.lineList();
    const auto role = [&](ExplorerLineRole which) {
        return list.data(list.index(row), Qt::UserRole + int(which));
    };
    EXPECT_TRUE(role(ExplorerLineRole::isMountedDisk).toBool());
    EXPECT_EQ(role(ExplorerLineRole::sizeText).toString(), "A disk is mounted here");
    // The share is left blank: a percentage of 0 would say the folder is empty, which the scan
    // cannot know.
    EXPECT_EQ(role(ExplorerLineRole::shareText).toString(), "");
    // Its neighbour keeps its figures.
    EXPECT_FALSE(list.data(list.index(rowOf("/home/ann/Stuff/notes.txt")),
                           Qt::UserRole + int(ExplorerLineRole::isMountedDisk))
                     .toBool());

    model.focusRow(row);
    // Facts come as a list of titles and values. Keyed by title, they let the test also check that
    // a fact is absent, which is how "Files" and "Size" have to be here.
    QVariantMap facts;
    for (const QVariant& fact : section.card()["facts"].toList())
        facts.insert(fact.toMap()["title"].toString(), fact.toMap()["value"]);
    EXPECT_EQ(facts["On disk"].toString(), "A disk is mounted here");
    EXPECT_FALSE(facts.contains("Files"));
    EXPECT_FALSE(facts.contains("Size"));

    // Its folder's largest items say the same.
    model.focusRow(rowOf("/home/ann/Stuff"));
    // Without this flag the loop would pass even if the mounted disk were missing from the list.
    bool listed = false;
    for (const QVariant& item : section.card()["largest"].toList()) {
        if (item.toMap()["name"].toString() != "usb")
            continue;
        listed = true;
        EXPECT_EQ(item.toMap()["detail"].toString(), "A disk is mounted here");
        EXPECT_EQ(item.toMap()["size"].toString(), "");
    }
    EXPECT_TRUE(listed);
}

// ---- Header ----

TEST(ExplorerHeaderValues, NotScannedFactSearchLineAndBanner) {
    test::testApplication();
    ExplorerMadeDisk::Options options = scannedHome();
    // 20 GB used on the disk, of which the scan counted about 11 GB.
    options.capacity = VolumeCapacity("System", 100'000 * MB, 80'000 * MB, 80'000 * MB);
    // Two folders were refused and one was not found. The mix shows that the count takes in both
    // reasons, while the first row's text belongs to a refusal.
    options.inaccessible = {{.path = "/root", .reason = InaccessibleItem::Reason::permissionDenied()},
                            {.path = "/lost", .reason = InaccessibleItem::Reason::notFound()},
                            {.path = "/proc/x", .reason = InaccessibleItem::Reason::permissionDenied()}};
    ExplorerMadeDisk disk(std::move(options));
    ExplorerHeaderValues values;
    values.setModel(disk.model.get());
    // Read before any folder is shown, while the model still stands at the whole disk. The used
    // 20'000 MB less the 10'996 MB in the tree leave roughly 9 GB to report.
    ASSERT_TRUE(values.showsNotScanned());
    EXPECT_TRUE(values.notScannedLocked());
    EXPECT_EQ(values.notScannedValue(), SizeTexts::formatBytes(*disk.model->headerFacts()->notScanned));
    EXPECT_TRUE(values.canOpenUnreadable());
    const QVariantMap unreadable = values.unreadable();
    EXPECT_EQ(unreadable["count"].toLongLong(), 3);
    EXPECT_EQ(unreadable["rows"].toList()[0].toMap()["reason"].toString(), "No permission");
    EXPECT_TRUE(unreadable["showsAccessLink"].toBool());

    // Inside Home the fact is gone: only a whole disk has the figure.
    disk.show("/home/ann");
    EXPECT_FALSE(values.showsNotScanned());

    // The search line.
    disk.search("e");
    EXPECT_EQ(values.searchTitle(), "Results in Home");
    EXPECT_EQ(values.searchCount(), QString("%1 results").arg(disk.model->search()->result.total));
    EXPECT_EQ(values.bannerMessage(), "");

    // A disk never scanned has no result, so nothing opens.
    ExplorerMadeDisk never({.home = "/home/ann"});
    // The same values object is moved to another model, so its answers must come from the new one
    // and keep nothing of the three unreadable folders above.
    values.setModel(never.model.get());
    EXPECT_FALSE(values.showsNotScanned());
    EXPECT_FALSE(values.canOpenUnreadable());
    EXPECT_EQ(values.unreadable()["count"].toLongLong(), 0);
}

// The same capacity as above but no unreadable folder. There is still space the scan did not
// count, so the fact stays visible with its figure; with no folder to list it is disabled and
// carries no lock.
TEST(ExplorerHeaderValues, AResultWithoutUnreadableFoldersDisablesTheFact) {
    test::testApplication();
    ExplorerMadeDisk::Options options = scannedHome();
    options.capacity = VolumeCapacity("System", 100'000 * MB, 80'000 * MB, 80'000 * MB);
    ExplorerMadeDisk disk(std::move(options));
    auto loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Explorer/ExplorerHeader.qml")),
                                {{"model", QVariant::fromValue(static_cast<QObject*>(disk.model.get()))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // Loaded alone, the header has no parent to give it a width, so the test sets one before it
    // reads the layout.
    loaded.object->setProperty("width", 900);
    loaded.settle();
    QObject* fact = test::findNamed(loaded.object.get(), QStringLiteral("notScannedFact"));
    ASSERT_TRUE(fact);
    EXPECT_TRUE(fact->property("visible").toBool());
    EXPECT_FALSE(fact->property("enabled").toBool());
    EXPECT_EQ(fact->property("symbol").toString(), ""); // nothing refused: no lock
    EXPECT_NE(fact->property("value").toString(), "None");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A shown folder the scan could not read says so and names itself, where an empty one is empty.
TEST(ExplorerHeader, AShownFolderThatCouldNotBeReadIsNamedNotCalledEmpty) {
    test::testApplication();
    // The unreadable folder is given twice, as a flag on its node and as an entry with a reason.
    // Its size of 0 is the same as that of the empty folder, so the size cannot be what tells the
    // two apart.
    ExplorerMadeDisk disk({.home = "/home/ann",
                           .tree = test::RulesTreeFixture("/")
                                       .file("home/ann/Movies/Holiday.mov", 4'200 * MB, 1'690'000'000)
                                       .folder("home/ann/Empty")
                                       .folder("root", 0, NodeFlags::unreadable)
                                       .build(),
                           .inaccessible = {{"/root", InaccessibleItem::Reason::permissionDenied()}}});
    ExplorerModel& model = *disk.model;
    struct Case {
        const char* folder;
        const char* text;
    };
    for (const Case c : {Case{"/root", "/root could not be read, so its files are not listed"},
                         Case{"/home/ann/Empty", ""}, Case{"/home/ann", ""}}) {
        SCOPED_TRACE(c.folder);
        disk.show(c.folder);
        // Read by property name, the way QML reads it, so this also covers the property's
        // registration and type.
        const auto facts = model.property("headerFacts").value<ExplorerHeaderFactsValue>();
        ASSERT_TRUE(facts.isPresent());
        EXPECT_EQ(facts.unreadableText().toStdString(), c.text);
    }
}

// The header reads the model's published values: the breadcrumb and focused name from `trail`
// and `details`, the totals from `headerFacts`, and which line shows from `search`.
TEST(ExplorerHeader, ReadsTheTrailDetailsTotalsAndSearchValues) {
    test::testApplication();
    ExplorerMadeDisk disk(scannedHome());
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    // The second argument is there for its type alone: the template deduces T from it and never
    // reads its value.
    const auto value = [&]<typename T>(const char* name, T) { return model.property(name).value<T>(); };
    auto loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Explorer/ExplorerHeader.qml")),
                                {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.object->setProperty("width", 900);
    loaded.settle();
    QObject* breadcrumb = test::findNamed(loaded.object.get(), QStringLiteral("explorerBreadcrumb"));
    QObject* searchLine = test::findNamed(loaded.object.get(), QStringLiteral("explorerSearchLine"));
    ASSERT_TRUE(breadcrumb && searchLine);
    // The texts the breadcrumb shows, in order: the crumbs come from a repeater.
    const auto shownTexts = [&] {
        QStringList texts;
        // A std::function, because the lambda has to call itself for the children. A hidden item
        // ends the walk for its whole subtree, so the texts inside it do not count as shown.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText"))
                texts.push_back(item->property("text").toString());
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(qobject_cast<QQuickItem*>(breadcrumb));
        return texts.join(" > ").toStdString();
    };

    // Nothing focused: the trail is the root alone and there is no card.
    EXPECT_FALSE(value("details", ExplorerDetailsValue()).isPresent());
    const QList<ExplorerCrumbValue> rootOnly = value("trail", ExplorerTrailValue()).crumbs();
    ASSERT_EQ(rootOnly.size(), 1);
    EXPECT_EQ(rootOnly[0].name(), "Home");
    EXPECT_EQ(rootOnly[0].id(), qint64(model.tree()->root.raw));
    EXPECT_EQ(shownTexts(), "Home");
    const auto facts = value("headerFacts", ExplorerHeaderFactsValue());
    ASSERT_TRUE(facts.isPresent());
    // The totals are those of the folder shown, so they are compared with the tree's own figures
    // for the current root and not with those of the whole disk.
    EXPECT_EQ(facts.size(), model.tree()->tree.allocatedSize(model.tree()->root));
    EXPECT_EQ(facts.files(), model.tree()->tree.itemCount(model.tree()->root));
    EXPECT_FALSE(facts.hasNotScanned()); // only a whole disk has the figure
    EXPECT_EQ(facts.sizeText(), SizeTexts::formatBytes(facts.size()));

    // A file two folders down: the trail ends at its folder, the focused name follows it.
    const NodeID downloads = *nodeAtPath(model.tree()->tree, "/home/ann/Downloads");
    const NodeID iso = *nodeAtPath(model.tree()->tree, "/home/ann/Downloads/ubuntu.iso");
    // The folder is opened first so that the file has a line to focus.
    model.setExpanded(true, downloads);
    model.setFocus(ExplorerRow::ID::ofNode(iso));
    loaded.settle();
    const auto details = value("details", ExplorerDetailsValue());
    ASSERT_TRUE(details.isPresent());
    EXPECT_EQ(details.name(), "ubuntu.iso");
    EXPECT_EQ(details.path(), "/home/ann/Downloads/ubuntu.iso");
    EXPECT_EQ(details.kind(), "file");
    EXPECT_TRUE(details.hasParent());
    EXPECT_EQ(details.parent().name(), "Downloads");
    EXPECT_TRUE(details.largest().isEmpty());
    EXPECT_FALSE(details.lastOpened().isValid());
    EXPECT_EQ(shownTexts(), "Home > Downloads > ubuntu.iso");
    // A folder's card lists what is largest inside it.
    model.setFocus(ExplorerRow::ID::ofNode(downloads));
    const QList<ExplorerLargestValue> largest = value("details", ExplorerDetailsValue()).largest();
    ASSERT_EQ(largest.size(), 2);
    // Largest first: the 5'800 MB image stands before the 96 MB package, though it comes after it
    // by name.
    EXPECT_EQ(largest[0].name(), "ubuntu.iso");
    EXPECT_EQ(largest[0].size(), model.tree()->tree.allocatedSize(iso));

    // A search swaps the breadcrumb for the search line and counts its results.
    EXPECT_FALSE(value("search", ExplorerSearchValue()).isActive());
    EXPECT_TRUE(breadcrumb->property("visible").toBool());
    disk.search("e");
    loaded.settle();
    const auto search = value("search", ExplorerSearchValue());
    EXPECT_TRUE(search.isActive());
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(search.total(), model.search()->result.total);
    // `count` is the number of lines in the list, and `total` is the number of matches the search
    // found; the two are taken from different places in the model.
    EXPECT_EQ(search.count(), qint64(model.lineCount()));
    EXPECT_FALSE(breadcrumb->property("visible").toBool());
    EXPECT_TRUE(searchLine->property("visible").toBool());
    EXPECT_TRUE(test::findNamed(searchLine, QStringLiteral("searchCount"))->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// ---- Outline and selection bar ----

// The outline named "outline" over the model in a dark window, with more for the outline and more
// QML beside it.
test::LoadedQml loadOutline(ExplorerModel& model, const QByteArray& outlineMore = {},
                            const QByteArray& besides = {}) {
    // `outlineMore` lands inside the braces of the outline, after its last binding, so it may hold
    // properties and handlers. `besides` lands after the outline, inside the root, and may declare
    // root properties as well as items. The scene keeps only a pointer to the model, which
    // therefore has to outlive it.
    return test::loadQmlText(R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Explorer
Rectangle {
    width: 1000; height: 600
    Scheme.forced: Scheme.Dark
    property ExplorerModel explorerModel
    ExplorerOutlineView { objectName: "outline"; anchors.fill: parent; model: explorerModel; )" +
                                 outlineMore + " }" + besides + "\n}",
                             {{"explorerModel", QVariant::fromValue(&model)}});
}

// Keys go to the window, pass the dispatcher installed on it and change the model only when the
// outline holds the keyboard focus. The first Return is pressed without that focus and must check
// nothing; the same key after `forceActiveFocus` checks the line, and pressed once more unchecks
// it.
TEST(ExplorerOutlineView, ReturnChecksTheFocusedLineThroughTheDispatcherAndTheBarFollows) {
    test::testApplication();
    ExplorerMadeDisk disk(scannedHome());
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    auto loaded = loadOutline(model, "onPreviewRequested: previews += 1", R"(
    property int previews: 0
    ExplorerSelectionBar { anchors.bottom: parent.bottom; model: explorerModel })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    KeyDispatcher::install(loaded.window.get());
    loaded.settle();
    auto* outline =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("outline")));
    QObject* bar = test::findNamed(loaded.object.get(), QStringLiteral("explorerSelectionBar"));
    ASSERT_TRUE(outline && bar);
    // Asks for the window to be active before each key, since Qt delivers keys to the focus item
    // of the active window, and settles afterwards so the bar's bindings are up to date.
    const auto press = [&](Qt::Key key) {
        loaded.window->requestActivate();
        QTest::keyClick(loaded.window.get(), key);
        loaded.settle();
    };
    EXPECT_FALSE(bar->property("visible").toBool()); // nothing checked, nothing left out

    // Without the keyboard focus Return is not the outline's.
    const NodeID downloads = *nodeAtPath(model.tree()->tree, "/home/ann/Downloads");
    const NodeID iso = *nodeAtPath(model.tree()->tree, "/home/ann/Downloads/ubuntu.iso");
    model.setExpanded(true, downloads);
    model.setFocus(ExplorerRow::ID::ofNode(iso));
    press(Qt::Key_Return);
    EXPECT_TRUE(model.selection().checked.empty());

    outline->forceActiveFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(model.selection().checked.size(), 1u);
    EXPECT_TRUE(model.selection().checked.contains(iso));
    EXPECT_TRUE(bar->property("checkedForm").toBool());
    EXPECT_TRUE(bar->property("visible").toBool());
    // The startup disk's own scan, but no Review store here: the add stays off.
    EXPECT_FALSE(test::findNamed(bar, QStringLiteral("addToReview"))->property("enabled").toBool());
    press(Qt::Key_Return);
    EXPECT_TRUE(model.selection().checked.empty());

    // Arrows and Space, key repeat included.
    press(Qt::Key_Down);
    EXPECT_NE(model.currentFocus(), ExplorerRow::ID::ofNode(iso));
    // Built by hand, because `QTest::keyClick` sends a press that is not marked as a repeat. The
    // last argument sets that mark, as a held key would. Moving up undoes the Down before it, so
    // the focus is back on the file.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(loaded.window.get(), &repeated);
    loaded.settle();
    EXPECT_EQ(model.currentFocus(), ExplorerRow::ID::ofNode(iso));
    press(Qt::Key_Space);
    // Space does not touch the model here. It raises the outline's preview signal, which the
    // handler spliced in above counts.
    EXPECT_EQ(loaded.object->property("previews").toInt(), 1);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Spare rows are made over copies of a line and kept: when lines arrive, the rows reused show
// them, and no copy is left among the lines.
TEST(ExplorerOutlineView, SpareRowsMadeAheadShowTheLinesThatArrive) {
    test::testApplication();
    ExplorerMadeDisk disk(scannedHome());
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    auto loaded = loadOutline(model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* outline = test::findNamed(loaded.object.get(), QStringLiteral("outline"));
    auto* list = qobject_cast<QQuickItem*>(test::findNamed(outline, QStringLiteral("explorerLines")));
    ASSERT_TRUE(list);
    // A spare keeps the index -1 of the copy it was made for; the list hides it without telling.
    const auto rows = [&](bool heldOnly) {
        // With `heldOnly` false the spares are counted too; with it true, only the rows that stand
        // for a line of the list.
        return test::itemsWhere(list, [&](QQuickItem* item) {
            return item->objectName() == QStringLiteral("explorerRow") &&
                   (!heldOnly || item->property("index").toInt() >= 0);
        });
    };
    const int lines = model.lineList()->count();
    // The view has room for about 17 rows of 34 in its 600 pixels. With fewer than five lines,
    // most rows of a full page must be spares.
    ASSERT_LT(lines, 5);
    for (bool more = true; more;)
        QMetaObject::invokeMethod(outline, "makeSpareRows", Q_RETURN_ARG(bool, more));
    loaded.settle();
    // The copies that the spares were made over have to be gone from the list, or the user would
    // see lines twice.
    EXPECT_EQ(model.lineList()->count(), lines);
    EXPECT_GE(rows(false).size(), std::size_t(600 / 34)); // a page, most of it spares
    // The spares outnumber the lines now, yet just as many rows as there are lines hold an index.
    EXPECT_EQ(rows(true).size(), std::size_t(lines));

    model.setExpanded(true, *nodeAtPath(model.tree()->tree, "/home/ann/Downloads"));
    loaded.settle();
    std::vector<QQuickItem*> shown = rows(true);
    // Items come in the order of the item tree, which has nothing to do with the order of lines
    // once rows are reused. Sorting by y puts row i beside line i.
    std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    ASSERT_EQ(int(shown.size()), model.lineList()->count());
    for (int i = 0; i < int(shown.size()); ++i) {
        const QModelIndex line = model.lineList()->index(i);
        EXPECT_EQ(shown[std::size_t(i)]->property("displayName"),
                  line.data(model.lineList()->roleNames().key("displayName")))
            << i;
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Open folders stay open through a change of order, wide ones (sorted on a worker) too: at every
// step the list shows them open with their rows below them, and the rows the view shows read so.
TEST(ExplorerOutlineView, AnOrderChangeKeepsTheOpenFoldersOpenWhileAWideOneSorts) {
    test::testApplication();
    test::RulesTreeFixture tree("/");
    for (int i = 0; i < 2'100; ++i)
        tree.file("home/ann/wide/d" + std::to_string(i) + "/f", 1'000 + i);
    // These bytes make d5 the largest of the 2'100 folders: 1'005 + 9'000 = 10'005, where the
    // largest of the others, d2099, has 3'099. The last check of the test depends on it.
    tree.file("home/ann/wide/d5/inner/deep.bin", 9'000)
        .file("home/ann/Music/live/take.mp3", 3 * MB)
        .file("home/ann/Music/song.mp3", 2 * MB)
        .file("home/ann/photos/beach.jpg", 5 * MB);
    ExplorerMadeDisk disk({.home = "/home/ann", .tree = tree.build()});
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    const auto nodeOf = [&](const char* path) { return *nodeAtPath(model.tree()->tree, path); };
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a timeout the test
    // records the failure and goes on.
    const auto settleModel = [&] { ASSERT_TRUE(test::eventually([&] { return !model.isBusy(); })); };
    // Parents stand before their children, since each folder is opened in this order and a nested
    // one has no line until its parent is open.
    const std::vector<NodeID> open{nodeOf("/home/ann/wide"), nodeOf("/home/ann/wide/d5"),
                                   nodeOf("/home/ann/wide/d5/inner"), nodeOf("/home/ann/Music"),
                                   nodeOf("/home/ann/Music/live")};
    for (const NodeID folder : open) {
        model.setExpanded(true, folder);
        settleModel();
    }
    auto loaded = loadOutline(model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    const std::size_t shown = model.lineCount();
    // Three folders in the home, 2'100 in `wide`, two entries in d5, one in `inner`, two in Music
    // and one in `live`: 2'109 lines. The same number must come back after each change of order.
    ASSERT_EQ(shown, 3u + 2'100 + 2 + 1 + 2 + 1); // each open folder's children
    // Every open folder is a line that reads open, with its children right below it.
    const auto allOpen = [&] {
        const auto rows = model.lineRows();
        // The count alone would miss a folder that closed while another gained lines. So each
        // folder must also read as expanded and be followed directly by a line one level deeper.
        return rows.size() == shown && std::ranges::all_of(open, [&](NodeID folder) {
                   const auto at = model.lineIndex(ExplorerRow::ID::ofNode(folder));
                   return at && rows[*at].isExpanded && *at + 1 < rows.size() &&
                          rows[*at + 1].depth == rows[*at].depth + 1;
               });
    };
    std::vector<bool> seen;
    // Checks at every signal and not just at the end, so a moment in which the list showed a
    // folder closed while the worker was sorting is recorded. The scene's root object is the
    // context, so the connection ends with it.
    QObject::connect(&model, &ExplorerModel::linesChanged, loaded.object.get(),
                     [&] { seen.push_back(allOpen()); });
    QObject* outline = test::findNamed(loaded.object.get(), QStringLiteral("outline"));
    auto* list = qobject_cast<QQuickItem*>(test::findNamed(outline, QStringLiteral("explorerLines")));
    ASSERT_TRUE(list);
    // The rows in view show the lines at their index.
    const auto viewShowsTheLines = [&] {
        const QHash<int, QByteArray> roles = model.lineList()->roleNames();
        const double top = list->property("contentY").toDouble();
        // Takes the rows that overlap the visible stretch from `contentY` down to the list's
        // height. Rows kept outside it, and spares with a negative index, need not match a line.
        const auto rows = test::itemsWhere(list, [&](QQuickItem* item) {
            return item->objectName() == QStringLiteral("explorerRow") && item->isVisible() &&
                   item->property("index").toInt() >= 0 && item->y() + item->height() > top &&
                   item->y() < top + list->height();
        });
        // The check for rows comes first because `all_of` is true for an empty set.
        return !rows.empty() && std::ranges::all_of(rows, [&](QQuickItem* row) {
            const QModelIndex line = model.lineList()->index(row->property("index").toInt());
            return std::ranges::all_of(
                std::array{"displayName", "depth", "isExpanded"},
                [&](const char* role) { return row->property(role) == line.data(roles.key(role)); });
        });
    };

    // The key, then the direction: two changes of order, as the sort menu makes them.
    for (const auto& [key, ascending] : {std::pair{"name", true}, std::pair{"name", false},
                                         std::pair{"files", false}, std::pair{"size", false}}) {
        seen.clear();
        // The direction is set right after the key, without waiting, so the second change can
        // arrive while the wide folder is still being sorted for the first.
        model.setOrderKey(QString::fromLatin1(key));
        model.setOrderAscending(ascending);
        settleModel();
        loaded.settle();
        EXPECT_TRUE(allOpen()) << key << ascending;
        EXPECT_TRUE(std::ranges::all_of(seen, std::identity{})) << key << ascending;
        EXPECT_TRUE(viewShowsTheLines()) << key << ascending;
    }
    const auto rows = model.lineRows();
    const auto wide = *model.lineIndex(ExplorerRow::ID::ofNode(open[0]));
    // The loop ended with size, descending, so the first line below `wide` has to be its largest
    // folder.
    EXPECT_EQ(model.outline().facts(rows[wide + 1].id, *model.tree()).name, "d5"); // the largest first
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Scrolled down a long folder, a change of order keeps the line at the top of the view where it
// was, at the same height, instead of sending the list back to its first line.
TEST(ExplorerOutlineView, AnOrderChangeKeepsTheLineInViewWhereItWas) {
    test::testApplication();
    test::RulesTreeFixture tree("/");
    // Names and sizes in different orders.
    for (int i = 0; i < 300; ++i)
        tree.file("home/ann/f" + std::to_string(1'000 + (i * 7) % 300), 10'000 + i * 1'000);
    ExplorerMadeDisk disk({.home = "/home/ann", .tree = tree.build()});
    disk.show("/home/ann");
    ExplorerModel& model = *disk.model;
    auto loaded = loadOutline(model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    // The names step by 7 modulo 300, and as 7 and 300 share no factor, all 300 names differ and
    // no file replaced another. For example i = 1 is f1007 and i = 43 is f1001.
    ASSERT_EQ(model.lineCount(), 300u);
    QObject* outline = test::findNamed(loaded.object.get(), QStringLiteral("outline"));
    auto* list = qobject_cast<QQuickItem*>(test::findNamed(outline, QStringLiteral("explorerLines")));
    ASSERT_TRUE(list);
    // The line the view's top edge crosses: its name and how far above the edge it starts.
    const auto lineAtTop = [&]() -> std::pair<QString, double> {
        const double top = list->property("contentY").toDouble();
        // Rows do not overlap, so at most one has the edge between its top, included, and its
        // bottom, excluded.
        for (QQuickItem* row : test::itemsWhere(list, [](QQuickItem* item) {
                 return item->objectName() == QStringLiteral("explorerRow") && item->isVisible() &&
                        item->property("index").toInt() >= 0;
             }))
            if (row->y() <= top && top < row->y() + row->height())
                return {row->property("displayName").toString(), top - row->y()};
        return {};
    };
    // Puts the edge 12 pixels into the row at index 150, so the offset inside a row is tested too.
    // By size, descending, that is i = 149, named f1143 (149 * 7 = 1'043, modulo 300 is 143). In
    // the orders below it stands at index 143, 156, 149 and 150, so it is never near an end of the
    // list, where there would be too few rows to keep it at the top.
    list->setProperty("contentY", 150 * 34 + 12);
    loaded.settle();
    const auto before = lineAtTop();
    // `lineAtTop` gives an empty name when no row crosses the edge, and two empty names would
    // compare equal in the loop.
    ASSERT_FALSE(before.first.isEmpty());

    for (const auto& [key, ascending] : {std::pair{"name", true}, std::pair{"name", false},
                                         std::pair{"size", true}, std::pair{"size", false}}) {
        SCOPED_TRACE(std::string(key) + (ascending ? " ascending" : " descending"));
        const auto shownBefore = lineAtTop();
        model.setOrderKey(QString::fromLatin1(key));
        model.setOrderAscending(ascending);
        ASSERT_TRUE(test::eventually([&] { return !model.isBusy(); }));
        loaded.settle();
        // A list sent back to its first line would stand at 0.
        EXPECT_GT(list->property("contentY").toDouble(), 0);
        const auto shownAfter = lineAtTop();
        EXPECT_EQ(shownAfter.first, shownBefore.first);
        // Half a pixel of tolerance, as the position is a fraction and may be rounded on the way.
        EXPECT_NEAR(shownAfter.second, shownBefore.second, 0.5);
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
