/*
 * Pins the limits and defaults that a scan's settings fall back to, and the mapping from errno
 * values to the reasons reported for inaccessible items. Out-of-range numbers are clamped rather
 * than refused, so the cases check the value held afterwards.
 */
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ScanHooks.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvarin {
namespace {

// Returns default hooks with one change made, so a case fits in a single expression.
template <typename Change> ScanHooks withHooks(Change change) {
    ScanHooks hooks;
    change(hooks);
    return hooks;
}

TEST(ScanConfiguration, ConcurrencyStaysWithinOneToThirtyOne) {
    struct Case {
        std::int64_t given;
        std::int64_t held;
    };
    for (const Case c : {Case{0, 1}, {-5, 1}, {1, 1}, {31, 31}, {32, 31}, {1000, 31}}) {
        SCOPED_TRACE(c.given);
        ScanConfiguration configuration("/", 1'000'000, c.given);
        EXPECT_EQ(configuration.concurrency(), c.held);
    }
    ScanConfiguration configuration("/", 1'000'000, 4, ScanConfiguration::Priority::utility);
    // The setter clamps as the constructor does: 0 becomes 1 and 40 becomes 31.
    configuration.setConcurrency(0);
    EXPECT_EQ(configuration.concurrency(), 1);
    configuration.setConcurrency(40);
    EXPECT_EQ(configuration.concurrency(), 31);
}

TEST(ScanConfiguration, DefaultConcurrencyIsTheProcessorCountUpToEight) {
    EXPECT_EQ(ScanConfiguration::defaultConcurrency(4), 4);
    EXPECT_EQ(ScanConfiguration::defaultConcurrency(12), 8);
    // No given concurrency selects the default, so the expected value is worked out from the
    // machine running the test.
    EXPECT_EQ(ScanConfiguration("/", 1, std::nullopt).concurrency(),
              std::min<std::int64_t>(8, ScanConfiguration::activeProcessorCount()));
}

TEST(ScanHooks, DefaultsToATenthOfASecondAndNothingElse) {
    const ScanHooks hooks;
    EXPECT_EQ(hooks.progressInterval, std::chrono::milliseconds(100));
    EXPECT_EQ(hooks.previewCapacity, std::nullopt);
    EXPECT_EQ(hooks.effectivePreviewCapacity(), 4096);
    // A capacity below 1 counts as 1, whereas an unset one reads as 4096.
    EXPECT_EQ(withHooks([](ScanHooks& h) { h.previewCapacity = -3; }).effectivePreviewCapacity(), 1);
}

TEST(InaccessibleItemReason, FollowsTheErrnoRule) {
    using Reason = InaccessibleItem::Reason;
    EXPECT_EQ(Reason::fromErrno(ELOOP), Reason::notAFolder());
    EXPECT_EQ(Reason::fromErrno(ENOTDIR), Reason::notAFolder());
    EXPECT_EQ(Reason::fromErrno(EACCES), Reason::permissionDenied());
    EXPECT_EQ(Reason::fromErrno(EPERM), Reason::permissionDenied());
    EXPECT_EQ(Reason::fromErrno(ENOENT), Reason::notFound());
    // An errno without a reason of its own keeps its number, which is why system(5) and system(6)
    // differ.
    EXPECT_EQ(Reason::fromErrno(EIO), Reason::system(EIO));
    EXPECT_NE(Reason::system(5), Reason::system(6));
    EXPECT_EQ(describe(Reason::system(5)), "system(5)");
    EXPECT_EQ(Reason::fromReadError(DirectoryReadError::notADirectory()), Reason::notAFolder());
}

} // namespace
} // namespace kelvarin
