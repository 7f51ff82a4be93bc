#include "Features/HUD/Theme.h"
#include "Features/Overview/CityPins.h"
#include "Features/Overview/LivePings.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/OverviewTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "tests/Features/Overview/FolderCity.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <QLocale>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

constexpr std::int64_t MB = 1'000'000;
const auto scannedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

struct English : ::testing::Test {
    void SetUp() override {
        test::testApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

using PingPlacement = English;
using PinTexts = English;

// Districts: the root (0), "a" (1), "off" (2, its centre lies outside the view) and "tall" (3, its
// top above the view). "a/small" and the folder whose name is not UTF-8 stand as buildings in "a".
TEST_F(PingPlacement, EachPingStandsOnItsNearestDistrictThatIsOnScreen) {
    const std::string bad = "a/caf\xe9";
    const ScanTree tree = RulesTreeFixture("/r")
                              .file("a/small/x", 10)
                              .file(bad + "/y", 10)
                              .file("off/x", 10)
                              .file("tall/x", 10)
                              .build();
    City city;
    for (const char* folder : {"", "a", "off", "tall"})
        city.districts.push_back({.node = RulesTreeFixture::find(tree, folder)});
    const std::map<std::int64_t, std::pair<Vec2, Vec2>> onScreen{{0, {{0.5f, 0.5f}, {0.5f, 0.4f}}},
                                                                 {1, {{0.3f, 0.6f}, {0.3f, 0.5f}}},
                                                                 {3, {{0.7f, 0.8f}, {0.7f, -0.2f}}}};
    const LivePings::Projection project = [&](std::int64_t d) -> std::optional<std::pair<Vec2, Vec2>> {
        const auto found = onScreen.find(d);
        return found == onScreen.end() ? std::nullopt : std::optional(found->second);
    };
    const std::vector<MapPing> pings{{"/r/a/small", -850 * MB, scannedAt},
                                     {"/r/gone", 200 * MB, scannedAt},
                                     {"/r/off", 300 * MB, scannedAt},
                                     {"/r/tall", 0, scannedAt},
                                     {"/r/" + bad, 120 * MB, scannedAt}};

    EXPECT_TRUE(LivePings::place(nullptr, city, project, pings).empty()); // no result: no pings

    const auto placed = LivePings::place(&tree, city, project, pings);
    ASSERT_EQ(placed.size(), 3u);
    // The building's ping stands on its parent's district but keeps its own name.
    EXPECT_EQ(placed[0], (LivePings::Placed{pings[0], "small", {0.3f, 0.6f}, {0.3f, 0.5f}}));
    // A top above the view is still shown.
    EXPECT_EQ(placed[1], (LivePings::Placed{pings[3], "tall", {0.7f, 0.8f}, {0.7f, -0.2f}}));
    EXPECT_EQ(placed[2], (LivePings::Placed{pings[4], "caf\xe9", {0.3f, 0.6f}, {0.3f, 0.5f}}));
}

TEST_F(PinTexts, ChangesReadAPlusOrAMinusSignAndTheSizeOfTheirMagnitude) {
    struct Case {
        std::int64_t delta;
        QString text;
    };
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (const Case& c :
         {Case{-850 * MB, QString::fromUtf8("\u2212") + SizeTexts::formatBytes(850 * MB)},
          Case{0, "+" + SizeTexts::formatBytes(0)}, Case{120 * MB, "+" + SizeTexts::formatBytes(120 * MB)},
          Case{lowest, QString::fromUtf8("\u2212") +
                           SizeTexts::formatBytes(std::numeric_limits<std::int64_t>::max())}}) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(LivePings::changeText(c.delta), c.text);
    }
    EXPECT_EQ(LivePings::changeText(-850 * MB), QString::fromUtf8("\u2212850 MB"));
    EXPECT_EQ(CityPins::sizeLine(1'500 * MB, true), "Counting 1.5 GB");
    EXPECT_EQ(CityPins::sizeLine(1'500 * MB, false), "1.5 GB");
}

// Every category's badge: its symbol and fill; an ".app" path shows the application's icon at 1.2
// times the side (36 in a pin) and no badge.
TEST_F(PinTexts, ThePlaceIconShowsEachCategorysSymbolAndColour) {
    struct Case {
        CityCategory category;
        const char* symbol;
        const char* fill; // a palette category or a neutral step
    };
    const Case cases[] = {
        {CityCategory::of(DataCategory::applications), "square.grid.2x2.fill", "applications"},
        {CityCategory::of(DataCategory::documents), "doc.text.fill", "documents"},
        {CityCategory::of(DataCategory::developer), "hammer.fill", "developer"},
        {CityCategory::of(DataCategory::media), "photo.on.rectangle.angled", "media"},
        {CityCategory::of(DataCategory::appData), "books.vertical.fill", "appData"},
        {CityCategory::of(DataCategory::system), "gearshape.fill", "system"},
        {CityCategory{CityCategory::Kind::other}, "folder.fill", "step9"},
        {CityCategory{CityCategory::Kind::unscanned}, "lock.fill", "step7"},
        {CityCategory{CityCategory::Kind::skipped}, "lock.fill", "step7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(OverviewTexts::categorySymbol(c.category), c.symbol);
        const QString fill = QString::fromLatin1(c.fill);
        const QString expected = fill.startsWith("step") ? "Scheme.palette.neutral." + fill
                                                         : "Scheme.palette.category(\"" + fill + "\")";
        auto loaded = test::loadQmlText(
            "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"
            "Item { Scheme.forced: Scheme.Dark; property color expected: " +
            expected.toUtf8() + "\n PlaceIcon { objectName: \"icon\"; side: 30; categoryKey: \"" +
            OverviewTexts::categoryKey(c.category).toUtf8() + "\"; symbol: \"" + c.symbol + "\" } }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        QObject* icon = test::findNamed(loaded.object.get(), "icon");
        const auto circles = test::itemsWhere(
            icon, [](QQuickItem* item) { return item->inherits("QQuickRectangle") && item->isVisible(); });
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->property("color").value<QColor>(),
                  loaded.object->property("expected").value<QColor>());
        EXPECT_EQ(circles[0]->width(), 30);
        EXPECT_EQ(qobject_cast<QQuickItem*>(icon)->implicitWidth(), 30);
    }
    auto app = test::loadQmlText("import QtQuick\nimport Kelvarin.Overview\n"
                                 "PlaceIcon { side: 30; appIcon: \"image://fileicon/x\" }");
    ASSERT_TRUE(app.object) << app.warningText().toStdString();
    EXPECT_EQ(qobject_cast<QQuickItem*>(app.object.get())->implicitWidth(), 36);
}

// The Overview screen over a disk of a few folders, scanned by a fake; an update grows or shrinks
// "Code/target". The interface clock runs by hand and motion is reduced, so a ping's tag is at its
// end state at once.
struct OverlaysScreen : English {
    test::ManualInterfaceClock clock;
    std::chrono::system_clock::time_point now = scannedAt;
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<OverviewModel> model;
    std::unique_ptr<test::LoadedQml> loaded;
    // What lies outside the scan; none measures the real mounts.
    OverviewModel::MeasureOutside measureOutside;
    int height = 800;

    static ScanTree disk(std::int64_t targetBytes) {
        return RulesTreeFixture("/disk")
            .file("Apps/Editor.app/Contents/editor", 3'000 * MB)
            .file("Photos/Holiday/a.jpg", 5'000 * MB)
            .file("Code/target/out", targetBytes)
            .file("Code/src/main.c", 1 * MB)
            .build();
    }

    void SetUp() override {
        English::SetUp();
        Theme::instance().setReduceMotion(true);
        auto monitor = std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        std::shared_ptr<ScanSession> session =
            test::makeSession("/disk", [this](ScanSession::Dependencies& deps) {
                deps.scan = [](const ScanConfiguration&, const auto&, std::stop_token) {
                    ScanResult result;
                    result.tree = disk(2'000 * MB);
                    return result;
                };
                deps.now = [this] { return now; };
            });
        sessions = std::make_unique<ScanSessions>(
            session, std::move(monitor), coverage,
            [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
        model = std::make_unique<OverviewModel>(
            *sessions, OverviewModel::Dependencies{.cityBuilder = std::make_shared<test::FolderCityBuilder>(),
                                                   .measureOutside = measureOutside,
                                                   .reveal = [](const std::vector<std::string>&) {}});
        loaded = std::make_unique<test::LoadedQml>(test::loadQml(
            QUrl("qrc:/Kelvarin/Overview/OverviewScreen.qml"),
            {{"model", QVariant::fromValue(model.get())}, {"width", 1280}, {"height", height}}));
        ASSERT_TRUE(loaded->object) << loaded->warningText().toStdString();
        loaded->settle();
    }

    void TearDown() override {
        loaded.reset();
        model.reset();
        sessions.reset();
        Theme::instance().setReduceMotion(false);
    }

    ScanSession& session() const { return *sessions->selected(); }
    void settle() {
        test::runUntil(
            [&] { return test::settled(session()) && !model->isRefreshing() && !model->isBuilding(); });
        loaded->settle();
    }
    void scan() {
        session().startFullScan();
        settle();
    }
    // An update that re-lists "Code/target" at the given size.
    void update(std::int64_t targetBytes) {
        ScanUpdate given;
        given.result.tree = disk(targetBytes);
        given.relistedRoots = {RulesTreeFixture::find(given.result.tree, "Code/target")};
        bool done = false;
        session().update(
            ChangeSet{}, ScanSession::UpdateKind::change,
            [given](const ScanResult&, const ChangeSet&, std::stop_token) {
                return ScanUpdateOutcome::updated(given);
            },
            [&done](std::optional<ScanUpdate>) { done = true; });
        test::runUntil([&] { return done; });
        settle();
    }
    QQuickItem* pinLayer() const {
        return qobject_cast<QQuickItem*>(test::findNamed(loaded->object.get(), "cityPins"));
    }
    std::vector<QQuickItem*> pins() const { return test::itemsNamed(loaded->object.get(), "cityPin"); }
    std::vector<QQuickItem*> pings() const {
        return test::itemsWhere(loaded->object.get(), [](QQuickItem* item) {
            return item->objectName() == "livePing" && item->isVisible();
        });
    }
    static QString textIn(QObject* item, const char* name) {
        return test::findNamed(item, QString::fromLatin1(name))->property("text").toString();
    }
};

TEST_F(OverlaysScreen, PinsAreTransparentAndClickThroughWhileTheHUDIsUpAndAClickFliesIntoTheFolder) {
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
    ASSERT_TRUE(pinLayer());
    EXPECT_EQ(pinLayer()->opacity(), 0); // not scanned: the HUD is up
    EXPECT_FALSE(pinLayer()->isEnabled());

    scan();
    // The HUD stays up for its finishing time: the pins are there, but not seen and not clickable.
    ASSERT_FALSE(pins().empty());
    EXPECT_EQ(pinLayer()->opacity(), 0);
    EXPECT_FALSE(pinLayer()->isEnabled());
    clock.advance(2);
    loaded->settle();
    EXPECT_EQ(pinLayer()->opacity(), 1);
    EXPECT_TRUE(pinLayer()->isEnabled());

    std::map<QString, QQuickItem*> byName;
    for (QQuickItem* pin : pins())
        byName[textIn(pin, "pinName")] = pin;
    ASSERT_TRUE(byName.contains("Photos")) << byName.size();
    EXPECT_EQ(textIn(byName["Photos"], "pinSize"), SizeTexts::formatBytes(5'000 * MB));
    for (QQuickItem* pin : pins())
        EXPECT_LE(pin->width(), 170);

    QQuickItem* photos = byName["Photos"];
    const int district = photos->property("district").toInt();
    EXPECT_EQ(district, model->scene()->city().districtIndex(
                            RulesTreeFixture::find(session().result()->tree, "Photos")));
    QMetaObject::invokeMethod(photos, "clicked");
    EXPECT_EQ(model->scene()->focus(), district);
}

// A new city may give a district index to another folder (its size and category with it): the pin
// at that index names the new folder, as soon as the new labels are placed.
TEST_F(OverlaysScreen, APinAtAnIndexOfANewCityNamesThatCitysFolder) {
    scan();
    clock.advance(2);
    loaded->settle();
    const auto namesMatch = [&] {
        const City& city = model->scene()->city();
        for (QQuickItem* pin : pins()) {
            const auto district = static_cast<std::size_t>(pin->property("district").toInt());
            const NodeID node = city.districts.at(district).node;
            if (textIn(pin, "pinName").toStdString() != session().name(node) ||
                textIn(pin, "pinSize") != SizeTexts::formatBytes(city.districts.at(district).size))
                return false;
        }
        return !pins().empty();
    };
    ASSERT_TRUE(namesMatch());
    // The same plinths, with the folders of the first two swapped.
    City swapped = model->scene()->city();
    std::swap(swapped.districts[1].node, swapped.districts[2].node);
    std::swap(swapped.districts[1].size, swapped.districts[2].size);
    model->scene()->setCity(std::move(swapped), false);
    loaded->settle();
    EXPECT_TRUE(namesMatch());
}

TEST_F(OverlaysScreen, PingsShowOnlyWithoutTheHUDAndOutsideTheListAndANewDatePlaysAgain) {
    scan();
    update(2'850 * MB); // under the HUD's finishing time
    EXPECT_TRUE(pings().empty());
    clock.advance(2);
    loaded->settle();
    ASSERT_EQ(pings().size(), 1u);
    QQuickItem* ping = pings().front();
    EXPECT_EQ(textIn(ping, "pingChange"), "+" + SizeTexts::formatBytes(850 * MB));
    EXPECT_EQ(textIn(ping, "pingName"), "target");
    QQuickItem* tag = qobject_cast<QQuickItem*>(test::findNamed(ping, "pingTag"));
    EXPECT_EQ(tag->opacity(), 1); // reduce motion: at once, without a ring
    EXPECT_FALSE(qobject_cast<QQuickItem*>(test::findNamed(ping, "pingRing"))->isVisible());
    clock.advance(4.1);
    EXPECT_EQ(tag->opacity(), 0); // and gone at once after four seconds

    model->setMode(OverviewModel::Mode::list);
    loaded->settle();
    EXPECT_TRUE(pings().empty());
    model->setMode(OverviewModel::Mode::city);
    loaded->settle();
    ASSERT_EQ(pings().size(), 1u);
    clock.advance(4.1);

    // The same folder changes again later: a new ping, shown anew.
    now += std::chrono::seconds(90);
    update(2'000 * MB);
    ASSERT_EQ(pings().size(), 1u);
    EXPECT_EQ(textIn(pings().front(), "pingChange"),
              QString::fromUtf8("\u2212") + SizeTexts::formatBytes(850 * MB));
    EXPECT_EQ(qobject_cast<QQuickItem*>(test::findNamed(pings().front(), "pingTag"))->opacity(), 1);
}

// A short window over a disk with swap outside the scan, so System Data has a part and the list
// runs past the window.
struct ShowAsList : OverlaysScreen {
    ShowAsList() {
        height = 360;
        measureOutside = [](std::int64_t, const std::string&) {
            return SystemDataReport::Outside{.swapAndSleepImage = 2'000 * MB};
        };
    }
};

// "Show as list" opens the list at the System Data parts, under the toolbar, with the lens left on
// for the way back to the city.
TEST_F(ShowAsList, OpensTheListAtSystemDataWithTheLensKept) {
    scan();
    clock.advance(2);
    loaded->settle();
    ASSERT_TRUE(model->hasSystemData());
    model->toggleSystemDataLens();
    loaded->settle();
    ASSERT_EQ(model->lens(), OverviewLens::systemData);
    QObject* root = loaded->object.get();
    const auto links = test::itemsWhere(
        root, [](QQuickItem* item) { return item->objectName() == "showAsList" && item->isVisible(); });
    ASSERT_EQ(links.size(), 1u);

    QMetaObject::invokeMethod(links.front(), "activated");
    loaded->settle();
    EXPECT_EQ(model->mode(), OverviewModel::Mode::list);
    EXPECT_EQ(model->lens(), OverviewLens::systemData);
    auto* list = qobject_cast<QQuickItem*>(test::findNamed(root, "overviewList"));
    ASSERT_TRUE(list && list->isVisible());
    const auto sections = test::itemsWhere(list, [](QQuickItem* item) {
        return item->objectName() == "systemDataSection" && item->isVisible();
    });
    ASSERT_EQ(sections.size(), 1u);
    const double top = sections.front()->mapToItem(list, QPointF()).y();
    const double inset = list->property("topInset").toDouble();
    // The section ends the list, so it shows whole at the list's end rather than at its top.
    EXPECT_GE(top, inset) << "under the toolbar";
    EXPECT_LE(top + sections.front()->height(), list->height()) << "the list was not scrolled to System Data";
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
}

} // namespace
} // namespace kelvarin
