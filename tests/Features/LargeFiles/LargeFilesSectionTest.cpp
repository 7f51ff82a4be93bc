/*
 * Pins the value functions behind the large files section: the face it shows, the texts and active
 * flags of its filter menus, the size sheet, the strip's segment widths, and the geometry and
 * lighting of the sleeping blocks. Plain values go in and come out, with no scan or model running,
 * so no test relies on another. Many cases turn on the unit: a decimal megabyte is 1,000,000 bytes
 * and a binary one 1,048,576, so the same number shown stands for different bytes.
 */
#include "Features/LargeFiles/LargeFilesSectionValues.h"
#include "Features/LargeFiles/SleepingBlocks.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvarin {
namespace {

using Phase = ScanSession::Phase;
using Scope = LargeFilesFilter::Scope;

TEST(LargeFilesSection, FacePerStateAndFinishing) {
    struct Case {
        const char* state;
        bool finishing;
        LargeFilesFace face;
    };
    // Finishing overrides the state: ready, failed and empty fall back to the plain gate while it
    // is true, so even a failure doesn't show the locked one.
    const Case cases[] = {
        {"idle", false, LargeFilesFace::gate},     {"scanning", false, LargeFilesFace::gate},
        {"building", false, LargeFilesFace::gate}, {"failed", false, LargeFilesFace::lockedGate},
        {"empty", false, LargeFilesFace::empty},   {"ready", false, LargeFilesFace::list},
        {"ready", true, LargeFilesFace::gate},     {"failed", true, LargeFilesFace::gate},
        {"empty", true, LargeFilesFace::gate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(largeFilesFace(c.state, c.finishing), c.face) << c.state << c.finishing;
}

TEST(LargeFilesSection, ThresholdShareAndGateTexts) {
    // The share is logarithmic; the values fit log10(bytes / 1,000,000) / 5. 50 MB gives 1.699 / 5
    // = 0.3398 and 100 MB gives 2 / 5 = 0.4. It is held at 0 up to 1 MB, zero and negative sizes
    // included, and at 1 from 100 GB.
    EXPECT_EQ(thresholdShare(0), 0);
    EXPECT_EQ(thresholdShare(-5), 0);
    EXPECT_EQ(thresholdShare(1'000'000), 0);
    EXPECT_NEAR(thresholdShare(50'000'000), 0.3398, 1e-4);
    EXPECT_DOUBLE_EQ(thresholdShare(100'000'000), 0.4);
    EXPECT_DOUBLE_EQ(thresholdShare(100'000'000'000), 1);
    EXPECT_DOUBLE_EQ(thresholdShare(500'000'000'000), 1);

    const QString size = QStringLiteral("100 MB");
    const QString disk = QStringLiteral("Backup");
    // While idle, the scope picks the wording, and a folder is shown by the last part of its path.
    EXPECT_EQ(gateDetailText(Phase::idle, Scope::home(), size, disk),
              QStringLiteral("Files over 100 MB in Home"));
    EXPECT_EQ(gateDetailText(Phase::idle, Scope::disk(), size, disk),
              QStringLiteral("Files over 100 MB on Backup"));
    EXPECT_EQ(gateDetailText(Phase::idle, Scope::at("/home/ann/Movies"), size, disk),
              QStringLiteral("Files over 100 MB in Movies"));
    EXPECT_EQ(gateDetailText(Phase::scanning, Scope::home(), size, disk),
              QStringLiteral("Files appear at map complete"));
    for (const Phase phase : {Phase::done, Phase::stopped, Phase::failed, Phase::updating})
        EXPECT_EQ(gateDetailText(phase, Scope::home(), size, disk),
                  QStringLiteral("Sorting the largest files"));

    EXPECT_EQ(scopeText(Scope::home(), disk), QStringLiteral("Home"));
    EXPECT_EQ(scopeText(Scope::disk(), disk), disk);
    EXPECT_EQ(scopeText(Scope::at("/srv/media"), disk), QStringLiteral("media"));
}

TEST(LargeFilesSection, MenuValuesAndActiveFlags) {
    LargeFilesFilter standard = LargeFilesFilter::standard(ByteUnits::decimal);
    EXPECT_FALSE(sizeIsActive(standard));
    // The flag decides which place counts as the default: with true, home is inactive and the
    // whole disk active; with false it is the other way round. A chosen folder is active with
    // both.
    EXPECT_FALSE(placeIsActive(standard, true));
    EXPECT_EQ(placeValue(standard), QStringLiteral("Home"));
    EXPECT_EQ(ageTitle(standard.age), QStringLiteral("Any age"));

    LargeFilesFilter binary = LargeFilesFilter::standard(ByteUnits::binary);
    // 100 times 1,048,576, the default in binary units, so the size menu counts as untouched.
    binary.threshold = 104'857'600;
    EXPECT_FALSE(sizeIsActive(binary));
    // A launch in binary units keeps 100,000,000, which is not the binary default.
    EXPECT_TRUE(sizeIsActive(LargeFilesFilter::standard(ByteUnits::binary)));

    LargeFilesFilter custom = standard;
    custom.threshold = 250'000'000;
    EXPECT_TRUE(sizeIsActive(custom));
    LargeFilesFilter capped = standard;
    capped.maximum = 10'000'000'000;
    EXPECT_TRUE(sizeIsActive(capped));

    // Another disk with scope home: active, still reads "Home".
    EXPECT_TRUE(placeIsActive(standard, false));
    LargeFilesFilter disk = standard;
    disk.scope = Scope::disk();
    EXPECT_FALSE(placeIsActive(disk, false));
    EXPECT_TRUE(placeIsActive(disk, true));
    disk.excluded = {"/mnt/a"};
    EXPECT_TRUE(placeIsActive(disk, false));

    LargeFilesFilter excluded = standard;
    excluded.excluded = {"/home/ann/VMs", "/home/ann/Games"};
    EXPECT_TRUE(placeIsActive(excluded, true));
    EXPECT_EQ(placeValue(excluded), QStringLiteral("Home, 2 folders excluded"));

    LargeFilesFilter folder = standard;
    folder.scope = Scope::at("/home/ann/Movies");
    EXPECT_TRUE(placeIsActive(folder, true));
    EXPECT_TRUE(placeIsActive(folder, false));
    EXPECT_EQ(placeTitle(folder.scope), QStringLiteral("Movies"));
    EXPECT_EQ(placeTitle(Scope::disk()), QStringLiteral("Whole disk"));
}

TEST(LargeFilesSection, ResetFiltersAndUnits) {
    LargeFilesFilter current = LargeFilesFilter::standard(ByteUnits::decimal);
    current.threshold = 500'000'000;
    current.maximum = 1'000'000'000;
    current.age = LargeFilesFilter::Age::year;
    current.chips = {LargeFilesFilter::Chip::videos};
    current.excluded = {"/home/ann/VMs"};

    // Another disk fits home to the whole disk; exclusions survive.
    const LargeFilesFilter reset = resetFilter(current, ByteUnits::binary, Scope::disk());
    // The default follows the units passed in, not those of the old filter. The scope comes from
    // the caller too; of the fields checked here, the exclusions alone are carried over.
    EXPECT_EQ(reset.threshold, 104'857'600);
    EXPECT_EQ(reset.maximum, std::nullopt);
    EXPECT_EQ(reset.age, LargeFilesFilter::Age::any);
    EXPECT_TRUE(reset.chips.empty());
    EXPECT_EQ(reset.scope, Scope::disk());
    EXPECT_EQ(reset.excluded, current.excluded);
    EXPECT_EQ(reset.units, ByteUnits::binary);
    // Resetting what reset gave is the same filter, so the model writes nothing.
    EXPECT_EQ(resetFilter(reset, ByteUnits::binary, Scope::disk()), reset);

    LargeFilesFilter decimal = LargeFilesFilter::standard(ByteUnits::decimal);
    // Keeps the number shown, not the bytes: 100 decimal megabytes become 100 binary ones. A
    // missing maximum stays missing.
    LargeFilesFilter inBinary = filterInUnits(decimal, ByteUnits::binary);
    EXPECT_EQ(inBinary.threshold, 104'857'600);
    EXPECT_EQ(inBinary.maximum, std::nullopt);
    EXPECT_EQ(inBinary.units, ByteUnits::binary);
    decimal.maximum = 1'000'000'000;
    // One decimal gigabyte becomes one binary gigabyte, 1,024 times 1,048,576. Converting it as
    // 1,000 megabytes would give 1,048,576,000 instead.
    EXPECT_EQ(filterInUnits(decimal, ByteUnits::binary).maximum, 1'073'741'824);
    LargeFilesFilter tiny = LargeFilesFilter::standard(ByteUnits::binary);
    tiny.threshold = 1'048'576;
    EXPECT_EQ(filterInUnits(tiny, ByteUnits::decimal).threshold, 1'000'000);
}

TEST(LargeFilesSection, SheetLoadsAndApplies) {
    // Whole megabytes, rounded down, so 1,500,000 bytes load as 1; a binary gigabyte loads as
    // 1024.
    EXPECT_EQ(sheetUnits(100'000'000, ByteUnits::decimal), 100);
    EXPECT_EQ(sheetUnits(104'857'600, ByteUnits::binary), 100);
    EXPECT_EQ(sheetUnits(1'073'741'824, ByteUnits::binary), 1024);
    EXPECT_EQ(sheetUnits(1'500'000, ByteUnits::decimal), 1);

    struct Case {
        const char* typed;
        ByteUnits units;
        std::optional<std::int64_t> threshold;
    };
    // Input that is too large is clamped, not refused, to the largest whole number of units that
    // fits: 9,223,372,036,854,000,000 bytes in decimal. This also holds for a typed number that is
    // itself beyond 64 bits.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // Zero and negative numbers rise to one unit and a comma is accepted as a digit group, while
    // letters, an empty text or a fraction give no value.
    const Case cases[] = {
        {"1", ByteUnits::decimal, 1'000'000},
        {"250", ByteUnits::decimal, 250'000'000},
        {"100", ByteUnits::binary, 104'857'600},
        {"0", ByteUnits::decimal, 1'000'000},
        {"0", ByteUnits::binary, 1'048'576},
        {"-7", ByteUnits::decimal, 1'000'000},
        {"1,000", ByteUnits::decimal, 1'000'000'000},
        {"99999999999999999999", ByteUnits::decimal, most / 1'000'000 * 1'000'000},
        {"9223372036854775807", ByteUnits::binary, most / 1'048'576 * 1'048'576},
        {"abc", ByteUnits::decimal, std::nullopt},
        {"", ByteUnits::decimal, std::nullopt},
        {"12.5", ByteUnits::decimal, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetThreshold(QString::fromLatin1(c.typed), c.units), c.threshold) << c.typed;
}

TEST(LargeFilesSection, StripSegments) {
    // Exactly ten rows: no "more".
    const std::vector<std::int64_t> ten(10, 100);
    // Nine gaps of 4 take 36 of the 1036 points, and the other 1000 are shared by bytes, 100 for
    // each row. That is over the limit of 70 for the size but not over 110 for the name.
    auto segments = stripSegments(ten, 1036);
    ASSERT_EQ(segments.size(), 10u);
    EXPECT_DOUBLE_EQ(segments[0].width, 100);
    EXPECT_TRUE(segments[0].showsSymbol && segments[0].showsSize && !segments[0].showsName);

    // Eleven rows: the last is "more" and carries the eleventh row's bytes.
    std::vector<std::int64_t> eleven(10, 100);
    eleven.push_back(400);
    // Ten gaps take 40, which leaves 1400 points for 1400 bytes, so the last segment's 400 bytes
    // are 400 wide. Its row of -1 is no index into the list.
    segments = stripSegments(eleven, 1400 + 40);
    ASSERT_EQ(segments.size(), 11u);
    EXPECT_EQ(segments.back().row, -1);
    EXPECT_EQ(segments.back().bytes, 400);
    EXPECT_DOUBLE_EQ(segments.back().width, 400);
    EXPECT_TRUE(segments.back().showsName);

    // A total of zero bytes: every segment takes the 6-point minimum.
    segments = stripSegments({0, 0, 0}, 300);
    for (const StripSegment& s : segments) {
        EXPECT_DOUBLE_EQ(s.width, 6);
        EXPECT_FALSE(s.showsSymbol);
    }
    EXPECT_TRUE(stripSegments({}, 300).empty());

    // Each width threshold: over 34 symbol and padding, over 70 size, over 110 name.
    struct Case {
        double w;
        bool symbol, size, name;
    };
    // A single segment has no gap and takes the full width, so w is the segment's own width. Each
    // limit is tried exactly and one above, because the comparison is strict.
    for (const Case c :
         {Case{34, false, false, false}, Case{35, true, false, false}, Case{70, true, false, false},
          Case{71, true, true, false}, Case{110, true, true, false}, Case{111, true, true, true}}) {
        const auto one = stripSegments({1}, c.w).front();
        EXPECT_EQ(one.showsSymbol, c.symbol) << c.w;
        EXPECT_EQ(one.isPadded, c.symbol) << c.w;
        EXPECT_EQ(one.showsSize, c.size) << c.w;
        EXPECT_EQ(one.showsName, c.name) << c.w;
    }
    // A tiny file still gets six points.
    EXPECT_DOUBLE_EQ(stripSegments({1'000'000, 1}, 504)[1].width, 6);

    // Splits at the space; a text without one is kept whole, with an empty unit.
    EXPECT_EQ(sizeParts(QStringLiteral("4.2 GB")), (std::pair{QStringLiteral("4.2"), QStringLiteral("GB")}));
    EXPECT_EQ(sizeParts(QStringLiteral("Zero")), (std::pair{QStringLiteral("Zero"), QString()}));
    EXPECT_TRUE(sizeTooltip(4096, 4096).isEmpty());
    EXPECT_TRUE(sizeTooltip(4000, 4096).startsWith(QStringLiteral("File size ")));
}

TEST(SleepingBlocks, SceneOrderSweepAndLighting) {
    const SleepingBlocks& blocks = SleepingBlocks::standard();
    // Read as a 3 by 3 grid with index 3 * row + column, the order rises with row + column: 0,
    // then 1 and 3, then 2, 6 and 4, then 5 and 7, then 8.
    EXPECT_EQ(blocks.depthOrder(0), (std::vector<int>{0, 1, 3, 2, 6, 4, 5, 7, 8}));

    const double expected[] = {0.500, 0.600, 0.707, 0.433, 0.545, 0.645, 0.277, 0.411, 0.522};
    const auto positions = blocks.sweepPositions(0);
    ASSERT_EQ(positions.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(positions[i], expected[i], 0.001) << i;

    // The first argument is how far the sweep has come, and lower positions light up earlier. At
    // 0.5, block 6 at 0.277 is fully lit, block 4 at 0.545 partly, and block 2 at 0.707 not yet.
    EXPECT_NEAR(SleepingBlocks::lit(0.5, positions[4]), 0.64, 0.01);
    EXPECT_EQ(SleepingBlocks::lit(0.5, positions[6]), 1);
    EXPECT_EQ(SleepingBlocks::lit(0.5, positions[2]), 0);
    EXPECT_EQ(SleepingBlocks::lit(0, positions[6]), 0);
    for (const double p : positions)
        EXPECT_EQ(SleepingBlocks::lit(1, p), 1);

    // Breathing only while waiting and swaying: 0.84 … 1 over 5 s.
    EXPECT_DOUBLE_EQ(SleepingBlocks::opacity(1.25, true, 0), 1);
    // The peak and the trough lie a quarter and three quarters into the 5 seconds, at 1.25 and
    // 3.75. A third argument of 0.2, or a false flag, holds the opacity at 1.
    EXPECT_NEAR(SleepingBlocks::opacity(3.75, true, 0), 0.84, 1e-9);
    EXPECT_EQ(SleepingBlocks::opacity(3.75, true, 0.2), 1);
    EXPECT_EQ(SleepingBlocks::opacity(3.75, false, 0), 1);
    EXPECT_EQ(SleepingBlocks::swayAngle(9, false), 0);
    EXPECT_NEAR(SleepingBlocks::swayAngle(9, true), 5, 1e-9);

    // The scene keeps its proportions in a wide view and is centred in it.
    const auto scene = blocks.scene(0, 1800, 560);
    EXPECT_EQ(scene.plate.size(), 4u);
    EXPECT_EQ(scene.grid.size(), 8u);
    EXPECT_EQ(scene.tagAnchors.size(), 2u);
    EXPECT_NEAR((scene.plate[0].x + scene.plate[2].x) / 2, 900, 1e-6);
    const auto narrow = blocks.scene(0, 900, 560);
    // The height is the same, so the scale is too, and the anchor moves by half the extra width:
    // (1800 - 900) / 2 = 450.
    EXPECT_NEAR(scene.lockAnchor.x - narrow.lockAnchor.x, 450, 1e-6);
    // Where the block changes, one of the two neighbouring faces must be a top, so side faces of
    // different blocks never follow each other directly. Starting at 1 gives each face a
    // predecessor.
    for (std::size_t i = 1; i < scene.faces.size(); ++i)
        EXPECT_TRUE(scene.faces[i].block == scene.faces[i - 1].block || scene.faces[i].isTop ||
                    scene.faces[i - 1].isTop);
}

} // namespace
} // namespace kelvarin
