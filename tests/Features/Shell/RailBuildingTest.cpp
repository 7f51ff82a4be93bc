/*
 * Checks the coordinates and shades of the rail's building art, how selection, hover and focus
 * pick a state, and the shell's tooltip and hint texts. The art tests fetch a building by its
 * target string and compare points with an isometric projection. The text tests compare whole
 * strings, so new wording must be changed here too.
 */
#include "Features/Shell/RailBuilding.h"
#include "Features/Resources/Texts.h"
#include "Features/Shell/ShellTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(RailBuilding, EverySectionButTheOverviewHasABuilding) {
    EXPECT_FALSE(RailBuilding::art("overview"));
    for (const char* target : {"explorer", "applications", "leftovers", "largeFiles", "duplicates", "cleanup",
                               "developer", "recovery", "settings"})
        EXPECT_TRUE(RailBuilding::art(target)) << target;
}

TEST(RailBuilding, BoxesGiveThreeFacesWithTheirShades) {
    const auto explorer = *RailBuilding::art("explorer");
    ASSERT_EQ(explorer.faces.size(), 3u);
    EXPECT_DOUBLE_EQ(explorer.faces[0].shade, 0.62);
    EXPECT_DOUBLE_EQ(explorer.faces[1].shade, 0.42);
    EXPECT_TRUE(explorer.faces[2].isTop);
    // Front-bottom corner (24, 44), left edge 14: the left face's second point.
    EXPECT_NEAR(explorer.faces[0].points[1].x, 24 - 0.866 * 14, 1e-9);
    // An edge going back by 14 shifts x by 0.866 of that and raises y by half of it: 44 - 7 = 37.
    EXPECT_NEAR(explorer.faces[0].points[1].y, 37, 1e-9);
    EXPECT_EQ(explorer.plate.size(), 4u);
}

TEST(RailBuilding, ComputedWindowsAndDome) {
    const auto apps = *RailBuilding::art("applications");
    ASSERT_EQ(apps.windows.size(), 4u);
    // The first window starts 0.3 along an edge of 12, which is 3.6: x is 24 + 3.6 * 0.866, and y
    // rises by half of 3.6, then by 5.4, to 35.8.
    EXPECT_NEAR(apps.windows[0].x, 24 + 12 * 0.3 * 0.866, 1e-9);
    EXPECT_NEAR(apps.windows[0].y, 43 - 1.8 - 5.4, 1e-9);
    EXPECT_NEAR(apps.windows[3].y, 43 - 4.2 - 11.7, 1e-9);
    const auto settings = *RailBuilding::art("settings");
    ASSERT_EQ(settings.faces.size(), 4u);
    // Points 0 and 12 of the 24 are half the outline apart, so x = 17 and 31 make the dome 14 wide
    // around 24.
    EXPECT_EQ(settings.faces[3].points.size(), 24u);
    EXPECT_NEAR(settings.faces[3].points[0].x, 17, 1e-9);
    EXPECT_NEAR(settings.faces[3].points[12].x, 31, 1e-9);
}

TEST(RailArtState, SelectedWinsThenHoverOrFocus) {
    struct Case {
        bool selected, hovered, focused;
        RailArtState state;
    };
    for (const Case c :
         {Case{true, true, true, RailArtState::selected}, Case{false, true, false, RailArtState::hover},
          Case{false, false, true, RailArtState::hover}, Case{false, false, false, RailArtState::asleep}})
        EXPECT_EQ(railArtState(c.selected, c.hovered, c.focused), c.state);
}

// The keys are the platform's own texts; the Linux wording names Ctrl.
TEST(ShellTexts, TooltipsNameTheCtrlShortcut) {
    test::testApplication();
    Texts::installLinuxWording();
    EXPECT_EQ(ShellTexts::railTooltip("Large Files", 5), "Large Files (Ctrl+5)");
    // A placeholder inside the title must stay as it is; the number goes only into the shortcut.
    EXPECT_EQ(ShellTexts::railTooltip("A %lld title", 9), "A %lld title (Ctrl+9)");
    EXPECT_EQ(ShellTexts::settingsTooltip(), "Settings (Ctrl+,)");
}

TEST(ShellTexts, UpdateHints) {
    EXPECT_EQ(ShellTexts::updateHint("2.1", false), "KELVARIN 2.1 is available");
    EXPECT_EQ(ShellTexts::updateHint("2.1", true), "Relaunch to update to 2.1");
    EXPECT_EQ(ShellTexts::backChipLabel(""), "Back to the Overview, ");
}

} // namespace
} // namespace kelvarin
