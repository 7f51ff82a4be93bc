#include "Features/HUD/SleepingStacks.h"
#include "DesignSystem/SleepingMotion.h"
#include "Features/HUD/HUDType.h"
#include "Features/HUD/SleepingStacksCanvas.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvarin {
namespace {

// The design canvas itself: scale 1, no offset, so points read as design points.
constexpr double designWidth = 900;
constexpr double designHeight = 560;

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

int facesOf(const SleepingStacks::Scene& scene, int stack) {
    return static_cast<int>(std::ranges::count(scene.faces, stack, &SleepingStacks::Face::stack));
}

TEST(SleepingStacks, TheGridGrowsByRowsOfThreeAndStopsAtNine) {
    struct Case {
        int names;
        int count;
        int rows;
        double plateDepth; // the plate's far edge on the ground
        int faces;         // three faces a slab at angle 0: two sides and the top
    };
    const Case cases[] = {
        {0, 0, 1, 1.4, 0},      {1, 1, 1, 1.4, 3 * 6},   {4, 4, 2, 3.7, 3 * (6 + 4 + 5 + 3)},
        {9, 9, 3, 6.0, 3 * 36}, {12, 9, 3, 6.0, 3 * 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        const SleepingStacks stacks = SleepingStacks::forNames(c.names);
        EXPECT_EQ(stacks.count, c.count);
        EXPECT_EQ(stacks.rows(), c.rows);
        const auto scene = stacks.scene(0, designWidth, designHeight);
        EXPECT_EQ(static_cast<int>(scene.faces.size()), c.faces);
        EXPECT_EQ(static_cast<int>(scene.pads.size()), c.count);
        EXPECT_EQ(static_cast<int>(scene.labelAnchors.size()), c.count);
        const IsoProjection iso = stacks.projection(0, designWidth, designHeight);
        ASSERT_EQ(scene.plate.size(), 4u);
        expectNear(scene.plate[0], iso.point(-0.5, -0.5, 0));
        expectNear(scene.plate[2], iso.point(6.0, c.plateDepth, 0));
    }
}

TEST(SleepingStacks, NoNamesLeaveAOneRowPlateAlone) {
    const auto scene = SleepingStacks::forNames(0).scene(0, designWidth, designHeight);
    // The plate's nearest corner (-0.5, -0.5) about the centre (2.75, 0.45).
    expectNear(scene.plate[0], {450 + 62 * (-3.25 + 0.95) * 0.866, 300 + 62 * (-3.25 - 0.95) * 0.5});
    EXPECT_TRUE(scene.faces.empty());
    EXPECT_TRUE(scene.pads.empty());
}

TEST(SleepingStacks, TheFourthStackStandsAloneInTheSecondRowWithThreeSlabs) {
    const SleepingStacks stacks = SleepingStacks::forNames(4);
    const auto scene = stacks.scene(0, designWidth, designHeight);
    EXPECT_EQ(facesOf(scene, 3), 3 * 3);
    // Back to front at angle 0: by column + row, the first of equals first.
    EXPECT_EQ(stacks.depthOrder(0), (std::vector<int>{0, 1, 3, 2}));
    std::vector<int> drawn;
    for (const auto& face : scene.faces)
        if (drawn.empty() || drawn.back() != face.stack)
            drawn.push_back(face.stack);
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 3, 2}));
    // Its pad is the footprint at column 0, row 1 grown by 0.25.
    const IsoProjection iso = stacks.projection(0, designWidth, designHeight);
    expectNear(scene.pads[3][0], iso.point(-0.25, 2.05, 0));
    expectNear(scene.pads[3][2], iso.point(1.15, 3.45, 0));
}

TEST(SleepingStacks, SlabsAreNinePointsHighWithSixPointGaps) {
    const auto scene = SleepingStacks::forNames(1).scene(0, designWidth, designHeight);
    std::vector<double> topHeights;
    for (const auto& face : scene.faces)
        if (face.isTop)
            topHeights.push_back(face.points[0].y);
    ASSERT_EQ(topHeights.size(), 6u);
    for (std::size_t i = 1; i < topHeights.size(); ++i)
        EXPECT_NEAR(topHeights[i - 1] - topHeights[i], 15, 1e-9);
    const auto& firstSide = scene.faces.front();
    EXPECT_FALSE(firstSide.isTop);
    EXPECT_NEAR(firstSide.points[0].y - firstSide.points[3].y, 9, 1e-9);
}

TEST(SleepingStacks, LabelsHangBelowThePadsLowestPointAndScaleWithTheView) {
    struct Case {
        double width, height;
        Point anchor;
    };
    // The pad's corner (1.15, 1.15) about the centre (2.75, 0.45) is lowest on screen at angle 0.
    const Point design{450 + 62 * (-1.6 - 0.7) * 0.866, 300 + 62 * (-1.6 + 0.7) * 0.5};
    const Case cases[] = {
        {900, 560, {design.x, design.y + 14}},
        {1800, 560, {450 + design.x, design.y + 14}},      // fitted by height: centred across
        {1800, 1120, {2 * design.x, 2 * (design.y + 14)}}, // the drop scales too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const auto scene = SleepingStacks::forNames(1).scene(0, c.width, c.height);
        expectNear(scene.labelAnchors.at(0), c.anchor);
    }
}

TEST(SleepingStacks, ProgressLightsTheStacksFromLeftToRight) {
    const auto positions = SleepingStacks::forNames(3).sweepPositions(0);
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NEAR(positions[0], (450 - 2.3 * 62 * 0.866) / 900, 1e-12);
    EXPECT_NEAR(positions[1], 0.5, 1e-12);
    EXPECT_NEAR(positions[2], (450 + 2.3 * 62 * 0.866) / 900, 1e-12);

    struct Case {
        double progress, position, lit, pad;
    };
    const Case cases[] = {
        {0, 0.5, 0, 0.28},        // nothing yet: pads at their resting strength
        {0.3, 0.5, 0, 0.28},      // more than an eighth before the stack
        {0.4375, 0.5, 0.5, 0.48}, // halfway through its eighth
        {0.5, 0.5, 1, 0.68},      // passed
        {1, 0.5, 1, 0.68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_NEAR(SleepingMotion::lit(c.progress, c.position), c.lit, 1e-12);
        EXPECT_NEAR(SleepingStacks::padStrength(c.progress, c.position), c.pad, 1e-12);
    }
}

TEST(SleepingStacks, TheGridSwaysAndBreathesOnlyWhileTheClockSaysSo) {
    EXPECT_EQ(SleepingMotion::swayAngle(9, false), 0);
    EXPECT_NEAR(SleepingMotion::swayAngle(9, true), 5, 1e-12);
    EXPECT_EQ(SleepingMotion::opacity(3.75, false, 0), 1);
    EXPECT_EQ(SleepingMotion::opacity(3.75, true, 0.2), 1);
    EXPECT_NEAR(SleepingMotion::opacity(3.75, true, 0), 0.84, 1e-12);
    // A swayed grid turns about its centre: the middle stack of a row keeps its place.
    const auto swayed = SleepingStacks::forNames(3).sweepPositions(5);
    EXPECT_LT(swayed[0], swayed[1]);
    EXPECT_LT(swayed[1], swayed[2]);
    EXPECT_NEAR(swayed[1], 0.5, 1e-12);
    const double a = 5 * std::numbers::pi / 180;
    EXPECT_NEAR(swayed[0], ((std::cos(a) - std::sin(a)) * -2.3 * 62 * 0.866 + 450) / 900, 1e-12);
}

// The canvas drawn into a picture in plain colours, so each pixel tells which colour drew it:
// edges blue, bright edges cyan, the warning orange, the base black.
struct Drawn {
    int blue = 0;        // pixels the signal edges tint
    int orange = 0;      // pixels the warning tint colours
    int tinted = 0;      // pixels of any colour but the empty background and the base
    long long light = 0; // the sum of every pixel's channels: each stroke adds to it
};

Drawn drawStacks(bool locked, bool increasedContrast) {
    test::testApplication();
    SleepingStacksCanvas canvas;
    canvas.setSize({450, 280});
    canvas.setNames({"Node", "Rust", "Docker", "Python"});
    canvas.setProperty("edgeColor", QColor(40, 80, 255));
    canvas.setProperty("brightEdgeColor", QColor(80, 220, 255));
    canvas.setProperty("warningEdgeColor", QColor(255, 140, 0));
    canvas.setProperty("warningTextColor", QColor(255, 170, 40));
    canvas.setProperty("baseColor", QColor(0, 0, 0));
    canvas.setLocked(locked);
    canvas.setIncreasedContrast(increasedContrast);
    QImage picture(450, 280, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        canvas.paint(&painter);
    }
    Drawn drawn;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            drawn.light += pixel.red() + pixel.green() + pixel.blue();
            if (pixel.alpha() == 0 || (pixel.red() < 8 && pixel.green() < 8 && pixel.blue() < 8))
                continue;
            ++drawn.tinted;
            if (pixel.blue() > pixel.red() + 20)
                ++drawn.blue;
            if (pixel.red() > pixel.blue() + 20)
                ++drawn.orange;
        }
    return drawn;
}

// Locked, every slab, plate, pad and label is drawn in the warning tint: nothing of the signal
// edges is left; unlocked, nothing of the warning.
TEST(SleepingStacksCanvas, TheLockedLookIsDrawnInTheWarningTintAlone) {
    const Drawn open = drawStacks(false, false);
    const Drawn locked = drawStacks(true, false);
    EXPECT_GT(open.blue, 1000);
    EXPECT_EQ(open.orange, 0);
    EXPECT_GT(locked.orange, 1000);
    EXPECT_EQ(locked.blue, 0);
}

// Increased contrast drops the 4-point glow around every edge and keeps the 1-point lines: less
// light is drawn, locked or not, and the lines are still there.
TEST(SleepingStacksCanvas, IncreasedContrastDrawsNoGlow) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        const Drawn standard = drawStacks(locked, false);
        const Drawn contrast = drawStacks(locked, true);
        EXPECT_LT(contrast.light, standard.light * 0.8);
        EXPECT_GT(contrast.light, standard.light * 0.2);
    }
}

// A label's box grows with its measured name, 6 points either side and 2 above and below, and
// stays centred on the anchor.
TEST(SleepingStacksCanvas, ALongNamesLabelBoxGrowsWithTheText) {
    test::testApplication();
    const QFont font = HUDType::instance().label();
    const QRectF shortBox = SleepingStacksCanvas::labelBox({300, 200}, "GO", font);
    const QRectF longBox =
        SleepingStacksCanvas::labelBox({300, 200}, "LOCAL AI MODELS AND THEIR DOWNLOADED WEIGHTS", font);
    for (const QRectF& box : {shortBox, longBox}) {
        EXPECT_NEAR(box.center().x(), 300, 1e-9);
        EXPECT_NEAR(box.center().y(), 200, 1e-9);
    }
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(longBox.width(),
                metrics.boundingRect(QRectF(0, 0, 400, 40), Qt::AlignCenter,
                                     "LOCAL AI MODELS AND THEIR DOWNLOADED WEIGHTS")
                        .width() +
                    12,
                1e-9);
    EXPECT_NEAR(longBox.height(), metrics.height() + 4, 1.0);
    EXPECT_GT(longBox.width(), shortBox.width() * 5);
}

} // namespace
} // namespace kelvarin
