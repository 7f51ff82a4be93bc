/*
 * Pins the wording shown for folders a scan could not read: the reason text for one folder, the
 * value standing for everything not scanned, and the header above the list. The functions are
 * called with plain values, so no disk or running scan is involved.
 */
#include "Features/ScanSessions/UnreadableFolders.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvarin {
namespace {

using Reason = InaccessibleItem::Reason;

// The flag passed to reasonText says whether the disk is gone, and it changes only some reasons.
// EIO, ENXIO and a missing folder then read "Disk disconnected", while EBUSY, a refused permission
// and a replaced folder keep their own text.
TEST(UnreadableFolders, ReasonTextsDependOnWhetherTheDiskIsGone) {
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
        EXPECT_EQ(UnreadableFolders::reasonText(c.reason, false), QString(c.connected)) << c.reason.error;
        EXPECT_EQ(UnreadableFolders::reasonText(c.reason, true), QString(c.disconnected)) << c.reason.error;
    }
}

TEST(UnreadableFolders, NotScannedValuePrefersBytesThenRefusedFolders) {
    test::testApplication();
    EXPECT_EQ(UnreadableFolders::notScannedValue(0, 3), QString("3 folders"));
    EXPECT_EQ(UnreadableFolders::notScannedValue(0, 0), QString("None"));
    // A byte count above zero wins over the folder count. The exact size text is left open, and
    // only its digit 5 is required.
    EXPECT_NE(UnreadableFolders::notScannedValue(5000, 3), QString("3 folders"));
    EXPECT_TRUE(UnreadableFolders::notScannedValue(5000, 3).contains("5"));
    EXPECT_EQ(UnreadableFolders::header(800), QString("800 folders; their size is unknown."));
}

} // namespace
} // namespace kelvarin
