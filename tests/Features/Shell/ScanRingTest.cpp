/*
 * Checks how a session's phase, capacity, counted bytes and last scan become the ring's kind,
 * progress and label. One parameterised test runs the table below, and a separate test covers
 * equality. The same fixed time goes into of() and label(), so the results don't depend on the
 * clock.
 */
#include "Features/Shell/ScanRing.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// What counts is the used part, total minus free: disk(1000, 600) has 400 bytes in use, so 200
// counted bytes make 0.5.
VolumeCapacity disk(std::int64_t total, std::int64_t free) {
    VolumeCapacity c;
    c.name = "Disk";
    c.total = total;
    c.free = free;
    return c;
}

struct RingCase {
    const char* name;
    ScanRing::Input input;
    ScanRing::Kind kind;
    // Stays 0 for rows that aren't scanning, so they also check that no progress is left on such a
    // ring.
    double progress = 0;
    const char* label;
};

class ScanRingTable : public ::testing::TestWithParam<RingCase> {};

TEST_P(ScanRingTable, KindProgressAndLabel) {
    const RingCase& c = GetParam();
    const ScanRing ring = ScanRing::of(c.input, now);
    EXPECT_EQ(ring.kind, c.kind);
    EXPECT_DOUBLE_EQ(ring.progress, c.progress);
    EXPECT_EQ(ring.label(now), QString::fromUtf8(c.label));
}

// Progress is capped: 900 counted of 400 used would be 2.25 but gives 0.99, and an unknown or
// empty used part gives 0 instead of a division by zero. A scan turns old at exactly 86,400
// seconds; one second less is still fresh and reads as 23 hours, rounded down. A date in the
// future counts as fresh. The row names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ScanRingTable,
    ::testing::Values(
        RingCase{.name = "halfway",
                 .input = {.phase = "scanning", .volume = disk(1000, 600), .progressBytes = 200},
                 .kind = ScanRing::Kind::scanning,
                 .progress = 0.5,
                 .label = "Stop scan, 50%"},
        RingCase{.name = "unknownCapacity",
                 .input = {.phase = "scanning", .progressBytes = 200},
                 .kind = ScanRing::Kind::scanning,
                 .progress = 0,
                 .label = "Stop scan, 0%"},
        RingCase{.name = "nothingUsed",
                 .input = {.phase = "scanning", .volume = disk(1000, 1000), .progressBytes = 5},
                 .kind = ScanRing::Kind::scanning,
                 .progress = 0,
                 .label = "Stop scan, 0%"},
        RingCase{.name = "countedBeyondUsed",
                 .input = {.phase = "scanning", .volume = disk(1000, 600), .progressBytes = 900},
                 .kind = ScanRing::Kind::scanning,
                 .progress = 0.99,
                 .label = "Stop scan, 99%"},
        RingCase{.name = "updatingCountsUpdateBytes",
                 .input = {.phase = "updating", .volume = disk(1000, 0), .progressBytes = 250},
                 .kind = ScanRing::Kind::scanning,
                 .progress = 0.25,
                 .label = "Stop scan, 25%"},
        RingCase{.name = "justUnderADay",
                 .input = {.phase = "done", .lastScan = now.addSecs(-86'399)},
                 .kind = ScanRing::Kind::fresh,
                 .label = "Scan again, scanned 23 hours ago"},
        RingCase{.name = "exactlyADay",
                 .input = {.phase = "done", .lastScan = now.addSecs(-86'400)},
                 .kind = ScanRing::Kind::old,
                 .label = "Scan again, scanned yesterday"},
        RingCase{.name = "future",
                 .input = {.phase = "stopped", .lastScan = now.addSecs(7200)},
                 .kind = ScanRing::Kind::fresh,
                 .label = "Scan again, scanned in 2 hours"},
        RingCase{.name = "neverScanned",
                 .input = {.phase = "failed"},
                 .kind = ScanRing::Kind::old,
                 .label = "Scan again"},
        RingCase{.name = "disconnected",
                 .input = {.phase = "done", .isDisconnected = true, .lastScan = now},
                 .kind = ScanRing::Kind::unavailable,
                 .label = "Scan unavailable"},
        RingCase{.name = "idle",
                 .input = {.phase = "idle"},
                 .kind = ScanRing::Kind::unavailable,
                 .label = "Scan unavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ages of 10 and 20 seconds give the same kind, so just the date can make the rings differ. If
// equality ignored it, a ring with a newer scan could pass for unchanged.
TEST(ScanRing, EqualityTakesTheLastScanDate) {
    const ScanRing a = ScanRing::of({.phase = "done", .lastScan = now.addSecs(-10)}, now);
    const ScanRing b = ScanRing::of({.phase = "done", .lastScan = now.addSecs(-20)}, now);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace kelvarin
