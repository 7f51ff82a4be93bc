/*
 * Loads the overview's QML views with prepared data and checks what ends up visible in them. Most
 * data starts as plain structs, is turned into a QVariantMap by OverviewPresentation, and reaches
 * the view as top.value through the fixture's load. The checks then find items by objectName and
 * read their properties, so renaming an item in the QML breaks them. The items belong to the
 * loaded object, which has to stay alive while they are used.
 */
#include "Features/Overview/OverviewPresentation.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

// A fixed finish time for the scan. cardOf presents it as seen two hours later, so the caption
// does not depend on the real clock.
const auto scannedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

BreakdownItem itemOf(std::string name, BreakdownItem::Kind kind, std::int64_t bytes, BreakdownGroup group) {
    return BreakdownItem{.id = NodeID{static_cast<std::uint32_t>(bytes % 1000)},
                         .name = name,
                         .path = "/home/me/Pictures/" + name,
                         .location = "~/Pictures",
                         .bytes = bytes,
                         .kind = std::move(kind),
                         .group = group};
}

// The media figures agree with each other: 80 and 30 billion bytes in the two listed items plus 10
// billion in the remainder make the group's 120 billion. Keep that sum when changing one of them.
StorageBreakdown fixtureBreakdown() {
    StorageBreakdown b = StorageBreakdown::zero(std::nullopt, StorageBreakdown::State::finished(scannedAt));
    auto& media = b.groups[groupIndex(BreakdownGroup::media)];
    media.bytes = 120'000'000'000;
    media.largest = {itemOf("Holiday.photoslibrary",
                            BreakdownItem::Package{{"Photos", "photo", DataCategory::media}}, 80'000'000'000,
                            BreakdownGroup::media),
                     itemOf("film.mkv", BreakdownItem::File{}, 30'000'000'000, BreakdownGroup::media)};
    media.remainingBytes = 10'000'000'000;
    media.remainingCount = 37;
    media.unreadableFolders = 2;
    b.groups[groupIndex(BreakdownGroup::other)].bytes = 30'000'000'000;
    b.largest = media.largest;
    settleTotals(b, 250'000'000'000);
    return b;
}

// isVisible is also false for an item under a hidden parent, so this leaves out items whose own
// flag is set but whose section is not shown.
std::vector<QQuickItem*> visibleNamed(QObject* root, const QString& name) {
    return test::itemsWhere(
        root, [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
}

// Reads the first visible match. No match and an empty text both give an empty string; where the
// difference matters, count the items with visibleNamed.
QString textOf(QObject* root, const QString& name) {
    const auto items = visibleNamed(root, name);
    return items.empty() ? QString() : items.front()->property("text").toString();
}

class OverviewViews : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApplication();
        // Fixes number formatting, such as the comma in 1,234, which would otherwise follow the
        // machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // view is QML source placed inside a 900 by 700 item with the id top, which is why it names
    // its data top.value. The property is required, so creating the item fails if no value is
    // supplied. The result is settled before it is returned, so callers can read positions and
    // visibility straight away.
    static test::LoadedQml load(const QByteArray& view, const QVariantMap& value) {
        const QByteArray text = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"
                                "Item { id: top; width: 900; height: 700; Scheme.forced: Scheme.Dark\n"
                                "required property var value\n" +
                                view + "\n}\n";
        auto loaded = test::loadQmlText(text, {{"value", value}});
        loaded.settle();
        return loaded;
    }
};

QVariantMap cardOf(const BreakdownCardContent& content, const StorageBreakdown& breakdown,
                   std::optional<std::string> volume) {
    return OverviewPresentation::cardMap(
        content, breakdown, false, volume, [](const BreakdownItem& item) { return item.name == "film.mkv"; },
        scannedAt + 2h);
}

TEST_F(OverviewViews, TheBreakdownCardShowsItsRowsRemainderLinkAndCaption) {
    auto loaded =
        load("BreakdownCardView { card: top.value }",
             cardOf(BreakdownCardContent::of(BreakdownGroup::media), fixtureBreakdown(), "Main Disk"));
    // Stops the test if the QML did not load, since the lines below use the object without
    // checking it; the warnings say why.
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    EXPECT_EQ(textOf(root, "cardTitle"), "Media");
    const auto rows = visibleNamed(root, "itemRow");
    ASSERT_EQ(rows.size(), 2u);
    // The package's .photoslibrary ending is dropped from the title, and the detail joins its
    // label, Photos, with the item's location.
    EXPECT_EQ(textOf(rows[0], "title"), "Holiday");
    EXPECT_EQ(textOf(rows[0], "detail"), "Photos in ~/Pictures");
    EXPECT_EQ(visibleNamed(root, "remainder").size(), 1u);
    EXPECT_EQ(textOf(root, "count"), "37 items");
    EXPECT_TRUE(visibleNamed(root, "emptyText").empty());
    EXPECT_EQ(visibleNamed(root, "cardLink").size(), 1u);
    EXPECT_EQ(visibleNamed(root, "backButton").size(), 1u);
    EXPECT_EQ(textOf(root, "scannedCaption"), "Scanned 2 hours ago");
    // Two unreadable folders: the size is a lower bound and the note says why.
    EXPECT_TRUE(textOf(visibleNamed(root, "sizeFact").front(), "value").endsWith("+"));
    EXPECT_EQ(visibleNamed(root, "note").size(), 1u);
    auto* card = qobject_cast<QQuickItem*>(test::findNamed(root, "breakdownCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 320);
    EXPECT_LE(card->height(), 620);
}

TEST_F(OverviewViews, AnEmptyLargestCardHasNoLinkNoRemainderAndNoBackButtonWithoutAVolume) {
    // A breakdown that is still counting has no finish time, hence no caption, and a zero one has
    // no items, hence the empty text instead of rows.
    StorageBreakdown empty = StorageBreakdown::zero(std::nullopt, StorageBreakdown::State::counting());
    auto loaded = load("BreakdownCardView { card: top.value }",
                       cardOf(BreakdownCardContent::largest(), empty, std::nullopt));
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    EXPECT_EQ(textOf(root, "cardTitle"), "Largest");
    EXPECT_EQ(visibleNamed(root, "emptyText").size(), 1u);
    EXPECT_TRUE(visibleNamed(root, "remainder").empty());
    EXPECT_TRUE(visibleNamed(root, "cardLink").empty());
    EXPECT_TRUE(visibleNamed(root, "backButton").empty());
    EXPECT_TRUE(visibleNamed(root, "scannedCaption").empty()); // still counting
    EXPECT_EQ(textOf(visibleNamed(root, "placesFact").front(), "value"), "0");
}

// Crumbs are named from 0, so the last of three is crumb2. The two folders are Sub and void; the
// nameless smallFiles item stands for 40 files and is not one of them.
QVariantMap placeWithTrail(int crumbs) {
    OverviewPlace place;
    place.title = "Old";
    place.size = 4'000'000;
    place.files = 1234;
    place.folders = 2;
    place.isLowerBound = true;
    place.path = "/home/me/Old";
    for (int i = 0; i < crumbs; ++i)
        place.trail.push_back({i, "crumb" + std::to_string(i)});
    place.items = {{.id = NodeID{11},
                    .name = "Sub",
                    .size = 3'000'000,
                    .files = 9,
                    .kind = OverviewPlace::Item::Kind::folder},
                   {.id = NodeID{12},
                    .name = "",
                    .size = 900'000,
                    .files = 40,
                    .kind = OverviewPlace::Item::Kind::smallFiles},
                   {.id = NodeID{13}, .name = "void", .kind = OverviewPlace::Item::Kind::empty}};
    return OverviewPresentation::placeMap(place);
}

TEST_F(OverviewViews, PlaceCardTrailsShowTheLastTwoCrumbsAndMenuTheRest) {
    struct Case {
        int crumbs;
        std::size_t shown;
        bool menu;
    };
    // With 3 crumbs, crumb1 and crumb2 show and crumb0 is left to the menu; with 5, crumb3 and
    // crumb4 show. With 2 nothing is left over, so there is no menu.
    for (const Case c : {Case{1, 1, false}, Case{2, 2, false}, Case{3, 2, true}, Case{5, 2, true}}) {
        SCOPED_TRACE(c.crumbs);
        auto loaded = load("PlaceCardView { place: top.value }", placeWithTrail(c.crumbs));
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        QObject* root = loaded.object.get();
        const auto crumbs = visibleNamed(root, "crumb");
        ASSERT_EQ(crumbs.size(), c.shown);
        EXPECT_EQ(crumbs.back()->property("text").toString(), QString("crumb%1").arg(c.crumbs - 1));
        EXPECT_EQ(visibleNamed(root, "foldersAbove").size(), c.menu ? 1u : 0u);
    }
    auto loaded = load("PlaceCardView { place: top.value }", placeWithTrail(1));
    QObject* root = loaded.object.get();
    // The plus comes from isLowerBound.
    EXPECT_EQ(textOf(visibleNamed(root, "placeSize").front(), "value"), "4 MB+");
    EXPECT_EQ(textOf(visibleNamed(root, "placeFiles").front(), "value"), "1,234");
    const auto items = visibleNamed(root, "placeItem");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->isEnabled());
    // The item's name is empty, so its title comes from its kind.
    EXPECT_EQ(textOf(items[1], "title"), "Small files");
    EXPECT_EQ(textOf(items[1], "detail"), "40 files");
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_DOUBLE_EQ(items[2]->opacity(), 0.5);
    // An empty folder shows no size, not a zero; a blank text and a hidden one both meet this
    // check.
    EXPECT_EQ(textOf(items[2], "size"), "");
}

// A place card's rows stop short of its scroll bar, shown once rows are cut off, so it never covers
// their sizes; without the bar they take the whole width.
TEST_F(OverviewViews, PlaceCardRowsClearTheScrollBar) {
    // Three rows fit into the 700 high view and forty do not, which gives one pass without the
    // scroll bar and one with it.
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        QVariantMap place = placeWithTrail(1);
        // toList returns a copy, so the padded list has to be put back into the map below. The
        // added rows repeat the first item, since only their number matters.
        QVariantList items = place.value("items").toList();
        while (items.size() < count)
            items.append(items.front());
        place.insert("items", items);
        auto loaded = load("PlaceCardView { place: top.value }", place);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        auto* list = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "placeList"));
        ASSERT_NE(list, nullptr);
        // The search takes hidden items too, because the bar exists in both passes and only its
        // visibility changes. It goes by class name as the C++ type is private to Qt.
        const auto bars =
            test::itemsWhere(list, [](QQuickItem* item) { return item->inherits("QQuickScrollBar"); });
        ASSERT_EQ(bars.size(), 1u);
        const bool cut = count > 3;
        EXPECT_EQ(bars.front()->isVisible(), cut);
        const auto rows = visibleNamed(list, "placeItem");
        ASSERT_FALSE(rows.empty());
        for (QQuickItem* row : rows) {
            const double right = row->mapToItem(list, QPointF(row->width(), 0)).x();
            if (cut)
                EXPECT_LE(right, bars.front()->x());
            else
                EXPECT_DOUBLE_EQ(right, list->width());
        }
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

TEST_F(OverviewViews, TheListShowsNothingWithoutAPlaceAndNoTrailAtTheRoot) {
    auto none = load("OverviewListView { anchors.fill: parent; place: top.value }", {{"isPresent", false}});
    ASSERT_TRUE(none.object) << none.warningText().toStdString();
    EXPECT_TRUE(none.warnings().isEmpty()) << none.warningText().toStdString();
    EXPECT_TRUE(visibleNamed(none.object.get(), "insideSection").empty());

    auto root = load("OverviewListView { anchors.fill: parent; place: top.value }", placeWithTrail(0));
    ASSERT_TRUE(root.object) << root.warningText().toStdString();
    EXPECT_TRUE(root.warnings().isEmpty()) << root.warningText().toStdString();
    EXPECT_TRUE(visibleNamed(root.object.get(), "placeTrail").empty());
    EXPECT_EQ(textOf(root.object.get(), "listTitle"), "Old");
    EXPECT_EQ(visibleNamed(root.object.get(), "placeItem").size(), 3u);
}

// The list starts below the toolbar that floats over it, and "Show as list" opens it scrolled to a
// section of what `extra` adds (System Data), its top below that toolbar too.
TEST_F(OverviewViews, TheListKeepsClearOfTheToolbarAndScrollsToAWantedSection) {
    // The section heights make room for the scroll. 1500 puts systemDataSection well below the
    // first screen, and its own 900 is more than the 608 left under a line at 92 in a 700 high
    // view, so its top can reach that line before the content ends.
    auto loaded =
        load("OverviewListView {\n"
             "    anchors.fill: parent; place: top.value; topInset: 80\n"
             "    extra: Component { Column {\n"
             "        Item { objectName: \"reclaimSection\"; width: 10; height: 1500 }\n"
             "        Item { objectName: \"systemDataSection\"; width: 10; height: 900 }\n"
             "        Item { objectName: \"hiddenSection\"; visible: false; width: 10; height: 10 }\n"
             "    } }\n"
             "}",
             placeWithTrail(2));
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* list = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "overviewList"));
    ASSERT_NE(list, nullptr);
    // Top of the named item in the list's own coordinates, so it changes as the list scrolls; -1
    // if there is no such item.
    const auto topIn = [&](const char* name) {
        const auto items = test::itemsNamed(list, QString::fromLatin1(name));
        return items.empty() ? -1.0 : items.front()->mapToItem(list, QPointF()).y();
    };
    // The inset of 80 plus a margin of 12. A section that is scrolled to comes to rest on the same
    // line.
    EXPECT_DOUBLE_EQ(topIn("listHeader"), 80 + 12);

    // A QML function with untyped parameters takes them as QVariant, hence the string inside a
    // QVariant.
    QMetaObject::invokeMethod(list, "showSection",
                              Q_ARG(QVariant, QVariant(QStringLiteral("systemDataSection"))));
    loaded.settle();
    EXPECT_DOUBLE_EQ(topIn("systemDataSection"), 80 + 12);
    EXPECT_LT(topIn("listHeader"), 0);

    // A section that is not shown leaves the list where it is.
    QMetaObject::invokeMethod(list, "showSection",
                              Q_ARG(QVariant, QVariant(QStringLiteral("hiddenSection"))));
    // hiddenSection does exist, with visible set to false, so finding an item by its name is not
    // enough to scroll to it.
    loaded.settle();
    EXPECT_DOUBLE_EQ(topIn("systemDataSection"), 80 + 12);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The System Data card floats over the city on its shadow, and its "Grant access" explains in
// place why some folders stay unread, since no settings page grants access here.
TEST_F(OverviewViews, TheSystemDataCardCastsItsShadowAndExplainsAccess) {
    const QVariantMap card{{"kind", "logs"},
                           {"title", "Logs"},
                           {"hasBytes", true},
                           {"bytesText", "2 GB"},
                           {"explanation", "Logs."},
                           {"needsPermission", true},
                           {"notice", "Some folders could not be read"},
                           {"places", QVariantList{}}};
    auto loaded = load("SystemDataCard { x: 40; y: 40; card: top.value }", card);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    const auto shadows = visibleNamed(loaded.object.get(), "cardShadow");
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows.front()->property("glowRadius").toDouble(), 24);
    // This is relative to the shadow's parent, so the 40 the card is placed at is not part of it.
    EXPECT_EQ(shadows.front()->y(), 8);
    const auto links = visibleNamed(loaded.object.get(), "grantAccessLink");
    ASSERT_EQ(links.size(), 1u);
    QObject* explanation = test::findNamed(links.front(), "accessExplanation");
    ASSERT_NE(explanation, nullptr);
    // Invoked by name in place of a real click; the explanation is read only after the view has
    // settled again.
    QMetaObject::invokeMethod(links.front(), "activated");
    loaded.settle();
    EXPECT_TRUE(explanation->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
