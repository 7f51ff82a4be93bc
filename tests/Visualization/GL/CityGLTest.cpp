// Draws small cities through the real view and samples the picture at projected points.
#include "Visualization/CityFrame.h"
#include "Visualization/CityView.h"
#include "tests/Support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <cmath>
#include <functional>

namespace kelvarin {
namespace {

// A window holding one city view over a scene on a hand-driven clock.
struct Host {
    CityScene scene;
    QQuickWindow window;
    CityView* view = nullptr;
    double clock = 100;

    explicit Host(QSize size = {640, 400}) {
        scene.setClock([this] { return clock; });
        scene.setReduceMotion(true);
        window.resize(size);
        view = new CityView(window.contentItem());
        view->setSize(size);
        view->setScene(&scene);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    const CityRenderStats& stats() const { return *view->renderStats(); }
    // Runs events until the view stops asking for frames and has drawn its last one.
    void settle() {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !view->isDrawing() && stats().frames > 0; }, test::waitLimitMs));
        QTest::qWait(100);
    }
    QImage picture() { return window.grabWindow(); }
    // The picture's pixel under a world point.
    QColor at(const QImage& image, Vec3 world) {
        const auto p = scene.camera.project(world, scene.aspect);
        EXPECT_TRUE(p.has_value());
        if (!p)
            return {};
        const int x = std::clamp(int(p->x * float(image.width())), 0, image.width() - 1);
        const int y = std::clamp(int(p->y * float(image.height())), 0, image.height() - 1);
        return image.pixelColor(x, y);
    }
};

CityCategory media() {
    return CityCategory::of(DataCategory::media);
}

// The root's plinth and one building of 20 x 20 in its middle, 14.35 high.
City oneBuilding() {
    City city;
    city.extent = {0, 0, 160, 100};
    city.districts = {
        {.rect = city.extent, .node = NodeID{1}, .top = 0.12f, .size = 100, .category = media()}};
    city.blocks = {{.rect = city.extent,
                    .base = 0,
                    .height = 0.12f,
                    .category = media(),
                    .district = 0,
                    .node = NodeID{1},
                    .kind = CityBlock::Kind::plinth,
                    .size = 100},
                   {.rect = {70, 40, 20, 20},
                    .base = 0.12f,
                    .height = 14.35f,
                    .category = media(),
                    .district = 0,
                    .node = NodeID{2},
                    .kind = CityBlock::Kind::building,
                    .size = 100}};
    return city;
}

constexpr float roof = 0.12f + 14.35f;

bool orange(const QColor& c) {
    return c.red() > 60 && c.red() > c.blue() + 30;
}
bool whitish(const QColor& c) {
    return c.blue() > 120 && c.red() > 120;
}

TEST(CityGL, RunsOnOpenGL) {
    ASSERT_EQ(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
    Host host;
    host.settle();
    EXPECT_FALSE(host.stats().failed) << "see the log for the reason";
}

TEST(CityGL, AnEmptyCityShowsTheClearColour) {
    Host host;
    host.settle();
    const QImage image = host.picture();
    for (const QPoint p : {QPoint{10, 10}, QPoint{320, 200}, QPoint{630, 390}}) {
        const QColor c = image.pixelColor(p);
        EXPECT_NEAR(c.red(), 12, 1);
        EXPECT_NEAR(c.green(), 13, 1);
        EXPECT_NEAR(c.blue(), 13, 1);
    }
}

TEST(CityGL, ABuildingStandsUprightAtFullHeight) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.settle();
    const QImage image = host.picture();
    EXPECT_TRUE(orange(host.at(image, {80, roof, 50}))) << "the roof";
    EXPECT_TRUE(orange(host.at(image, {70, roof / 2, 50}))) << "halfway up a side";
    EXPECT_FALSE(orange(host.at(image, {80, roof + 12, 50}))) << "above the roof";
    const auto top = host.scene.camera.project({80, roof, 50}, host.scene.aspect);
    const auto foot = host.scene.camera.project({80, 0.12f, 60}, host.scene.aspect);
    ASSERT_TRUE(top && foot);
    EXPECT_LT(top->y, foot->y);
}

TEST(CityGL, DrawsSolidDashedAndNoRims) {
    struct Case {
        const char* name;
        std::optional<CityMark> mark;
        double least; // the share of samples along the edge that show the rim
        double most;
    };
    const Case cases[] = {
        {.name = "solid", .mark = CityMark::solid, .least = 0.9, .most = 1},
        {.name = "dashed", .mark = CityMark::dashed, .least = 0.2, .most = 0.8},
        {.name = "none", .mark = std::nullopt, .least = 0, .most = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.scene.setCity(oneBuilding(), false);
        CityMarks marks;
        if (c.mark)
            marks[NodeID{2}] = *c.mark;
        host.scene.setMarks(marks, {});
        host.scene.setMarking(true);
        host.settle();
        const QImage image = host.picture();
        int lit = 0, samples = 0;
        for (float x = 71.5f; x <= 88.5f; x += 0.25f, ++samples)
            lit += whitish(host.at(image, {x, roof, 40.1f})) ? 1 : 0;
        EXPECT_GE(lit, c.least * samples) << lit << " of " << samples;
        EXPECT_LE(lit, c.most * samples) << lit << " of " << samples;
    }
}

TEST(CityGL, LightsTheSweepSlice) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.scene.sweep = {.target = 0.5f, .shown = 0.5f, .presence = 1};
    host.scene.wake();
    host.settle();
    const QImage image = host.picture();
    const QColor slice = host.at(image, {80, 0.12f, 20});
    const QColor ahead = host.at(image, {120, 0.12f, 20});
    EXPECT_GT(slice.green(), ahead.green() + 60);
    EXPECT_GT(slice.blue(), slice.red());
}

// The marks and the sweep are compiled into the city's program only while they show: turning them
// on and off again must give back the plain picture, and turning them on must change it.
TEST(CityGL, MarksAndSweepComeAndGoWithoutATrace) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.settle();
    const QImage plain = host.picture();
    const Vec3 plinth{20, 0.12f, 20};

    host.scene.setMarks({{NodeID{2}, CityMark::solid}}, {});
    host.scene.setMarking(true);
    host.settle();
    const QImage marked = host.picture();
    EXPECT_LT(host.at(marked, plinth).value(), host.at(plain, plinth).value()) << "an unmarked plinth fades";
    EXPECT_TRUE(orange(host.at(marked, {80, roof, 50}))) << "the marked building stays lit";

    host.scene.setMarking(false);
    host.scene.sweep = {.target = 0.5f, .shown = 0.5f, .presence = 1};
    host.scene.wake();
    host.settle();
    host.scene.sweep = {};
    host.scene.wake();
    host.settle();
    EXPECT_EQ(host.picture(), plain);
}

TEST(CityGL, AResizeRemakesTheTargetsOnce) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.settle();
    const int made = host.stats().targetsMade;
    host.window.resize(500, 300);
    host.view->setSize({500, 300});
    // The window draws at its new size when it gets to it, which a loaded machine may put off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.stats().targetsMade > made; }, test::waitLimitMs));
    host.settle();
    EXPECT_EQ(host.stats().targetsMade, made + 1);
    EXPECT_FLOAT_EQ(host.scene.aspect, 500.0f / 300);
}

// A size the driver cannot make targets for (wider than its largest texture) leaves the city blank at
// that size only: back at a size it can make, the city draws again.
TEST(CityGL, ARefusedSizeIsRetriedAtTheNextSize) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.settle();
    ASSERT_FALSE(host.stats().failed);

    host.view->setSize({100000, 400});
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.stats().failed.load(); }, test::waitLimitMs))
        << "the driver made targets 100000 wide";

    const int frames = host.stats().frames;
    host.view->setSize({640, 400});
    host.scene.wake();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.stats().frames > frames; }, test::waitLimitMs));
    host.settle();
    const QImage image = host.picture();
    EXPECT_TRUE(orange(host.at(image, {80, roof, 50}))) << "the building is drawn again";
}

TEST(CityGL, DrawsNothingAfterSettlingUntilAWake) {
    Host host;
    host.scene.setCity(oneBuilding(), false);
    host.settle();
    const int frames = host.stats().frames;
    const int uploads = host.stats().uploads;
    const int stepped = host.view->steppedFrames();
    QTest::qWait(2000);
    EXPECT_EQ(host.stats().frames, frames);
    EXPECT_EQ(host.view->steppedFrames(), stepped);
    EXPECT_FALSE(host.view->isDrawing());

    host.scene.orbit({40, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.stats().frames > frames; }, test::waitLimitMs));
    EXPECT_EQ(host.stats().uploads, uploads) << "orbiting uploads nothing";
    // The camera eases all the way to its goal on frames the view asks for itself, then stops.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            host.clock += 0.05;
            return !host.view->isDrawing();
        },
        test::waitLimitMs));
    EXPECT_NEAR(host.scene.camera.current.yaw, host.scene.camera.goal.yaw, 0.0005f);
}

} // namespace
} // namespace kelvarin

int main(int argc, char** argv) {
    // Before the application exists, as the program itself does.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
