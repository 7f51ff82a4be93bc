#include "Features/Settings/WindowPlacement.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// Settings opens centred on the main window and whole inside the screen's free area, its frame
// included: on a 1920 x 1080 screen a main window low on it no longer pushes Settings past the
// bottom. A window larger than the area keeps its title bar on the screen.
TEST(WindowPlacement, AWindowOpensCentredAndWholeInsideTheFreeArea) {
    const QSize settings(840, 620);
    const QMargins frame(4, 44, 4, 4);
    struct Case {
        const char* name;
        QRect available;
        QRect over;
        QPoint inside; // the window's inside, below its title bar
    };
    const Case cases[] = {
        {"centred on the window", QRect(0, 0, 1920, 1080), QRect(320, 140, 1280, 800), QPoint(540, 250)},
        {"the window low on the screen: up to its foot", QRect(0, 0, 1920, 1080), QRect(320, 385, 1280, 800),
         QPoint(540, 456)},
        {"the window high, a top bar: down below the bar", QRect(0, 32, 1920, 1048),
         QRect(320, -300, 1280, 800), QPoint(540, 76)},
        {"the window past the right edge, a dock", QRect(64, 0, 1856, 1080), QRect(1400, 140, 1280, 800),
         QPoint(1076, 250)},
        {"a second screen to the left, the window past its left edge", QRect(-1440, 0, 1440, 900),
         QRect(-1700, 50, 1280, 800), QPoint(-1436, 160)},
        {"a screen smaller than the window", QRect(0, 32, 800, 568), QRect(0, 32, 792, 682), QPoint(4, 76)},
        {"an unknown screen", QRect(), QRect(320, 140, 1280, 800), QPoint(540, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint inside = WindowPlacement::centredWithin(c.available, c.over, settings, frame);
        EXPECT_EQ(inside, c.inside);
        const QRect framed = QRect(inside, settings).marginsAdded(frame);
        if (c.available.isValid() && framed.width() <= c.available.width() &&
            framed.height() <= c.available.height())
            EXPECT_TRUE(c.available.contains(framed)) << framed.bottom() - c.available.bottom();
    }
}

} // namespace
} // namespace kelvarin
