#include "Features/Review/ReviewGlow.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// One bright pixel in the middle of a clear row, blurred along the row.
std::vector<float> impulse(std::size_t width, ReviewGlow::Blur blur, double scale) {
    std::vector<float> row(width, 0.f);
    row[width / 2] = 1.f;
    return ReviewGlow::blurred(row, width, true, blur, scale);
}

// The blur the detail's ring and the tray's marks had from the effects: the taps reach the radius
// in device pixels, weighted as a Gaussian whose deviation follows the radius, and each pass is
// strengthened by the spread.
TEST(ReviewGlow, BlursAsTheEffectsDid) {
    struct Case {
        const char* name;
        ReviewGlow::Blur blur;
        double scale;
        int reach;   // device pixels lit on each side of the impulse
        double peak; // the impulse's own pixel afterwards
    };
    const auto gaussianPeak = [](int taps, double deviation, double thickness) {
        double sum = 0;
        for (int i = -taps; i <= taps; ++i)
            sum += std::exp(-double(i) * i / (2 * deviation * deviation));
        return 1 / sum / thickness;
    };
    const Case cases[] = {
        {.name = "the ring's drop shadow",
         .blur = {.radius = 9, .samples = 19, .spread = 0},
         .scale = 1,
         .reach = 9,
         .peak = gaussianPeak(9, 10 / 3.3333, 0.98)},
        {.name = "a mark's glow, strengthened by its spread",
         .blur = {.radius = 4, .samples = 9, .spread = 0.5},
         .scale = 1,
         .reach = 4,
         .peak = gaussianPeak(4, 5 / 3.3333, 0.51)},
        {.name = "the ring's drop shadow at twice the pixels",
         .blur = {.radius = 9, .samples = 19, .spread = 0},
         .scale = 2,
         .reach = 18,
         .peak = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t width = 61;
        const std::vector<float> out = impulse(width, c.blur, c.scale);
        const std::size_t middle = width / 2;
        for (std::size_t n = 0; n < width; ++n) {
            const auto distance = int(n > middle ? n - middle : middle - n);
            SCOPED_TRACE("pixel " + std::to_string(n));
            EXPECT_NEAR(out[n], out[2 * middle - n], 1e-6);
            if (distance > c.reach) {
                EXPECT_EQ(out[n], 0.f);
            } else {
                EXPECT_GT(out[n], 0.f);
            }
            if (distance > 0 && distance <= c.reach) {
                EXPECT_LT(out[n], out[n > middle ? n - 1 : n + 1]);
            }
        }
        if (c.peak > 0) {
            EXPECT_NEAR(out[middle], c.peak, 1e-6);
        }
    }
}

// Covered ground stays covered; beyond the picture is clear, as the effects' transparent border
// was, so a shape at the edge fades there; the glow is the colour, its alpha the blurred coverage.
TEST(ReviewGlow, GlowsInItsColourAndFadesAtTheEdge) {
    QImage coverage(40, 40, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            coverage.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QColor color = QColor::fromRgbF(0.2f, 0.8f, 0.4f, 0.5f);
    const QImage glow = ReviewGlow::glow(coverage, {.radius = 4, .samples = 9, .spread = 0}, 1, color);
    ASSERT_EQ(glow.size(), coverage.size());
    const QRgb covered = glow.pixel(10, 20);
    EXPECT_NEAR(qAlpha(covered), 128, 1);
    EXPECT_NEAR(qRed(covered), 26, 1); // premultiplied, as it is blended
    EXPECT_NEAR(qGreen(covered), 102, 1);
    EXPECT_EQ(qAlpha(glow.pixel(30, 20)), 0);
    EXPECT_GT(qAlpha(glow.pixel(22, 20)), 0);
    EXPECT_LT(qAlpha(glow.pixel(22, 20)), qAlpha(glow.pixel(19, 20)));
    // Half the blur reads the clear border at the top edge, in the middle of the covered half.
    EXPECT_LT(qAlpha(glow.pixel(10, 0)), qAlpha(covered) * 3 / 4);
    EXPECT_GT(qAlpha(glow.pixel(10, 0)), qAlpha(covered) / 3);
}

} // namespace
} // namespace kelvarin
