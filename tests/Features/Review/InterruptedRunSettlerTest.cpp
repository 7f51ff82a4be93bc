/*
 * Records a session with one item in a history database, as a run that stopped early leaves it,
 * then lets a settler work on the same file and reads back what it wrote. The first store lives
 * only inside its block, so the settler's provider opens the history on its own afterwards. The
 * settler reports through a signal, which the test waits for before it reads the item and the
 * session.
 */
#include "Features/Review/InterruptedRunSettler.h"

#include "Cleanup/FileIdentityReader.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/Support/TempTree.h"

#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kelvarin {
namespace {

TEST(InterruptedRunSettler, SettlesWhatAStoppedRunLeftWithoutHoldingTheWindow) {
    test::testApplication();
    test::TempTree tree;
    const auto untouched = tree.text("docs/a.txt", "still here");
    const auto historyPath = tree.path("history/history.sqlite");
    Uuid sessionID;
    Uuid itemID = Uuid::random();
    {
        // A run that recorded its intent for one item and stopped before it moved it.
        auto store = HistoryStore::open(historyPath);
        ASSERT_TRUE(store.has_value());
        const auto session = (*store)->beginSession("review", 1);
        ASSERT_TRUE(session.has_value());
        sessionID = session->id;
        NewHistoryItem item;
        item.id = itemID;
        item.originalPath = untouched.string();
        // Measured from the file on disk, so the recorded identity is that of the file still lying
        // at its original path.
        item.identity = (*FileIdentityReader{}.measure(untouched.string()))->identity;
        item.sourceModule = "QZ-05";
        item.action = "moveToTrash";
        ASSERT_TRUE((*store)->addItem(item, sessionID, 2).has_value());
    }

    auto provider = test::historyAt(historyPath);
    HistoryQueue queue;
    const TrashEnvironment environment{tree.path("data"), {"/"}, ::getuid()};
    InterruptedRunSettler settler(
        queue, provider,
        [environment] {
            TrashLocator locator;
            locator.environment = environment;
            return locator;
        },
        [] { return 10.0; });
    // Empty means no signal yet, which a plain bool could not tell from a signal that carried
    // false.
    std::optional<bool> settled;
    QObject::connect(&settler, &InterruptedRunSettler::settled, [&](bool ok) { settled = ok; });
    settler.start();
    // The pass runs behind the queue, on its own thread: nothing is settled yet on return.
    EXPECT_FALSE(queue.isIdle());
    // Waiting this way keeps this thread's events running, which a sleep would not, and ends as
    // soon as the signal has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.has_value(); }, 10'000));
    EXPECT_TRUE(*settled);
    EXPECT_TRUE(queue.isIdle());

    const auto store = provider->store();
    ASSERT_TRUE(store.has_value());
    const auto item = (*store)->item(itemID);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->status, ItemStatus::skipped);
    EXPECT_EQ(item->reason, "interruptedNotMoved");
    const auto session = (*store)->session(sessionID);
    ASSERT_TRUE(session.has_value());
    EXPECT_TRUE(session->finishedAt.has_value());
    EXPECT_TRUE(session->interrupted);
}

} // namespace
} // namespace kelvarin
