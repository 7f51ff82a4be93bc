/*
 * Pins down the wording OverviewTexts gives for fixed input: the scope line, the headline in its
 * different forms, and the age of a scan.
 */
#include "Features/Overview/OverviewTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(OverviewTexts, ScopeLineOnlyForAFolderInsideAMountedVolume) {
    EXPECT_EQ(OverviewTexts::scopeText("/home/ada/Projects", false, true),
              QString("Only Projects was scanned"));
    // The line needs the second argument false and the third true; turning either around gives no
    // text at all.
    EXPECT_EQ(OverviewTexts::scopeText("/media/disk", true, true), std::nullopt);
    EXPECT_EQ(OverviewTexts::scopeText("/home/ada/Projects", false, false), std::nullopt);
}

TEST(OverviewTexts, HeadlineForms) {
    test::testApplication();
    VolumeCapacity volume;
    volume.name = "Data";
    volume.total = 2'000'000'000;
    volume.free = 500'000'000;
    // Counting wins even though a volume with a known capacity is passed as well.
    const auto counting = OverviewTexts::headline(true, 1000, 12, volume, "Disk");
    EXPECT_EQ(counting.form, OverviewTexts::Headline::Form::counting);
    EXPECT_EQ(counting.title, QString("Counting"));
    EXPECT_EQ(counting.detail, QString("12 files"));

    const auto free = OverviewTexts::headline(false, 0, 0, volume, "Named by note");
    EXPECT_EQ(free.form, OverviewTexts::Headline::Form::volume);
    EXPECT_EQ(free.title, QString("Named by note"));
    EXPECT_TRUE(free.detail.startsWith("free of "));
    EXPECT_TRUE(free.extra.isEmpty());
    // An empty name falls back to the volume's own, Data.
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, volume, "").title, QString("Data"));
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, volume, "x", QString("3 GB")).extra, QString("+3 GB"));
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, std::nullopt, "x").form,
              OverviewTexts::Headline::Form::empty);
}

TEST(OverviewTexts, ScannedSaysWhenRelativeToNow) {
    using namespace std::chrono;
    // The current time is an argument, so the result does not hang on the day the test runs; 30
    // hours is more than one day and less than two.
    const auto now = system_clock::time_point(seconds(1'800'000'000));
    EXPECT_EQ(OverviewTexts::scannedText(now - hours(30), now), QString("Scanned yesterday"));
}

} // namespace
} // namespace kelvarin
