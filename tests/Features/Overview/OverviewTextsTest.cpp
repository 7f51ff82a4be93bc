#include "Features/Overview/OverviewTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvarin {
namespace {

using Reason = InaccessibleItem::Reason;

TEST(OverviewTexts, ReasonTextsDependOnWhetherTheDiskIsGone) {
    struct Case {
        Reason reason;
        const char* connected;
        const char* disconnected;
    };
    const Case cases[] = {
        {.reason = Reason::system(EIO),
         .connected = "Could not be read",
         .disconnected = "Disk disconnected"},
        {.reason = Reason::system(ENXIO),
         .connected = "Could not be read",
         .disconnected = "Disk disconnected"},
        {.reason = Reason::system(EBUSY),
         .connected = "Could not be read",
         .disconnected = "Could not be read"},
        {.reason = Reason::permissionDenied(), .connected = "No permission", .disconnected = "No permission"},
        {.reason = Reason::notFound(),
         .connected = "Disappeared during the scan",
         .disconnected = "Disk disconnected"},
        {.reason = Reason::notAFolder(),
         .connected = "Replaced during the scan",
         .disconnected = "Replaced during the scan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverviewTexts::reasonText(c.reason, false), QString(c.connected)) << c.reason.error;
        EXPECT_EQ(OverviewTexts::reasonText(c.reason, true), QString(c.disconnected)) << c.reason.error;
    }
}

TEST(OverviewTexts, NotScannedValuePrefersBytesThenRefusedFolders) {
    test::testApplication();
    EXPECT_EQ(OverviewTexts::notScannedValue(0, 3), QString("3 folders"));
    EXPECT_EQ(OverviewTexts::notScannedValue(0, 0), QString("None"));
    EXPECT_NE(OverviewTexts::notScannedValue(5000, 3), QString("3 folders"));
    EXPECT_TRUE(OverviewTexts::notScannedValue(5000, 3).contains("5"));
}

TEST(OverviewTexts, ScopeLineOnlyForAFolderInsideAMountedVolume) {
    EXPECT_EQ(OverviewTexts::scopeText("/home/ada/Projects", false, true),
              QString("Only Projects was scanned"));
    EXPECT_EQ(OverviewTexts::scopeText("/media/disk", true, true), std::nullopt);
    EXPECT_EQ(OverviewTexts::scopeText("/home/ada/Projects", false, false), std::nullopt);
}

TEST(OverviewTexts, HeadlineForms) {
    test::testApplication();
    VolumeCapacity volume;
    volume.name = "Data";
    volume.total = 2'000'000'000;
    volume.free = 500'000'000;
    const auto counting = OverviewTexts::headline(true, 1000, 12, volume, "Disk");
    EXPECT_EQ(counting.form, OverviewTexts::Headline::Form::counting);
    EXPECT_EQ(counting.title, QString("Counting"));
    EXPECT_EQ(counting.detail, QString("12 files"));

    const auto free = OverviewTexts::headline(false, 0, 0, volume, "Named by note");
    EXPECT_EQ(free.form, OverviewTexts::Headline::Form::volume);
    EXPECT_EQ(free.title, QString("Named by note"));
    EXPECT_TRUE(free.detail.startsWith("free of "));
    EXPECT_TRUE(free.extra.isEmpty());
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, volume, "").title, QString("Data"));
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, volume, "x", QString("3 GB")).extra, QString("+3 GB"));
    EXPECT_EQ(OverviewTexts::headline(false, 0, 0, std::nullopt, "x").form,
              OverviewTexts::Headline::Form::empty);
}

TEST(OverviewTexts, ScannedSaysWhenRelativeToNow) {
    using namespace std::chrono;
    const auto now = system_clock::time_point(seconds(1'800'000'000));
    EXPECT_EQ(OverviewTexts::scannedText(now - hours(30), now), QString("Scanned yesterday"));
}

} // namespace
} // namespace kelvarin
