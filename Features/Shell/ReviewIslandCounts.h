#pragma once

#include <QString>

namespace kelvarin {

// The Review island's dots and texts from the number of groups in the tray.
struct ReviewIslandCounts {
    int groupCount = 0;

    int litDots() const { return groupCount < 9 ? groupCount : 9; }
    bool isFull() const { return groupCount > 8; }
    // Rows of three cells in the dot grid.
    int rows() const { return (litDots() + 2) / 3; }
    // Glow of a lit dot: full once the grid is full.
    double glow() const { return isFull() ? 1.0 : 0.6; }
    // Tooltip and accessibility label: "Review, 1 item", "Review, 4 items".
    QString label() const;
};

} // namespace kelvarin
