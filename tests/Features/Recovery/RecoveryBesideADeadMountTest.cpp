#include "Features/Recovery/RecoveryModel.h"

#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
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

// The child side: Recovery over a history with one item, the mounts judged as the program judges
// them, beside a FUSE mount that never answers.
TEST(RecoveryBesideADeadMount, ChildLoadsAndLetsAStuckModelGo) {
    auto child = test::DeadMountChild::begin();
    if (!child)
        GTEST_SKIP() << "runs only as the child of RecoveryLoadsAndItsEndDoesNotWaitOnTheMount";
    test::testApplication();
    auto history = test::historyAt(child->tree().path("history/history.sqlite"));
    {
        HistoryStore& store = **history->store();
        const auto session = store.beginSession("review", 1000);
        ASSERT_TRUE(session.has_value());
        const auto added = store.addItem(test::newItem(child->home() + "/old.txt"), session->id, 1000);
        ASSERT_TRUE(added.has_value());
        ASSERT_TRUE(
            store
                .recordOutcome(ItemOutcome::trashed(child->home() + "/.local/share/Trash/files/old.txt"),
                               added->id, 1000)
                .has_value());
    }
    HistoryQueue queue;
    {
        RecoveryModel model(history, queue);
        bool loaded = false;
        model.load([&] { loaded = true; });
        test::runUntil([&] { return loaded; });
        EXPECT_EQ(model.failure(), std::nullopt);
        EXPECT_EQ(model.entries().size(), 1u);
    }

    // A load whose look at the mounts waits on the mount's server: the model goes all the same, and
    // so does the program.
    auto stuck = std::make_unique<RecoveryModel>(history, queue);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    stuck->locator.mountedOverride = [dead = child->dead(), entered](const std::string&) {
        *entered = true;
        struct stat facts {};
        ::stat((dead + "/anything").c_str(), &facts);
        return false;
    };
    stuck->load();
    test::runUntil([&] { return entered->load(); });
    stuck.reset();
    test::DeadMountChild::end();
}

// Recovery reads the history and checks its items beside a mount whose server never answers (a
// stale network mount, in the home or beside it), and a model whose work is stuck on such a mount
// goes without waiting for it, as does the program. A child that waits is killed and fails.
TEST(RecoveryBesideADeadMount, RecoveryLoadsAndItsEndDoesNotWaitOnTheMount) {
    const auto outcome = test::runBesideDeadMounts("RecoveryBesideADeadMount.ChildLoadsAndLetsAStuckModelGo");
    if (outcome.couldNotMount)
        GTEST_SKIP() << test::cannotMountReason;
    EXPECT_EQ(outcome.failures, std::vector<std::string>{});
}

} // namespace
} // namespace kelvarin
