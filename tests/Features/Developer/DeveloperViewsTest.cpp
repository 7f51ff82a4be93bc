#include "Features/ToolCards/DeveloperPresenters.h"

#include "DeveloperModelFixture.h"
#include "Features/Developer/DeveloperSection.h"
#include "Features/HUD/Theme.h"
#include "tests/Features/ToolCards/DeveloperFixtures.h"
#include "tests/QtSupport/ManualAnimationDriver.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelvarin {
namespace {

// The tool card alone over a presenter, as the section places it.
test::LoadedQml loadCard(DeveloperCardPresenter& presenter) {
    return test::loadQmlText(R"(
import QtQuick
import Kelvarin.ToolCards
Item {
    width: 900; height: 600
    required property var presenter
    DeveloperToolCard { anchors.fill: parent; presenter: parent.presenter }
})",
                             {{"presenter", QVariant::fromValue(&presenter)}});
}

using namespace test;

DeveloperItem cacheItem(const char* ruleID, const char* path) {
    DeveloperItem item;
    item.rule = SharedRule(rule(ruleID, Risk::low));
    item.entries = {entry(path, 2'000'000)};
    item.entries[0].match = RuleMatch{item.rule, NodeID::none(), 2'000'000, {}, {}, {}};
    return item;
}

// Apart from the last click by more than a double click's interval, so each is a tap of its own.
void tap(const LoadedQml& loaded, QQuickItem* item) {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
}

// The card over a fixture tool: rows open and close by their summary and chevron, never by the
// Review button, and every row, the first included, has its divider.
TEST(DeveloperViews, CardRowsOpenByTheirSummaryAndChevron) {
    testApplication();
    // Rows open and close at once, so each count below reads the row as it ends.
    Theme::instance().setReduceMotion(true);
    const std::shared_ptr<void> motion(nullptr, [](void*) { Theme::instance().setReduceMotion(false); });
    int added = 0;
    DeveloperCardPresenter presenter(
        {.reviewState =
             [](const DeveloperItem&) { return DeveloperReviewState::of(DeveloperReviewState::Kind::add); },
         .addToReview = [&](const DeveloperItem&) { ++added; },
         .reveal = {},
         .now = [] { return at(kNow); }});
    presenter.setTool(
        DeveloperTool{"node",
                      {cacheItem("node.npm-cache", "/h/.npm"), cacheItem("node.yarn-cache", "/h/.yarn"),
                       cacheItem("node.pnpm-store", "/h/.pnpm")},
                      false});
    auto loaded = loadCard(presenter);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    const auto named = [&](const char* name) {
        return itemsNamed(loaded.object.get(), QString::fromLatin1(name));
    };
    ASSERT_EQ(named("itemSummary").size(), 3u);
    EXPECT_EQ(named("itemDivider").size(), 3u);
    EXPECT_TRUE(named("developerToolNote").empty()); // no note, no box

    tap(loaded, named("itemSummary")[0]);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    tap(loaded, named("itemChevron")[2]);
    EXPECT_EQ(named("developerItemDetail").size(), 2u);
    tap(loaded, named("itemChevron")[0]);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    tap(loaded, named("reviewButton")[1]);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);

    // The card is refilled, not made again: the same tool keeps its open row, another starts closed.
    QQuickItem* card = named("developerToolCard").front();
    presenter.setTool(
        DeveloperTool{"node",
                      {cacheItem("node.npm-cache", "/h/.npm"), cacheItem("node.yarn-cache", "/h/.yarn2"),
                       cacheItem("node.pnpm-store", "/h/.pnpm")},
                      false});
    loaded.settle();
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    presenter.setTool(DeveloperTool{"python", {cacheItem("node.pnpm-store", "/h/.pnpm")}, false});
    loaded.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed detail goes
    EXPECT_EQ(named("developerToolCard").front(), card);
    EXPECT_TRUE(named("developerItemDetail").empty());

    // An open row of objects shows the objects of the newest inventory.
    const auto images = [](int count) {
        std::vector<DeveloperObject> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(object(ToolObjectKind::dockerImage, "i" + std::to_string(i), 10));
        return DeveloperTool{"docker",
                             {anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage),
                                       objects, listedState(objects))},
                             false};
    };
    presenter.setTool(images(2));
    loaded.settle();
    tap(loaded, named("itemSummary")[0]);
    EXPECT_EQ(named("developerObjectLine").size(), 2u);
    presenter.setTool(images(3));
    loaded.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(named("developerObjectLine").size(), 3u);
}

// Two Docker engines' rows of one kind: each names its engine and opens alone, and Docker
// Desktop's disk-image note stands above Desktop's rows only.
TEST(DeveloperViews, EachDockerEnginesRowOpensAlone) {
    testApplication();
    Theme::instance().setReduceMotion(true);
    const std::shared_ptr<void> motion(nullptr, [](void*) { Theme::instance().setReduceMotion(false); });
    DeveloperCardPresenter presenter({.now = [] { return at(kNow); }});
    const CleanupRule cache = objectRule("docker.build-cache", ToolObjectKind::dockerBuildCache);
    DeveloperItem disk = cacheItem("docker.desktop-disk", "/h/.docker/desktop/vms/0");
    DeveloperItem desktop = anchored(cache, {});
    DeveloperItem engine = anchored(cache, {});
    engine.anchor->path = "/var/lib/docker";
    presenter.setTool(DeveloperTool{"docker", {disk, desktop, engine}, false});
    auto loaded = loadCard(presenter);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    const auto named = [&](const char* name) {
        return itemsNamed(loaded.object.get(), QString::fromLatin1(name));
    };
    ASSERT_EQ(named("itemChevron").size(), 3u);
    std::vector<QString> engines;
    for (QQuickItem* label : named("itemEngine"))
        engines.push_back(label->isVisible() ? label->property("text").toString() : QString());
    EXPECT_EQ(engines, (std::vector<QString>{"", "Docker Desktop", "Docker Engine"}));
    // One note, between the disk row and Desktop's first row of objects.
    EXPECT_TRUE(named("developerToolNote").empty()); // none under the header
    ASSERT_EQ(named("engineNote").size(), 1u);
    const QQuickItem* note = named("engineNote").front();
    const auto sceneY = [](const QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
    EXPECT_GT(sceneY(note), sceneY(named("itemSummary")[0]));
    EXPECT_LT(sceneY(note), sceneY(named("itemSummary")[1]));

    tap(loaded, named("itemChevron")[2]);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
    tap(loaded, named("itemChevron")[1]);
    EXPECT_EQ(named("developerItemDetail").size(), 2u);
    tap(loaded, named("itemChevron")[2]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(named("developerItemDetail").size(), 1u);
}

// A row's detail unfolds and folds with the chevron's turn; under reduced motion it opens and
// closes at once.
TEST(DeveloperViews, ARowsDetailUnfoldsUnlessMotionIsReduced) {
    testApplication();
    DeveloperCardPresenter presenter(
        {.reviewState =
             [](const DeveloperItem&) { return DeveloperReviewState::of(DeveloperReviewState::Kind::add); },
         .addToReview = {},
         .reveal = {},
         .now = [] { return at(kNow); }});
    presenter.setTool(DeveloperTool{"node", {cacheItem("node.npm-cache", "/h/.npm")}, false});
    auto loaded = loadCard(presenter);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    const auto named = [&](const char* name) {
        return itemsNamed(loaded.object.get(), QString::fromLatin1(name));
    };
    QQuickItem* box = named("itemDetailBox").front();
    QQuickItem* summary = named("itemSummary").front();
    const auto openHeight = [&] {
        const auto details = named("developerItemDetail");
        return details.empty() ? -1.0 : details.front()->implicitHeight() + 14;
    };
    // The fold's frames come when the test says, however slowly the machine runs the taps.
    ManualAnimationDriver frames;
    const auto settled = [&] {
        frames.advanceBy(400);
        loaded.settle();
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        Theme::instance().setReduceMotion(reduced);
        tap(loaded, summary);
        ASSERT_GT(openHeight(), 14);
        const double full = openHeight();
        if (reduced) {
            EXPECT_EQ(box->height(), full);
        } else {
            EXPECT_LT(box->height(), full);
            frames.advanceBy(100);
            loaded.settle();
            // Half-way through its unfolding.
            EXPECT_GT(box->height(), 0);
            EXPECT_LT(box->height(), full);
        }
        settled();
        EXPECT_EQ(box->height(), full);

        tap(loaded, summary);
        if (reduced) {
            EXPECT_EQ(box->height(), 0);
        } else {
            // Folding away, with what it showed.
            frames.advanceBy(100);
            loaded.settle();
            EXPECT_GT(box->height(), 0);
            EXPECT_LT(box->height(), full);
            EXPECT_EQ(named("developerItemDetail").size(), 1u);
        }
        settled();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(box->height(), 0);
        EXPECT_TRUE(named("developerItemDetail").empty());
    }
    Theme::instance().setReduceMotion(false);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The card of a project at the strip's far end, in a window narrower than the strip would leave
// room for: moved whole into the window with its arrow still on the dot, never shrunk, and dark
// like the section over a light desktop. A past dot is drawn at its full size.
TEST(DeveloperViews, AFarEndProjectsCardStaysWholeAndDarkInTheWindow) {
    TempTree tree;
    tree.folder("home");
    const auto now = std::chrono::system_clock::now();
    nodeProjects(tree, now, {{"api", 10}, {"archive-of-the-first-shop", 1'200}}, 4'000'000);
    ModelFixture f(treeSession(tree));
    *f.now = now;
    f.scanAndFollow();
    ASSERT_EQ(f.model->screenState(), DeveloperModel::Screen::tools);
    ASSERT_FALSE(Theme::instance().dark());

    auto loaded = loadQmlText(R"(
import QtQuick
import Kelvarin.Developer
Item {
    width: 1280; height: 800
    required property var model
    DeveloperScreen { anchors.fill: parent; model: parent.model }
})",
                              {{"model", QVariant::fromValue(f.model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QQuickWindow* window = loaded.window.get();
    auto* dots = qobject_cast<QQuickItem*>(findNamed(loaded.object.get(), "stripDots"));
    auto* openDot = qobject_cast<QQuickItem*>(findNamed(loaded.object.get(), "developerStripDot"));
    auto* section = loaded.object->findChild<DeveloperSection*>();
    ASSERT_TRUE(dots && openDot && section);
    int far = -1;
    for (int index = 0; index < section->dotCount(); ++index)
        if (section->dot(index)["name"].toString() == "archive-of-the-first-shop")
            far = index;
    ASSERT_GE(far, 0);
    QRectF bounds;
    QMetaObject::invokeMethod(dots, "dotBounds", Q_RETURN_ARG(QRectF, bounds), Q_ARG(int, far));
    const QRectF onScreen = dots->mapRectToScene(bounds);

    // The past dot fills its whole circle: a pixel whose far side lies a point inside its edge is
    // wholly the dot's colour.
    const QImage frame = window->grabWindow();
    const int inside = qFloor(onScreen.right() - 2);
    EXPECT_EQ(frame.pixelColor(inside, qFloor(onScreen.center().y())),
              dots->property("pastColor").value<QColor>());

    QTest::mouseClick(window, Qt::LeftButton, {}, onScreen.center().toPoint());
    loaded.settle();
    ASSERT_TRUE(openDot->property("showsCard").toBool());
    auto* popup = findNamed(window->contentItem(), "projectPopover");
    ASSERT_TRUE(popup);
    auto* card = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>());
    ASSERT_TRUE(card);
    EXPECT_GE(card->width(), 360);
    EXPECT_EQ(card->width(), card->implicitWidth());
    const QRectF placed = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    EXPECT_GE(placed.left(), 0);
    EXPECT_LE(placed.right(), window->width());
    EXPECT_GE(placed.top(), 0);
    EXPECT_LE(placed.bottom(), window->height());
    // The arrow stays on the dot.
    auto* arrow = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "popoverArrow"));
    ASSERT_TRUE(arrow);
    EXPECT_NEAR(arrow->mapToScene({arrow->width() / 2, arrow->height() / 2}).x(), onScreen.center().x(), 1.5);
    // Dark over a light desktop, as the section is.
    auto* name = qobject_cast<QQuickItem*>(findNamed(card, "projectName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("color").value<QColor>(), Theme::instance().darkPalette()->neutral()->step12());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The arrival outline shows at once; `arrived` follows 1.2 s later on the interface clock, or at
// once when the list goes away first.
TEST(DeveloperViews, ArrivalEndsAfterItsHoldOrWithTheList) {
    testApplication();
    ManualInterfaceClock clock;
    DeveloperToolListPresenter presenter;
    presenter.setInputs({DeveloperTool{"node", {cacheItem("node.npm-cache", "/h/.npm")}, false}}, {"xcode"},
                        "node");
    const QByteArray host = R"(
import QtQuick
import Kelvarin.ToolCards
Item {
    width: 320; height: 500
    required property var presenter
    property int arrivedCount: 0
    property bool shown: true
    Loader {
        anchors.fill: parent
        active: parent.shown
        sourceComponent: DeveloperToolList {
            presenter: parent.parent.presenter
            arrival: "node"
            onArrived: parent.parent.arrivedCount += 1
        }
    }
})";
    auto loaded = loadQmlText(host, {{"presenter", QVariant::fromValue(&presenter)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* outline = qobject_cast<QQuickItem*>(findNamed(loaded.object.get(), "arrivalOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(itemsNamed(loaded.object.get(), "developerAbsentTool").size(), 1u);
    // The absent lines span the list, so their names and states have room.
    EXPECT_EQ(itemsNamed(loaded.object.get(), "developerAbsentTool").front()->width(), 320);
    clock.advance(1.1);
    EXPECT_EQ(loaded.object->property("arrivedCount").toInt(), 0);
    clock.advance(0.2);
    EXPECT_EQ(loaded.object->property("arrivedCount").toInt(), 1);

    auto again = loadQmlText(host, {{"presenter", QVariant::fromValue(&presenter)}});
    again.settle();
    clock.advance(0.5);
    again.object->setProperty("shown", false);
    again.settle();
    EXPECT_EQ(again.object->property("arrivedCount").toInt(), 1);
    clock.advance(2);
    EXPECT_EQ(again.object->property("arrivedCount").toInt(), 1);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// The panel's Review button follows the Review list, not only the strip and the threshold: once the
// inactive projects' folders are in Review it says so, and it offers them again when they leave.
TEST(DeveloperViews, ThePanelsReviewButtonFollowsTheReviewList) {
    ModelFixture f(ruledSession());
    f.scanAndFollow();
    DeveloperSection section(
        DeveloperSection::Dependencies{.now = [] { return at(kNow); }, .home = "/home/ann"});
    section.setModel(f.model.get());
    const Date scanned = f.scans->lastScan().value_or(at(kNow));
    CleanupRule modules = rule("node.project-modules");
    modules.project = ProjectRequirement{};
    f.model->setReport(
        reportOf({DeveloperTool{"node",
                                {itemOf(modules,
                                        {projectMatchEntry("/home/ann/web/node_modules", "/home/ann/web",
                                                           scanned - std::chrono::days(200))},
                                        ProjectUsage::inactive)}}}));
    ASSERT_EQ(section.dotCount(), 1);

    auto loaded = loadQmlText(R"(
import QtQuick
import Kelvarin.Developer
Item {
    width: 900; height: 400
    required property var section
    DeveloperProjectsPanel { width: parent.width; section: parent.section }
})",
                              {{"section", QVariant::fromValue(&section)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* control = findNamed(loaded.object.get(), "inactiveReview");
    ASSERT_TRUE(control);
    const auto look = [&] { return control->property("look").toString(); };
    EXPECT_EQ(look(), "add");

    ReviewItem held;
    held.id = Uuid::random();
    held.url = FileURL::fromPath("/home/ann/web/node_modules");
    held.fileIdentity.volumeUUID = "fixture-volume";
    held.fileIdentity.inode = 7;
    held.ruleID = modules.id;
    held.risk = modules.risk;
    held.confidence = Confidence::high;
    held.action = modules.action;
    f.review.add({ReviewItem::make(held, true)}, {modules});
    loaded.settle();
    EXPECT_EQ(look(), "inReview");
    f.review.remove({held.id});
    loaded.settle();
    EXPECT_EQ(look(), "add");
}

// The whole section over a report with three node projects: the report layout with the projects
// panel; a drag on the handle previews on every move and stores once; the arrow keys store at
// once; a dot's card opens on a click, closes with Escape, and its "Always" closes it and keeps
// the project active for ever.
TEST(DeveloperViews, TheSectionsStripDragsKeysAndProjectCard) {
    // A home with three node projects last changed 200, 10 and 400 days ago, scanned for real:
    // a policy change builds the report again from the scan.
    TempTree tree;
    tree.folder("home");
    const auto now = std::chrono::system_clock::now();
    nodeProjects(tree, now, {{"web", 200}, {"api", 10}, {"old", 400}}, 4'000'000);
    ModelFixture f(treeSession(tree));
    followPolicy(f);
    *f.now = now;
    f.scanAndFollow();
    ASSERT_EQ(f.model->screenState(), DeveloperModel::Screen::tools);

    auto loaded = loadQmlText(R"(
import QtQuick
import Kelvarin.Developer
Item {
    width: 1280; height: 800
    required property var model
    property alias screen: screen
    DeveloperScreen { id: screen; anchors.fill: parent; model: parent.model }
    Loader { sourceComponent: screen.toolbarControls }
})",
                              {{"model", QVariant::fromValue(f.model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(f.model->isRunning());
    const auto named = [&](const char* name) {
        return qobject_cast<QQuickItem*>(findNamed(loaded.object.get(), QString::fromLatin1(name)));
    };
    ASSERT_TRUE(named("developerProjectsPanel"));
    EXPECT_TRUE(named("developerFilterIsland"));
    QQuickItem* panel = named("developerProjectsPanel");
    QQuickItem* handle = named("thresholdHandle");
    QQuickItem* area = named("stripArea");
    ASSERT_TRUE(handle && area);
    QQuickItem* dots = named("stripDots");
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->property("count").toInt(), 3);

    QSignalSpy stored(f.settings.get(), &SettingsStore::developerPolicyChanged);
    QQuickWindow* window = loaded.window.get();
    const QPoint start = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    const QPoint leftEnd = area->mapToScene({14, 11}).toPoint();
    QTest::mouseMove(window, leftEnd);
    loaded.settle();
    EXPECT_EQ(panel->property("dragged").toInt(), 30);
    const QPoint rightEnd = area->mapToScene({area->width() - 2, 11}).toPoint();
    QTest::mouseMove(window, rightEnd);
    loaded.settle();
    EXPECT_EQ(panel->property("dragged").toInt(), 365);
    EXPECT_EQ(stored.count(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, rightEnd);
    loaded.settle();
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(f.settings->developerPolicy().days, 365);
    EXPECT_EQ(panel->property("dragged").toInt(), -1);
    runUntil([&] { return !f.model->isBusy(); });
    loaded.settle();
    ASSERT_EQ(named("thresholdHandle"), handle); // the new report keeps the tool's card

    ASSERT_TRUE(handle->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Left);
    loaded.settle();
    EXPECT_EQ(f.settings->developerPolicy().days, 180);
    QTest::keyClick(window, Qt::Key_Right);
    loaded.settle();
    EXPECT_EQ(f.settings->developerPolicy().days, 365);
    runUntil([&] { return !f.model->isBusy(); });
    loaded.settle();

    // At 365 days only the project of 400 days is drawn past the threshold. The dots take the
    // pointer only over a dot, so the line and the area around them keep the rest.
    const auto boundsOf = [&](int index) {
        QRectF bounds;
        QMetaObject::invokeMethod(dots, "dotBounds", Q_RETURN_ARG(QRectF, bounds), Q_ARG(int, index));
        return bounds;
    };
    const auto centreOf = [&](int index) { return dots->mapToScene(boundsOf(index).center()).toPoint(); };
    for (int index = 0; index < 3; ++index) {
        QPointF centre = boundsOf(index).center();
        EXPECT_TRUE(dots->contains(centre));
        EXPECT_FALSE(dots->contains(centre + QPointF(boundsOf(index).width() / 2 + 1, 0)));
        QTest::mouseMove(window, centreOf(index));
        EXPECT_EQ(dots->property("hoveredIndex").toInt(), index);
    }
    auto* section =
        loaded.object->property("screen").value<QObject*>()->property("section").value<DeveloperSection*>();
    ASSERT_TRUE(section);
    const QImage frame = window->grabWindow();
    for (int index = 0; index < 3; ++index) {
        const QString name = section->dot(index)["name"].toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(frame.pixelColor(centreOf(index)),
                  dots->property(name == "old" ? "pastColor" : "activeColor").value<QColor>());
    }
    // A previewed threshold draws again only the dots it moves across; each dot shows its side of
    // the preview, and of the stored threshold once the preview ends.
    struct Preview {
        int dragged;
        std::set<QString> past;
    };
    for (const Preview& preview : {Preview{180, {"web", "old"}}, Preview{-1, {"old"}}}) {
        SCOPED_TRACE(preview.dragged);
        panel->setProperty("dragged", preview.dragged);
        loaded.settle();
        const QImage previewed = window->grabWindow();
        for (int index = 0; index < 3; ++index) {
            const QString name = section->dot(index)["name"].toString();
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(
                previewed.pixelColor(centreOf(index)),
                dots->property(preview.past.contains(name) ? "pastColor" : "activeColor").value<QColor>());
        }
    }
    QTest::mouseMove(window, area->mapToScene({area->width() / 2, 2}).toPoint());
    EXPECT_EQ(dots->property("hoveredIndex").toInt(), -1);

    // While an assistive technology listens, each dot is an element of its own that opens its card.
    EXPECT_TRUE(itemsNamed(loaded.object.get(), "stripDotElement").empty());
    QAccessible::setActive(true);
    loaded.settle();
    const auto elements = itemsNamed(loaded.object.get(), "stripDotElement");
    ASSERT_EQ(elements.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(elements[std::size_t(index)]);
        ASSERT_TRUE(element);
        const QString name = section->dot(index)["name"].toString();
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->text(QAccessible::Name), name);
        EXPECT_EQ(element->text(QAccessible::Description),
                  section->dot(index)["summary"].toString() + (name == "old" ? ", Check first" : ", In use"));
    }
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(elements.front());
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    loaded.settle();
    EXPECT_TRUE(named("developerStripDot")->property("showsCard").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    loaded.settle();
    QAccessible::setActive(false);
    loaded.settle();
    EXPECT_TRUE(itemsNamed(loaded.object.get(), "stripDotElement").empty());

    QQuickItem* openDot = named("developerStripDot");
    ASSERT_TRUE(openDot);
    const auto openCard = [&](int index) {
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(index));
        loaded.settle();
        return openDot->property("showsCard").toBool() && openDot->property("dotIndex").toInt() == index;
    };
    ASSERT_TRUE(openCard(0));
    // The popover stands under the dot it belongs to.
    EXPECT_EQ(openDot->mapToScene({openDot->width() / 2, openDot->height() / 2}).toPoint(), centreOf(0));
    QTest::keyClick(window, Qt::Key_Escape);
    loaded.settle();
    EXPECT_FALSE(openDot->property("showsCard").toBool());
    ASSERT_TRUE(openCard(1));
    QQuickItem* always = named("keep-always");
    ASSERT_TRUE(always);
    tap(loaded, always);
    runUntil([&] { return !f.model->isBusy(); });
    loaded.settle();
    EXPECT_FALSE(openDot->property("showsCard").toBool());
    const auto& kept = f.settings->developerPolicy().keepActive;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second, InactivityPolicy::Date::max());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
