#include "Features/HUD/KeyDispatcher.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewPresentation.h"
#include "Features/Review/ReviewStore.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <numeric>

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

// The tray's window shown and exposed (a list lays out its rows as the window polishes it), or
// none when it was not.
QQuickWindow* shownWindow(const test::LoadedQml& loaded, int height = 0) {
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (!window)
        return nullptr;
    if (height > 0)
        window->setHeight(height);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// The visible items of that name.
std::vector<QQuickItem*> shownNamed(QQuickWindow* window, const QString& name) {
    std::vector<QQuickItem*> out;
    for (QQuickItem* item : test::itemsNamed(window, name))
        if (item->isVisible())
            out.push_back(item);
    return out;
}

QQuickItem* find(QObject* root, const char* name) {
    return qobject_cast<QQuickItem*>(test::findNamed(root, QString::fromLatin1(name)));
}

void clickAt(QQuickWindow* window, QQuickItem* item, QPointF at) {
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

// Adds `count` small caches to the list, a group each, so it scrolls; they come after the
// fixture's larger ones.
void addGroups(ReviewStore& store, int count, bool selected) {
    std::vector<ReviewItem> more;
    std::vector<CleanupRule> rules;
    for (int i = 0; i < count; ++i) {
        CleanupRule rule;
        rule.id = "fixture.extra" + std::to_string(i);
        rule.risk = Risk::low;
        rule.action = RuleAction::moveToTrash;
        ReviewItem item;
        item.fileIdentity = {"fixture-volume", std::uint64_t(1000 + i), 0, 0};
        item.id = Uuid::random();
        item.url = FileURL::fromPath("/home/u/.cache/extra" + std::to_string(i));
        item.ruleID = rule.id;
        item.allocatedSize = 1'000'000 - i;
        item.risk = rule.risk;
        item.confidence = Confidence::high;
        item.action = rule.action;
        more.push_back(ReviewItem::make(item, selected));
        rules.push_back(rule);
    }
    store.add(more, rules);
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

// "You can put it back anytime" shows whenever no ticked item goes for good, nothing ticked
// included; a ticked tool item swaps it for the one-way facts.
TEST(ReviewTrayView, ThePutBackLineShowsWhileNoOneWayItemIsTicked) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    auto* promise = find(loaded.object.get(), "putBackPromise");
    auto* oneWay = find(loaded.object.get(), "oneWayFacts");
    ASSERT_TRUE(promise && oneWay);
    std::vector<Uuid> tools, others, all;
    for (const ReviewItem& item : store.list().items) {
        all.push_back(item.id);
        (item.action == RuleAction::toolCommand ? tools : others).push_back(item.id);
    }
    ASSERT_EQ(tools.size(), 1u);
    struct Case {
        const char* name;
        const std::vector<Uuid>* ticked;
        bool listsOnlyTheTool = false;
        bool promises;
    };
    const std::vector<Uuid> none;
    const Case cases[] = {
        {.name = "items that go to the Trash", .ticked = &others, .promises = true},
        {.name = "a tool item among them", .ticked = &all, .promises = false},
        {.name = "the tool item alone", .ticked = &tools, .promises = false},
        {.name = "nothing ticked", .ticked = &none, .promises = true},
        {.name = "an unticked tool item alone", .ticked = &none, .listsOnlyTheTool = true, .promises = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listsOnlyTheTool)
            store.remove(others);
        store.setSelected(false, all);
        store.setSelected(true, *c.ticked);
        EXPECT_EQ(promise->isVisible(), c.promises);
        EXPECT_EQ(oneWay->isVisible(), !c.promises);
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A press that moved nothing because an item far down the list is open in an app: the tray says so
// at its top, how many and why, and brings that item's row into view.
TEST(ReviewTrayView, APressThatMovesNothingSaysWhyAtTheTopAndShowsTheRow) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    addGroups(store, 30, true);
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    QQuickItem* list = find(window, "trayList");
    QQuickItem* stayed = find(window, "stayedLine");
    ASSERT_TRUE(list && stayed);
    loaded.settle();
    EXPECT_FALSE(stayed->isVisible());
    ASSERT_DOUBLE_EQ(list->property("contentY").toDouble(), 0);

    store.setPhase(ReviewPhase{ReviewPhase::Changed{
        {ItemCheck{store.list().items.back(), Revalidation::of(Revalidation::Kind::inUse)}}}});
    loaded.settle();
    EXPECT_TRUE(stayed->isVisible());
    EXPECT_EQ(stayed->property("text").toString(), "Nothing was moved. Look at 1 item: Open in an app");
    const int row = store.stayed().value("entryRow").toInt();
    ASSERT_GT(row, 0);
    const auto indexAt = [&](double y) {
        int index = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, list->width() / 2),
                                  Q_ARG(qreal, y));
        return index;
    };
    const double top = list->property("contentY").toDouble();
    EXPECT_GT(top, 0);
    EXPECT_LE(indexAt(top + 1), row);
    EXPECT_GE(indexAt(top + list->height() - 1), row);
    // A press whose history could not be opened says so at the top as well.
    QQuickItem* failed = find(window, "failedLine");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->isVisible());
    const QString why = "The history could not be opened because its disk is full: No space left on device.";
    store.setPhase(ReviewPhase{ReviewPhase::Failed{why.toStdString()}});
    loaded.settle();
    EXPECT_TRUE(failed->isVisible());
    EXPECT_EQ(failed->property("text").toString(), "Nothing was moved. " + why);
    store.setPhase(ReviewPhase{ReviewPhase::Editing{}});
    loaded.settle();
    EXPECT_FALSE(failed->isVisible());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The footer changes its height with what it holds: the hold control in place of the button, a
// run's progress and Stop. A list shown to its end keeps its last row above the footer whatever
// the footer's height, so a tick on the lowest row is never covered, nor is the next one lost on
// the footer.
TEST(ReviewTrayView, NoRowLiesUnderTheFooterWhateverItsHeight) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    addGroups(store, 30, false);
    std::vector<Uuid> all, tools;
    for (const ReviewItem& item : store.list().items) {
        all.push_back(item.id);
        if (item.action == RuleAction::toolCommand)
            tools.push_back(item.id);
    }
    store.setSelected(false, all);
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    QQuickItem* list = find(window, "trayList");
    QQuickItem* footer = find(window, "trayFooter");
    ASSERT_TRUE(list && footer);
    // Lines are measured as they are made: the end is reached once it stays put.
    ASSERT_TRUE(test::eventually([&] {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        loaded.settle();
        return list->property("atYEnd").toBool();
    }));
    const auto lowestBottom = [&] {
        double lowest = 0;
        for (QQuickItem* line : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (line->isVisible() && line->height() > 0)
                lowest = std::max(lowest, line->mapToScene({0, line->height()}).y());
        return lowest;
    };
    const auto lowestBox = [&] {
        const auto boxes = shownNamed(window, "trayRowCheck");
        return *std::ranges::max_element(boxes, {}, [](QQuickItem* box) {
            return box->mapToScene({0, box->height()}).y();
        });
    };
    ASSERT_LE(lowestBottom(), list->mapToScene({0, list->height()}).y() + 0.5);

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the lowest row ticked, a tool item: the hold control takes the button's place",
         [&] {
             QQuickItem* box = lowestBox();
             clickAt(window, box, {box->width() / 2, box->height() / 2});
         }},
        {"a run: its progress and Stop",
         [&] {
             store.setPhase(ReviewPhase{ReviewPhase::Running{1, 4}});
         }},
        {"the run over", [&] { store.setPhase(ReviewPhase{ReviewPhase::Editing{}}); }},
        {"the tool item unticked", [&] { store.setSelected(false, tools); }},
    };
    std::vector<double> heights{footer->height()};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        loaded.settle();
        heights.push_back(footer->height());
        // Every line ends within the list, and the list above the footer.
        const double listBottom = list->mapToScene({0, list->height()}).y();
        EXPECT_LE(lowestBottom(), listBottom + 0.5);
        EXPECT_LE(listBottom, footer->mapToScene({0, 0}).y());
        EXPECT_TRUE(list->property("atYEnd").toBool());
        if (&step == &steps[0]) {
            EXPECT_EQ(store.selectedCount(), 1); // the click reached the row's box
        }
    }
    // The steps did change the footer's height, up and down again.
    EXPECT_GT(*std::ranges::max_element(heights), heights.front());
    EXPECT_EQ(heights.back(), heights.front());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The list draws its scroll bar, unscrolled and with no pointer over it, for as long as its rows do
// not all fit, as 43 rows at 1280 x 800 do not; the rows stand clear of it. A list that fits draws
// none.
TEST(ReviewTrayView, TheListDrawsItsScrollBarWhileItsRowsDoNotFit) {
    for (const int extra : {0, 41}) {
        SCOPED_TRACE(extra);
        auto loaded = loadTray(false);
        ASSERT_TRUE(loaded.object);
        addGroups(ReviewStore::shared(), extra, false);
        QQuickWindow* window = shownWindow(loaded, 800);
        ASSERT_TRUE(window);
        window->setWidth(1280);
        loaded.settle();
        QQuickItem* list = find(window, "trayList");
        ASSERT_TRUE(list);
        const auto bars =
            test::itemsWhere(list, [](QQuickItem* item) { return item->inherits("QQuickScrollBar"); });
        ASSERT_EQ(bars.size(), 1u);
        QQuickItem* bar = bars.front();
        const bool overflows = list->property("contentHeight").toDouble() > list->height();
        EXPECT_EQ(overflows, extra > 0);
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(handle);
        EXPECT_EQ(bar->isVisible() && handle->isVisible() && handle->opacity() > 0, overflows);
        const double barLeft = bar->mapToScene({0, 0}).x();
        const auto rows = shownNamed(window, "trayRow");
        ASSERT_FALSE(rows.empty());
        for (QQuickItem* row : rows)
            if (overflows)
                EXPECT_LE(row->mapToScene({row->width(), 0}).x(), barLeft);
            else
                EXPECT_EQ(row->width(), list->width());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// A row's tooltip holds in full what its line may cut: the note its items' checks give it, over
// what its class means. It is read off the screen as the pointer rests on the row.
TEST(ReviewTrayView, ARowsTooltipShowsItsNoteInFull) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    store.setPhase(ReviewPhase{ReviewPhase::Changed{
        {ItemCheck{store.list().items.front(), Revalidation::of(Revalidation::Kind::inUse)}}}});
    loaded.settle();
    QQuickItem* noted = nullptr;
    for (QQuickItem* row : shownNamed(window, "trayRow"))
        if (row->property("group").toMap().value("noteText").toString() != "")
            noted = row;
    ASSERT_TRUE(noted);
    const QString help = noted->property("group").toMap().value("help").toString();
    ASSERT_TRUE(help.startsWith("Open in an app\n")) << help.toStdString();
    QTest::mouseMove(window, noted->mapToScene({noted->width() - 60, noted->height() / 2}).toPoint());
    // The tip's text, drawn outside the row once the pointer has rested on it.
    const auto shownTips = [&] {
        std::vector<std::string> texts;
        for (QQuickItem* item : test::itemsWhere(window->contentItem(), [&](QQuickItem* item) {
                 return item->inherits("QQuickText") && item->isVisible() && !noted->isAncestorOf(item) &&
                        item->property("text").toString().startsWith("Open in an app");
             }))
            texts.push_back(item->property("text").toString().toStdString());
        return texts;
    };
    EXPECT_TRUE(test::eventually([&] { return !shownTips().empty(); }));
    EXPECT_EQ(shownTips(), std::vector<std::string>{help.toStdString()});
    store.setPhase(ReviewPhase{ReviewPhase::Editing{}});
}

// A finished run's rows show no app's name beside their title, even where several apps' data read
// alike; only a Docker object's engine stands there, while the run held two engines' objects.
TEST(ReviewTrayView, ResultRowsShowOnlyAnEngineBesideTheirTitle) {
    test::testApplication();
    const auto sandbox = [](const std::string& id, std::string appName) {
        ReviewItem data = test::itemAt("/home/u/.var/app/" + id, std::hash<std::string>{}(id), 2'200'000);
        data.ruleID = "footprint.linux.flatpak-data";
        data.owner = ItemOwner{.name = std::move(appName), .path = "/var/lib/flatpak/app/" + id};
        return data;
    };
    const auto container = [](const std::string& id, std::string context) {
        ReviewItem object = test::itemAt("/var/lib/docker/" + id, std::hash<std::string>{}(id), 1'000);
        object.ruleID = "fixture.container";
        object.action = RuleAction::toolCommand;
        object.toolObject = ToolObject{ToolObjectKind::dockerContainer, id, "kfix-" + id, std::nullopt, {}};
        object.toolObject->context = std::move(context);
        return object;
    };
    ReviewItem cache = test::itemAt("/home/u/.cache/tool", 7, 1'000'000);
    cache.ruleID = "fixture.cache";
    const std::vector<ReviewItem> run{sandbox("org.gimp.GIMP", "GIMP"), sandbox("org.kde.krita", "Krita"),
                                      cache, container("c1", "default"), container("c2", "desktop-linux")};
    CleanupReport report;
    for (const ReviewItem& i : run) {
        ItemResult result;
        result.reviewItemID = i.id;
        result.path = i.path();
        result.status = ItemStatus::trashed;
        report.results.push_back(result);
    }
    CleanupRule cacheRule;
    cacheRule.id = "fixture.cache";
    CleanupRule containerRule;
    containerRule.id = "fixture.container";
    containerRule.action = RuleAction::toolCommand;
    const RulesByID rules{{cacheRule.id, cacheRule}, {containerRule.id, containerRule}};
    const LabelFacts facts{.isDirectory = [](const std::string&) { return true; }};
    const std::vector<ReviewItem> none;
    const std::vector<RunningApplication> running;
    const ReviewPhase phase{ReviewPhase::Finished{report}};
    const std::optional<std::string> detail;
    const std::optional<Freeing> freeing;
    const ReviewPresentation shown({.items = none,
                                    .rules = rules,
                                    .facts = facts,
                                    .phase = phase,
                                    .detailGroupID = detail,
                                    .freeing = freeing,
                                    .lastRun = run,
                                    .running = running});
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Review
        Item {
            id: root
            width: 440; height: 720
            property var rows: []
            ReviewResultPanel { anchors.fill: parent; rows: root.rows }
        })",
                                    {{"rows", shown.resultMaps}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    std::vector<std::string> engines, texts;
    for (QQuickItem* text : test::itemsNamed(loaded.object.get(), "resultEngine"))
        if (text->isVisible())
            engines.push_back(text->property("text").toString().toStdString());
    std::ranges::sort(engines);
    EXPECT_EQ(engines, (std::vector<std::string>{"Docker Desktop", "Docker Engine"}));
    EXPECT_EQ(test::itemsNamed(loaded.object.get(), "resultEngine").size(), 5u);
    for (QQuickItem* text : test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
             return item->inherits("QQuickText") && item->isVisible();
         }))
        texts.push_back(text->property("text").toString().toStdString());
    for (const char* app : {"GIMP", "Krita"})
        EXPECT_EQ(std::ranges::count(texts, std::string(app)), 0) << app;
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

// The segments the meter draws: the bar's children that are not its repeater.
std::vector<double> segmentWidths(QObject* root) {
    std::vector<double> widths;
    auto* bar = find(root, "meterBar");
    if (!bar)
        return widths;
    for (QQuickItem* child : bar->childItems())
        if (!child->inherits("QQuickRepeater"))
            widths.push_back(child->width());
    return widths;
}

QString groupIDWhere(const char* safety) {
    for (const QVariant& group : ReviewStore::shared().groups())
        if (group.toMap().value("safety").toString() == QLatin1String(safety))
            return group.toMap().value("id").toString();
    return {};
}

TEST(ReviewTrayView, TheMeterFollowsTheListNarrowAndWide) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto loaded = loadTray(wide);
        ASSERT_TRUE(loaded.object);
        loaded.settle();
        ReviewStore& store = ReviewStore::shared();
        auto* bar = find(loaded.object.get(), "meterBar");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->height(), 12);
        const auto check = [&](std::size_t groups) {
            loaded.settle();
            const auto widths = segmentWidths(loaded.object.get());
            ASSERT_EQ(widths.size(), groups);
            const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
            // Every segment drawn, and together with the gaps they fill the bar.
            EXPECT_NEAR(sum + 2.0 * double(groups - 1), bar->width(), 0.5);
            for (double w : widths)
                EXPECT_GE(w, 4);
        };
        check(std::size_t(store.groupCount()));
        ASSERT_EQ(store.groupCount(), 2);
        store.removeGroup(groupIDWhere("oneWay"));
        check(1);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// The legend with the longest figures its classes can show: with room each entry is whole, the
// first at the left and the last at the right; short of room the widest entries' words elide. At
// any width the entries stay at least 8 pt apart and inside the meter, so no text is drawn over
// another.
TEST(ReviewTrayView, TheLegendsEntriesNeverTouch) {
    test::testApplication();
    test::longestFiguresStore();
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Review
Item {
    width: 400; height: 80
    ReviewMeter { objectName: "meter"; width: parent.width; store: ReviewStore }
})");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QQuickItem* meter = find(loaded.object.get(), "meter");
    ASSERT_TRUE(meter);
    loaded.settle();
    const QVariantMap totals = meter->property("totals").toMap();
    for (const char* safety : {"safe", "oneWay", "checkFirst"})
        EXPECT_EQ(totals.value(safety).toDouble(), 888'880'000'000.0) << safety;
    // 380 pt is the meter's width in the tray, narrow or wide.
    for (const double width : {440.0, 380.0, 300.0, 180.0}) {
        SCOPED_TRACE(width);
        loaded.object->setProperty("width", width);
        loaded.settle();
        std::vector<QQuickItem*> entries;
        for (QQuickItem* entry : test::itemsNamed(loaded.object.get(), "legendEntry"))
            if (entry->isVisible())
                entries.push_back(entry);
        ASSERT_EQ(entries.size(), 3u);
        const auto left = [&](const QQuickItem* entry) { return entry->mapToItem(meter, QPointF(0, 0)).x(); };
        std::ranges::sort(entries, {}, left);
        EXPECT_GE(left(entries.front()), 0);
        EXPECT_LE(left(entries.back()) + entries.back()->width(), width + 0.5);
        for (std::size_t i = 1; i < entries.size(); ++i)
            EXPECT_GE(left(entries[i]), left(entries[i - 1]) + entries[i - 1]->width() + 8 - 0.5) << i;
        // Only the widest give way: an entry within an equal share of the room stays whole.
        for (const QQuickItem* entry : entries) {
            if (entry->implicitWidth() <= (width - 16) / 3) {
                EXPECT_GE(entry->width(), entry->implicitWidth() - 0.5);
            }
        }
        if (width >= 440) {
            for (const QQuickItem* entry : entries)
                EXPECT_GE(entry->width(), entry->implicitWidth() - 0.5);
            EXPECT_NEAR(left(entries.front()), 0, 0.5);
            EXPECT_NEAR(left(entries.back()) + entries.back()->width(), width, 0.5);
        }
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST(ReviewTrayView, KeptFromShowsTheDate) {
    auto loaded = loadTray(false);
    ASSERT_TRUE(loaded.object);
    ReviewStore& store = ReviewStore::shared();
    store.setKeptSince(819'000'000.0);
    loaded.settle();
    auto* kept = find(loaded.object.get(), "keptSince");
    ASSERT_TRUE(kept);
    const QString text = kept->property("text").toString();
    EXPECT_TRUE(text.startsWith("Kept from ")) << text.toStdString();
    EXPECT_FALSE(text.contains("object")) << text.toStdString();
    EXPECT_EQ(text, store.keptSinceText());
    store.setKeptSince(std::nullopt);
}

TEST(ReviewTrayView, DetailRowsAreNamedByTheirItemsAndTheCountAgrees) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto loaded = loadTray(wide);
        ASSERT_TRUE(loaded.object);
        // Shown, as the list lays out its rows as the window polishes it.
        QQuickWindow* window = shownWindow(loaded);
        ASSERT_TRUE(window);
        ReviewStore& store = ReviewStore::shared();
        store.setDetailGroupIDText(groupIDWhere("safe"));
        loaded.settle();
        QStringList names;
        for (QQuickItem* row : test::itemsNamed(loaded.object.get(), "detailItem"))
            if (row->isVisible())
                names << row->property("name").toString();
        names.sort();
        EXPECT_EQ(names, (QStringList{"a", "b", "c"}));
        // The narrow detail stands between the tray's header and footer, which stay.
        EXPECT_TRUE(find(loaded.object.get(), "reviewMeter")->isVisible());
        EXPECT_TRUE(find(loaded.object.get(), "moveToTrash")->isVisible() ||
                    find(loaded.object.get(), "holdToClean")->isVisible());

        store.setDetailGroupIDText(groupIDWhere("oneWay"));
        loaded.settle();
        QStringList counts;
        for (QQuickItem* count : test::itemsNamed(loaded.object.get(), "itemCount"))
            if (count->isVisible())
                counts << count->property("text").toString();
        EXPECT_EQ(counts, QStringList{"1 ITEM"});
        store.setDetailGroupIDText("");
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// The detail is made hidden with stand-in values and keeps its parts from group to group: what it
// shows for a group is that group's, whatever it showed before.
TEST(ReviewTrayView, TheDetailShowsItsGroupWhateverItShowedBefore) {
    auto loaded = loadTray(true);
    ASSERT_TRUE(loaded.object);
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    ReviewStore& store = ReviewStore::shared();
    const auto shown = [&](const char* name) { return shownNamed(window, QString::fromLatin1(name)); };
    // One class after the other, and the first again.
    for (const char* safety : {"oneWay", "safe", "oneWay"}) {
        SCOPED_TRACE(safety);
        const QString id = groupIDWhere(safety);
        ASSERT_FALSE(id.isEmpty());
        store.setDetailGroupIDText(id);
        loaded.settle();
        const QVariantMap group = store.group(id);
        const QVariantMap info = store.detailInfo(id);
        const auto titles = shown("detailTitle");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles.front()->property("text").toString(), group.value("title").toString());
        EXPECT_EQ(shown("evidence").size(), std::size_t(info.value("evidence").toStringList().size()));
        std::size_t tiles = 0;
        for (QQuickItem* item : test::itemsWhere(
                 window, [](QQuickItem* i) { return i->objectName().startsWith("fact_") && i->isVisible(); }))
            tiles += item->objectName() != "fact_" ? 1 : 0;
        const std::size_t expected = (info.value("comesBack").isValid() ? 1 : 0) +
                                     (info.value("safety").toString() == "oneWay" ? 1 : 0) + 2;
        EXPECT_EQ(tiles, expected);
        // The rows are the group's items, none of the stand-in rows it was laid out with.
        QStringList rowNames;
        for (QQuickItem* row : shown("detailItem"))
            rowNames.push_back(row->property("name").toString());
        QStringList itemNames;
        for (const QVariant& item : store.groupItems(id))
            itemNames.push_back(item.toMap().value("name").toString());
        rowNames.sort();
        itemNames.sort();
        EXPECT_EQ(rowNames, itemNames);
        EXPECT_EQ(
            shown(QString("detailRing_" + group.value("safety").toString()).toLatin1().constData()).size(),
            1u);
    }
    store.setDetailGroupIDText("");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A long group lists its first rows and offers the rest; the whole list stays until the detail
// closes, and the group opened again starts short.
TEST(ReviewTrayView, ALongGroupShowsMoreUntilTheDetailCloses) {
    auto loaded = loadTray(true);
    ASSERT_TRUE(loaded.object);
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    ReviewStore& store = ReviewStore::shared();
    const QString id = groupIDWhere("safe");
    ASSERT_FALSE(id.isEmpty());
    // The cache group's own rule, for 42 more files: 45 in all.
    const ReviewItem first = *store.itemsOfGroup(id).front();
    std::vector<ReviewItem> more;
    for (int n = 0; n < 42; ++n) {
        ReviewItem item = first;
        item.id = Uuid::random();
        item.url = FileURL::fromPath("/home/u/.cache/more-" + std::to_string(n));
        item.fileIdentity.inode = 5000 + std::uint64_t(n);
        more.push_back(item);
    }
    store.add(more, {});
    ASSERT_EQ(store.itemsOfGroup(id).size(), 45u);
    const auto shownList = [&]() -> QQuickItem* {
        for (QQuickItem* list : test::itemsNamed(window, "detailList"))
            if (list->isVisible())
                return list;
        return nullptr;
    };
    const auto rows = [&] { return shownList()->property("count").toInt(); };
    store.setDetailGroupIDText(id);
    loaded.settle();
    ASSERT_TRUE(shownList());
    EXPECT_EQ(rows(), 40);
    QObject* footer = shownList()->property("footerItem").value<QObject*>();
    ASSERT_TRUE(footer);
    QQuickItem* more5 = nullptr;
    for (QQuickItem* child : qobject_cast<QQuickItem*>(footer)->childItems())
        if (child->property("text").toString() == "Show 5 more")
            more5 = child;
    ASSERT_TRUE(more5);
    EXPECT_TRUE(more5->isVisible());
    QMetaObject::invokeMethod(more5, "clicked");
    loaded.settle();
    EXPECT_EQ(rows(), 45);
    EXPECT_FALSE(more5->isVisible());

    store.closeDetail();
    loaded.settle();
    store.setDetailGroupIDText(id);
    loaded.settle();
    EXPECT_EQ(rows(), 40);
    EXPECT_TRUE(more5->isVisible());
    store.setDetailGroupIDText("");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The shown detail is read from its title: the title takes the focus whenever a group opens.
// Only the item list scrolls; in a low narrow tray the list keeps room and what stands above it
// scrolls on its own.
TEST(ReviewTrayView, TheDetailOpensAtItsTitleAndScrollsOnlyItsList) {
    struct Case {
        const char* name;
        bool wide;
        int height;
    };
    const Case cases[] = {{.name = "wide", .wide = true, .height = 700},
                          {.name = "narrow", .wide = false, .height = 700},
                          {.name = "narrow at the window's least height", .wide = false, .height = 682},
                          {.name = "narrow and lower still", .wide = false, .height = 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = loadTray(c.wide);
        ASSERT_TRUE(loaded.object);
        QQuickWindow* window = shownWindow(loaded, c.height);
        ASSERT_TRUE(window);
        ReviewStore& store = ReviewStore::shared();
        const auto shownDetail = [&]() -> QQuickItem* {
            for (QQuickItem* item : test::itemsWhere(
                     window, [](QQuickItem* i) { return i->property("titleFocused").isValid(); }))
                if (item->isVisible())
                    return item;
            return nullptr;
        };
        for (const char* safety : {"safe", "oneWay"}) {
            store.setDetailGroupIDText(groupIDWhere(safety));
            loaded.settle();
            QQuickItem* detail = shownDetail();
            ASSERT_TRUE(detail) << safety;
            EXPECT_TRUE(detail->property("titleFocused").toBool()) << safety;
        }
        store.setDetailGroupIDText(groupIDWhere("safe"));
        loaded.settle();
        QQuickItem* detail = shownDetail();
        ASSERT_TRUE(detail);
        QQuickItem* summary = find(detail, "detailSummary");
        QQuickItem* list = find(detail, "detailList");
        ASSERT_TRUE(summary && list);
        const double listContent = list->property("contentHeight").toDouble();
        // The list keeps room for a few rows; where even that is more than there is, it shares.
        const double room = list->height() + summary->height();
        EXPECT_GE(list->height() + 0.5, std::min({listContent, 160.0, room / 2}));
        EXPECT_LE(summary->y() + summary->height(), list->y());
        // The rows live in the list, not in the part above it.
        for (QQuickItem* row : test::itemsNamed(detail, "detailItem"))
            EXPECT_TRUE(list->isAncestorOf(row));
        const bool summaryFits = summary->property("contentHeight").toDouble() <= summary->height() + 0.5;
        EXPECT_EQ(summary->property("interactive").toBool(), !summaryFits);
        if (c.height < 700) {
            EXPECT_FALSE(summaryFits);
        }
        store.setDetailGroupIDText("");
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// A tray control that turns off while it holds the focus (a run starts, the selection empties)
// says nothing on the log and leaves the tab chain once the focus has gone.
TEST(ReviewTrayView, AControlTurnedOffWhileFocusedWarnsNothing) {
    test::testApplication();
    // Qt Quick's own warnings go to the message handler, not to the QML engine.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg && message.contains(QLatin1String("activeFocusOnTab")))
                logged << message;
        });
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Review
        Window {
            width: 400; height: 200
            visible: true
            Column {
                ReviewTextButton { objectName: "button"; text: "Clean" }
                ReviewCheckBox { objectName: "box" }
                HoldToCleanButton { objectName: "hold"; width: 200; oneWayCount: 1; totalCount: 1 }
                Item { objectName: "elsewhere"; width: 10; height: 10 }
            }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const char* name : {"button", "box", "hold"}) {
        SCOPED_TRACE(name);
        auto* control = find(window, name);
        ASSERT_TRUE(control);
        control->forceActiveFocus();
        ASSERT_TRUE(control->hasActiveFocus());
        if (std::string_view(name) == "hold")
            qvariant_cast<QObject*>(control->property("hold"))->setProperty("isEnabled", false);
        else
            control->setEnabled(false);
        loaded.settle();
        // The focus goes on (a disabled item gives it up by itself, the hold control's owner
        // moves it): only then does the control leave the tab chain.
        if (control->hasActiveFocus())
            find(window, "elsewhere")->forceActiveFocus();
        EXPECT_FALSE(control->activeFocusOnTab());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST(ReviewTrayView, ReturnOnTheHoldControlDoesNotReachAGateBehindTheTray) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Review
        Window {
            id: root
            width: 600; height: 300
            visible: true
            property int scans: 0
            KeyDispatcher { window: root }
            // A section's gate behind the tray: Return starts a scan.
            KeyClaim { layer: KeyClaim.SectionGate; keys: KeyClaim.Return; onReturnPressed: root.scans++ }
            HoldToCleanButton { objectName: "hold"; width: 300; oneWayCount: 1; totalCount: 1 }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* hold = find(window, "hold");
    ASSERT_TRUE(hold);
    auto* model = qvariant_cast<QObject*>(hold->property("hold"));
    ASSERT_TRUE(model);

    // Without focus on the control the gate keeps its Return.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(window->property("scans").toInt(), 1);

    hold->forceActiveFocus();
    window->requestActivate();
    QTest::keyPress(window, Qt::Key_Return);
    EXPECT_TRUE(model->property("holding").toBool());
    EXPECT_EQ(window->property("scans").toInt(), 1);
    QTest::keyRelease(window, Qt::Key_Return);
    EXPECT_FALSE(model->property("holding").toBool());
    EXPECT_EQ(window->property("scans").toInt(), 1);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A row's box only ticks: the detail stays shut, so the tray keeps its width and the list stays
// where the next click expects it. A click on the row itself opens the detail.
TEST(ReviewTrayView, ARowsBoxTicksWithoutOpeningTheDetail) {
    auto loaded = loadTray(true);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    window->show();
    ReviewStore& store = ReviewStore::shared();
    loaded.settle();
    const auto boxes = test::itemsWhere(window->contentItem(), [](QQuickItem* item) {
        return item->objectName() == QLatin1String("trayRowCheck") && item->isVisible();
    });
    ASSERT_FALSE(boxes.empty());
    QQuickItem* box = boxes.front();
    auto* glass = find(window, "trayGlass");
    ASSERT_TRUE(glass);
    const double width = glass->width();
    const int selected = store.selectedCount();
    clickAt(window, box, {box->width() / 2, box->height() / 2});
    loaded.settle();
    EXPECT_NE(store.selectedCount(), selected);
    EXPECT_EQ(store.detailGroupIDText(), "");
    EXPECT_EQ(glass->width(), width);
    clickAt(window, box, {box->width() / 2, box->height() / 2});
    loaded.settle();
    EXPECT_EQ(store.selectedCount(), selected);

    // Beside the box, on the row's title: the detail opens.
    clickAt(window, box, {box->width() + 80, box->height() / 2});
    loaded.settle();
    EXPECT_NE(store.detailGroupIDText(), "");
    EXPECT_EQ(store.selectedCount(), selected);
    store.closeDetail();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// "Review again" reviews its row again and opens nothing: the row's own tap, which opens the
// detail, answers only beside it. Dimmed during a run, the button's press does nothing at all.
TEST(ReviewTrayView, ReviewAgainNeverOpensItsRowsDetail) {
    test::testApplication();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "during a run");
        auto loaded = test::loadQmlText(QByteArray(R"(
            import QtQuick
            import Kelvarin.Review
            Window {
                width: 420; height: 120
                property int opens: 0
                property int again: 0
                ReviewTrayRow {
                    objectName: "row"
                    width: parent.width
                    isEnabled: )") + (enabled ? "true" : "false") +
                                        R"(
                    group: ({title: "Caches", note: "changed", noteText: "Changed since it was added",
                             canReviewAgain: true, itemCount: 1, selectedCount: 0, safety: "safe"})
                    onOpen: parent.Window.window.opens++
                    onReviewAgain: parent.Window.window.again++
                }
            })");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        QQuickWindow* window = shownWindow(loaded);
        ASSERT_TRUE(window);
        loaded.settle();
        QQuickItem* button = find(window, "reviewAgainButton");
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible());
        clickAt(window, button, {button->width() / 2, button->height() / 2});
        loaded.settle();
        EXPECT_EQ(window->property("again").toInt(), enabled ? 1 : 0);
        EXPECT_EQ(window->property("opens").toInt(), 0);
        // Beside the button, on the row's title: the detail opens.
        QQuickItem* row = find(window, "row");
        ASSERT_TRUE(row);
        clickAt(window, row, {120, row->height() / 2});
        loaded.settle();
        EXPECT_EQ(window->property("again").toInt(), enabled ? 1 : 0);
        EXPECT_EQ(window->property("opens").toInt(), 1);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// Two files picked in Explorer whose names read alike as text, one not UTF-8 and one holding
// U+FFFD: each row's box ticks its own file, and the row opens its own group's detail.
TEST(ReviewTrayView, EachRowTicksAndOpensItsOwnFileWhenNamesReadAlike) {
    auto loaded = loadTray(true);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QQuickWindow* window = shownWindow(loaded);
    ASSERT_TRUE(window);
    ReviewStore& store = ReviewStore::shared();
    const CleanupRule& picked = *ItemLabel::builtInRules().at("explorer.user-picked");
    std::vector<ReviewItem> items;
    for (const std::string& name : test::namesReadingAlike) {
        ReviewItem item = test::itemAt("/home/u/TrashMe/" + name, 700 + items.size());
        item.ruleID = picked.id;
        item.source = ModuleID::explorer;
        items.push_back(ReviewItem::make(item, true));
    }
    store.add(items, {picked});
    store.setTrayOpen(true);
    loaded.settle();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].path());
        QQuickItem* row = nullptr;
        for (QQuickItem* shown : shownNamed(window, "trayRow"))
            if (shown->property("group").toMap().value("itemIDs").toStringList() ==
                QStringList{QString::fromStdString(items[i].id.text())})
                row = shown;
        ASSERT_TRUE(row);
        const auto boxes = test::itemsWhere(row, [](QQuickItem* item) {
            return item->objectName() == QLatin1String("trayRowCheck") && item->isVisible();
        });
        ASSERT_EQ(boxes.size(), 1u);
        QQuickItem* box = boxes.front();
        clickAt(window, box, {box->width() / 2, box->height() / 2});
        loaded.settle();
        EXPECT_EQ(test::ticked(store, items), (std::vector<bool>{i != 0, i != 1}));
        clickAt(window, box, {box->width() / 2, box->height() / 2});
        loaded.settle();
        EXPECT_EQ(test::ticked(store, items), (std::vector<bool>{true, true}));

        clickAt(window, box, {box->width() + 80, box->height() / 2});
        loaded.settle();
        EXPECT_EQ(store.detailGroupID(), std::optional(items[i].path()));
        store.closeDetail();
        loaded.settle();
    }
    store.setTrayOpen(false);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Whatever lies under the tray never sees the pointer over it: no click, no hover, no wheel.
TEST(ReviewTrayView, TheTrayTakesEveryPointerEventOverItsArea) {
    test::testApplication();
    test::fixtureReviewStore();
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Review
        Window {
            id: root
            width: 900; height: 700
            property int clicks: 0
            property int wheels: 0
            property alias hovered: under.containsMouse
            MouseArea {
                id: under
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.clicks++
                onWheel: root.wheels++
            }
            ReviewTray { objectName: "tray"; store: ReviewStore; anchors.fill: parent; isWide: true }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    window->show();
    loaded.settle();
    auto* glass = find(window, "trayGlass");
    ASSERT_TRUE(glass);
    // Empty spots of the glass: its top corner, beside the title, and its bottom edge.
    const QPointF spots[] = {{6, 6}, {glass->width() / 2, 12}, {glass->width() / 2, glass->height() - 4}};
    for (const QPointF spot : spots) {
        SCOPED_TRACE(spot.x());
        const QPoint at = glass->mapToScene(spot).toPoint();
        QTest::mouseMove(window, at);
        clickAt(window, glass, spot);
        QWheelEvent wheel(at, window->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(window, &wheel);
        loaded.settle();
        EXPECT_EQ(window->property("clicks").toInt(), 0);
        EXPECT_EQ(window->property("wheels").toInt(), 0);
        EXPECT_FALSE(window->property("hovered").toBool());
    }
    // Beside the tray the section still takes the pointer.
    const QPoint outside = glass->mapToScene(QPointF(-40, 100)).toPoint();
    QTest::mouseMove(window, outside);
    QTest::mouseClick(window, Qt::LeftButton, {}, outside);
    loaded.settle();
    EXPECT_EQ(window->property("clicks").toInt(), 1);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A press on a row reaches the row alone: a TapHandler that only watches a press must not leave it
// to a page beneath that taps with a handler or clicks with a MouseArea.
TEST(ReviewTrayView, APressOnARowNeverReachesThePageBeneath) {
    test::testApplication();
    ReviewStore& store = test::fixtureReviewStore();
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Review
        Window {
            id: root
            width: 1280; height: 800
            property int taps: 0
            property int clicks: 0
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onClicked: root.clicks++
            }
            Item {
                anchors.fill: parent
                TapHandler { onTapped: root.taps++ }
                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: root.taps++ }
            }
            ReviewTraySlot {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 14 }
                store: ReviewStore
                isWide: true
            }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    store.setTrayOpen(true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Until the tray has slid in: a row's title lies inside the window.
    test::runUntil([&] {
        loaded.settle();
        const auto shown = shownNamed(window, "trayRowCheck");
        return !shown.empty() && shown[0]->mapToScene({shown[0]->width() + 80, 0}).x() < window->width();
    });
    const auto boxes = shownNamed(window, "trayRowCheck");
    ASSERT_GE(boxes.size(), 2U);
    // On a row's title (it opens the detail), on its box, and on another row with the detail open.
    const std::pair<QQuickItem*, double> spots[] = {{boxes[0], boxes[0]->width() + 80},
                                                    {boxes[0], boxes[0]->width() / 2},
                                                    {boxes[1], boxes[1]->width() + 80}};
    for (const auto& [box, x] : spots) {
        SCOPED_TRACE(x);
        clickAt(window, box, {x, box->height() / 2});
        loaded.settle();
        EXPECT_EQ(window->property("taps").toInt(), 0);
        EXPECT_EQ(window->property("clicks").toInt(), 0);
    }
    EXPECT_NE(store.detailGroupIDText(), "");
    store.closeDetail();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The window's slot makes the tray hidden between frames, so opening it only shows it; opened
// before the tray is made, the slot makes it at once. Closed, it hides again and stays made.
TEST(ReviewTrayView, TheSlotMakesTheTrayAheadAndAtOnceWhenOpenedFirst) {
    for (const bool openedFirst : {false, true}) {
        SCOPED_TRACE(openedFirst ? "opened before it is made" : "made ahead");
        test::testApplication();
        ReviewStore& store = test::fixtureReviewStore();
        store.setTrayOpen(false);
        // As under the application's engine, the window lends the engine its incubation controller.
        qApp->setProperty("__qml_using_qqmlapplicationengine", true);
        auto loaded = test::loadQmlText(R"(
            import QtQuick
            import Kelvarin.Review
            Window {
                width: 1280; height: 800
                ReviewTraySlot {
                    anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                    store: ReviewStore
                    isWide: true
                }
            })");
        qApp->setProperty("__qml_using_qqmlapplicationengine", QVariant());
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
        ASSERT_TRUE(window);
        QQuickItem* slot = find(window, "reviewTraySlot");
        ASSERT_TRUE(slot);
        // A window's engine makes the tray a slice at a time.
        ASSERT_TRUE(loaded.engine->incubationController());
        EXPECT_EQ(slot->property("item").value<QObject*>(), nullptr);
        if (!openedFirst) {
            window->show();
            loaded.settle();
            ASSERT_NE(slot->property("item").value<QObject*>(), nullptr);
            EXPECT_FALSE(slot->isVisible());
        }
        store.setTrayOpen(true);
        ASSERT_NE(slot->property("item").value<QObject*>(), nullptr);
        window->show();
        loaded.settle();
        QQuickItem* glass = find(window, "trayGlass");
        ASSERT_TRUE(glass);
        EXPECT_TRUE(glass->isVisible());
        QObject* made = slot->property("item").value<QObject*>();
        store.setTrayOpen(false);
        test::runUntil([&] {
            loaded.settle();
            return !slot->isVisible();
        });
        EXPECT_FALSE(glass->isVisible());
        EXPECT_EQ(slot->property("item").value<QObject*>(), made);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

} // namespace
} // namespace kelvarin
