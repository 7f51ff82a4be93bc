#include "Features/Trash/TrashModel.h"

#include "tests/Features/Trash/TrashModelHarness.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/DeadMountChild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The child side: the Trash page over the user's own Trash folders, read as the program reads
// them, beside a FUSE mount that never answers.
TEST(TrashBesideADeadMount, ChildLoadsThePageAndLetsAStuckModelGo) {
    auto child = test::DeadMountChild::begin();
    if (!child)
        GTEST_SKIP() << "runs only as the child of TheTrashPageLoadsAndItsEndDoesNotWaitOnTheMount";
    test::testApplication();
    child->tree().folder("home/user/.local/share/Trash/files", 0700);
    child->tree().text("home/user/.local/share/Trash/files/another clients.txt", "theirs");
    test::TrashModelHarness harness;
    bool loaded = false;
    harness.model.load([&] { loaded = true; });
    test::runUntil([&] { return loaded; });
    EXPECT_EQ(harness.model.stateName(), "loaded");
    EXPECT_EQ(harness.model.otherCount(), 1);

    // A read that waits on the mount's server: the model goes all the same, and so does the program.
    auto stuck = std::make_unique<TrashModel>(harness.provider, harness.queue, harness.recovery);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    stuck->setReader([dead = child->dead(), entered](const std::vector<HistoryItem>&, std::stop_token) {
        *entered = true;
        struct stat facts {};
        ::stat((dead + "/anything").c_str(), &facts);
        return TrashSnapshot{};
    });
    stuck->load();
    test::runUntil([&] { return entered->load(); });
    stuck.reset();
    test::DeadMountChild::end();
}

// The Trash page reads every Trash folder but those of a mount whose server never answers (a
// stale network mount, in the home or beside it), and a page whose read is stuck on such a mount
// goes without waiting for it, as does the program. A child that waits is killed and fails.
TEST(TrashBesideADeadMount, TheTrashPageLoadsAndItsEndDoesNotWaitOnTheMount) {
    const auto outcome =
        test::runBesideDeadMounts("TrashBesideADeadMount.ChildLoadsThePageAndLetsAStuckModelGo");
    if (outcome.couldNotMount)
        GTEST_SKIP() << test::cannotMountReason;
    EXPECT_EQ(outcome.failures, std::vector<std::string>{});
}

} // namespace
} // namespace kelvarin
