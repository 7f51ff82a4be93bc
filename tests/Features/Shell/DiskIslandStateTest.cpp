/*
 * Checks, from plain values and without a window, the three things the disk island shows: the used
 * share, the low-space flag and the summary text. Used space is the total less free, purgeable and
 * reserved space, never below zero, while the flag looks at free space alone. A disk without a
 * capacity, or with a total of zero, has a share of 0 and is not low.
 */
#include "Features/Shell/DiskIslandState.h"

#include "Features/Resources/SizeTexts.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The optional returned always holds a value; the case with no capacity leaves the field out
// instead.
std::optional<VolumeCapacity> capacity(std::int64_t total, std::int64_t free, std::int64_t purgeable = 0,
                                       std::int64_t reserved = 0) {
    VolumeCapacity c;
    c.total = total;
    c.free = free;
    c.purgeable = purgeable;
    c.reserved = reserved;
    return c;
}

struct DiskCase {
    const char* name;
    DiskIslandState state;
    double used;
    bool low;
    QString summary;
};

class DiskIslandTable : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskIslandTable, SummaryShareAndColour) {
    const DiskCase& c = GetParam();
    // For example, 1000 in total with 50 free and 500 purgeable leaves 450 used, a share of 0.45,
    // yet the disk is low because 50 is under a tenth of 1000. With 800 free and 400 purgeable the
    // difference is -200, and the share stops at 0.
    EXPECT_DOUBLE_EQ(c.state.usedShare(), c.used);
    EXPECT_EQ(c.state.isLow(), c.low);
    EXPECT_EQ(c.state.summary(), c.summary);
}

// Exactly 100 free of 1000 is not low, 99 is. A disconnected disk keeps its share and flag; only
// its summary drops the sizes. The case names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Disks, DiskIslandTable,
    ::testing::Values(
        DiskCase{"noCapacity", {.name = "Data"}, 0, false, "Data"},
        DiskCase{"totalZero",
                 {.name = "Data", .capacity = capacity(0, 0)},
                 0,
                 false,
                 "Data, " + SizeTexts::formatBytes(0) + " free of " + SizeTexts::formatBytes(0)},
        DiskCase{"tenPercentFree",
                 {.name = "Data", .capacity = capacity(1000, 100)},
                 0.9,
                 false,
                 "Data, " + SizeTexts::formatBytes(100) + " free of " + SizeTexts::formatBytes(1000)},
        DiskCase{"belowTenPercent",
                 {.name = "Data", .capacity = capacity(1000, 99)},
                 0.901,
                 true,
                 "Data, " + SizeTexts::formatBytes(99) + " free of " + SizeTexts::formatBytes(1000)},
        DiskCase{"purgeableIsNotFree",
                 {.name = "Data", .capacity = capacity(1000, 50, 500)},
                 0.45,
                 true,
                 "Data, " + SizeTexts::formatBytes(50) + " free of " + SizeTexts::formatBytes(1000)},
        DiskCase{"reservedIsNotUsed",
                 {.name = "Data", .capacity = capacity(1000, 300, 0, 50)},
                 0.65,
                 false,
                 "Data, " + SizeTexts::formatBytes(300) + " free of " + SizeTexts::formatBytes(1000)},
        DiskCase{"usedBelowZero",
                 {.name = "Data", .capacity = capacity(1000, 800, 400)},
                 0,
                 false,
                 "Data, " + SizeTexts::formatBytes(800) + " free of " + SizeTexts::formatBytes(1000)},
        DiskCase{"disconnected",
                 {.name = "Stick", .capacity = capacity(1000, 10), .isDisconnected = true},
                 0.99,
                 true,
                 "Stick, Disconnected"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvarin
