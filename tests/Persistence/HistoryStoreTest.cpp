/*
 * These tests drive the history store against a database file and check what each call returns,
 * what a later read finds, and often what a raw second connection sees. Items start as pending in
 * an open session, take an outcome, and may then be restored, lost, deleted or trashed again; a
 * change from the wrong status must leave the row as it was. Batches are held to the same rule as
 * a whole: one refused row undoes the rest. Later tests cover counts, list order, pruning, the
 * saved review list, a process killed during a write, and calls from several threads. Times are
 * plain numbers passed in by the tests, so results do not depend on the clock.
 */
#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvarin::test {
namespace {

// Adds to the shared fixture a way to get a stored item in a chosen status. It uses the store's
// own calls, so the row also carries the paths, reasons and times that such a status brings with
// it.
class HistoryStoreTest : public HistoryStoreFixture {
protected:
    // An item brought to `status` along the transitions a real run and its later steps use.
    HistoryItem itemIn(ItemStatus status) {
        // Each item gets its own session, which stays open, so items made by separate calls share
        // no session state.
        const auto session = begin();
        auto item = newItem("/home/u/item");
        const auto id = item.id;
        // ASSERT would return without a value, which does not compile in a function that returns
        // an item, so failures here are recorded with EXPECT and the function goes on.
        EXPECT_TRUE(store->addItem(item, session.id, 1000).has_value());
        auto outcome = [&](ItemOutcome o) { EXPECT_TRUE(store->recordOutcome(o, id, 1001).has_value()); };
        switch (status) {
        case ItemStatus::pending:
            break;
        case ItemStatus::trashed:
            outcome(ItemOutcome::trashed("/t/item"));
            break;
        case ItemStatus::failed:
            outcome(ItemOutcome::failed("permissionDenied"));
            break;
        case ItemStatus::skipped:
            outcome(ItemOutcome::skipped("changed"));
            break;
        case ItemStatus::needsReview:
            outcome(ItemOutcome::needsReview("changed"));
            break;
        case ItemStatus::unknown:
            outcome(ItemOutcome::unknown("moveUncertain"));
            break;
        case ItemStatus::cleanedByTool:
            outcome(ItemOutcome::cleanedByTool(5));
            break;
        // Restoring is refused from pending, so the item is trashed first. The same holds for
        // unavailable and deleting below.
        case ItemStatus::restored:
            outcome(ItemOutcome::trashed("/t/item"));
            EXPECT_TRUE(store->markRestored(id, "/home/u/item", 1002).has_value());
            break;
        case ItemStatus::unavailable:
            outcome(ItemOutcome::trashed("/t/item"));
            EXPECT_TRUE(store->markUnavailable(id, "trashEmptied", 1002).has_value());
            break;
        case ItemStatus::deleting:
            outcome(ItemOutcome::trashed("/t/item"));
            EXPECT_TRUE(store->markDeleting(id, 1002).has_value());
            break;
        // Deleted takes three changes after the insert: trashed at 1001, deleting at 1002, deleted
        // at 1003. Skipping deleting would be refused.
        case ItemStatus::deleted:
            outcome(ItemOutcome::trashed("/t/item"));
            EXPECT_TRUE(store->markDeleting(id, 1002).has_value());
            EXPECT_TRUE(store->markDeleted(id, 1003).has_value());
            break;
        }
        auto stored = store->item(id);
        EXPECT_TRUE(stored.has_value());
        // A status whose steps above stop short would otherwise let the calling test run from the
        // wrong starting point.
        EXPECT_EQ(stored->status, status);
        return *stored;
    }
};

// Eight operations are tried from each of the 11 statuses, 88 pairs in all. The table holds the
// permitted starting points, and a pair outside it has to fail.
TEST_F(HistoryStoreTest, EveryTransitionIsAllowedOnlyFromItsStartingStatuses) {
    using S = ItemStatus;
    struct Operation {
        const char* name;
        // The statuses from which run succeeds; from any other one the call must give
        // invalidTransition.
        std::set<ItemStatus> from;
        ItemStatus target;
        std::function<HistoryResult<HistoryItem>(HistoryStore&, const Uuid&)> run;
    };
    // A new way to change a status needs a row here, since the loops below test just what this
    // table lists. The last two rows are the two ways out of deleting: the copy is gone, or the
    // removal failed and the item counts as trashed again.
    const std::vector<Operation> operations = {
        {"recordOutcome(trashed)",
         {S::pending},
         S::trashed,
         [](HistoryStore& s, const Uuid& id) {
             return s.recordOutcome(ItemOutcome::trashed("/t/x"), id, 2000);
         }},
        {"recordOutcome(unknown)",
         {S::pending},
         S::unknown,
         [](HistoryStore& s, const Uuid& id) {
             return s.recordOutcome(ItemOutcome::unknown("r"), id, 2000);
         }},
        {"recordOutcome(cleanedByTool)",
         {S::pending},
         S::cleanedByTool,
         [](HistoryStore& s, const Uuid& id) {
             return s.recordOutcome(ItemOutcome::cleanedByTool(), id, 2000);
         }},
        {"markRestored",
         {S::trashed, S::unknown},
         S::restored,
         [](HistoryStore& s, const Uuid& id) { return s.markRestored(id, "/back", 2000); }},
        {"markUnavailable",
         {S::trashed, S::unknown},
         S::unavailable,
         [](HistoryStore& s, const Uuid& id) { return s.markUnavailable(id, "gone", 2000); }},
        {"markDeleting",
         {S::trashed},
         S::deleting,
         [](HistoryStore& s, const Uuid& id) { return s.markDeleting(id, 2000); }},
        {"markDeleted",
         {S::deleting},
         S::deleted,
         [](HistoryStore& s, const Uuid& id) { return s.markDeleted(id, 2000); }},
        {"markTrashed",
         {S::deleting},
         S::trashed,
         [](HistoryStore& s, const Uuid& id) { return s.markTrashed(id, "deleteFailed", 2000); }},
    };
    for (const auto& operation : operations) {
        for (const auto status : enumCases<ItemStatus>()) {
            SCOPED_TRACE(std::string(operation.name) + " from " + std::string(name(status)));
            // A fresh item for each pair keeps one successful change from altering the starting
            // status of the next.
            const auto before = itemIn(status);
            const auto result = operation.run(*store, before.id);
            if (operation.from.contains(status)) {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(result->status, operation.target);
                // itemIn uses times up to 1003, so 2000 can only come from the operation under
                // test.
                EXPECT_EQ(result->updatedAt, 2000);
                // The returned row has to equal the stored one in every field, not just in status.
                EXPECT_EQ(*store->item(before.id), *result);
            } else {
                ASSERT_FALSE(result.has_value());
                // The error carries the status that was found and the one that was wanted, for
                // example deleted and trashed for a late recordOutcome.
                EXPECT_EQ(result.error(),
                          HistoryStoreError(HistoryError::invalidTransition(status, operation.target)));
                // Comparing the whole row also catches a refused call that changed the time or the
                // reason.
                EXPECT_EQ(*store->item(before.id), before);
            }
        }
    }
}

TEST_F(HistoryStoreTest, TransitionsWriteOnlyTheirColumns) {
    // failed clears a Trash path the row held.
    auto pending = itemIn(ItemStatus::pending);
    // A pending item made by itemIn has no Trash path, so one is planted through a second
    // connection to show that failed clears it.
    RawDatabase(path()).exec("UPDATE items SET trash_path = '/stale' WHERE id = '" + pending.id.text() + "'");
    auto failed = store->recordOutcome(ItemOutcome::failed("permissionDenied: EACCES"), pending.id, 3000);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->trashPath, std::nullopt);
    EXPECT_EQ(failed->reason, "permissionDenied: EACCES");

    // cleanedByTool without bytes stores NULL bytes and no reason.
    auto tool = store->recordOutcome(ItemOutcome::cleanedByTool(), itemIn(ItemStatus::pending).id, 3000);
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->freedBytes, std::nullopt);
    EXPECT_EQ(tool->reason, std::nullopt);

    // unknown without a Trash path keeps NULL there; put back clears the reason, keeps the Trash path.
    auto unknownItem =
        store->recordOutcome(ItemOutcome::unknown("moveUncertain"), itemIn(ItemStatus::pending).id, 3000);
    ASSERT_TRUE(unknownItem.has_value());
    EXPECT_EQ(unknownItem->trashPath, std::nullopt);
    EXPECT_EQ(unknownItem->reason, "moveUncertain");
    // This item never had a Trash path, and the put back succeeds all the same: unknown is a
    // permitted start and the path is not required.
    auto restored = store->markRestored(unknownItem->id, "/home/u/back", 3001);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->reason, std::nullopt);
    EXPECT_EQ(restored->restoredPath, "/home/u/back");

    // Back from deleting to trashed keeps the earlier Trash path and carries the new reason.
    auto deleting = itemIn(ItemStatus::deleting);
    auto back = store->markTrashed(deleting.id, "deleteFailed", 3002);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->trashPath, "/t/item");
    EXPECT_EQ(back->reason, "deleteFailed");
    // A change of status moves the update time, while the time of creation stays that of the
    // insert.
    EXPECT_EQ(back->createdAt, deleting.createdAt);
}

// A volume's identity now replaces the one recorded only on rows the program may still act on;
// what is finished keeps what it recorded, and nothing but the volume changes. The volumes still
// acted on are those rows' alone.
TEST_F(HistoryStoreTest, AVolumesIdentityNowIsTakenOnlyByRowsStillActedOn) {
    // The flag says whether a row in that status takes the new volume. All 11 statuses are listed,
    // so a new one has to be placed here by hand.
    const std::vector<std::pair<ItemStatus, bool>> cases{
        {ItemStatus::pending, true},        {ItemStatus::trashed, true},
        {ItemStatus::unknown, true},        {ItemStatus::deleting, true},
        {ItemStatus::restored, false},      {ItemStatus::unavailable, false},
        {ItemStatus::deleted, false},       {ItemStatus::failed, false},
        {ItemStatus::skipped, false},       {ItemStatus::needsReview, false},
        {ItemStatus::cleanedByTool, false},
    };
    std::vector<HistoryItem> before;
    std::vector<VolumeUpdate> updates;
    for (const auto& [status, _] : cases) {
        before.push_back(itemIn(status));
        updates.push_back({before.back().id, "VOLUME-NOW"});
    }
    // The batch mixes rows that take the volume with rows that do not. Unlike a status change, a
    // row that does not qualify is passed over and the call still succeeds.
    ASSERT_TRUE(store->recordVolumes(updates).has_value());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(name(cases[i].first)));
        // The expected row is the old one with the volume alone replaced, so the update time has
        // to stay as well.
        HistoryItem expected = before[i];
        if (cases[i].second)
            expected.identity.volumeUUID = "VOLUME-NOW";
        EXPECT_EQ(store->item(before[i].id), expected);
    }
    // The seven finished rows still hold their earlier volume, which must not show up here.
    EXPECT_EQ(store->volumesStillActedOn(), std::set<std::string>{"VOLUME-NOW"});

    // A row taken for gone because its copy was missing may be found again, and takes it too.
    const HistoryItem missing = itemIn(ItemStatus::unavailable);
    ASSERT_TRUE(store->markUnavailable(itemIn(ItemStatus::trashed).id, "trashCopyMissing", 1003));
    // One row comes back, although several are unavailable by now.
    const auto gone = store->itemsMissingFromTrash();
    ASSERT_TRUE(gone && gone->size() == 1);
    // Both unavailable rows go into one batch: the first takes the new volume, the second is
    // passed over.
    const VolumeUpdate again[] = {{gone->front().id, "VOLUME-AGAIN"}, {missing.id, "VOLUME-AGAIN"}};
    ASSERT_TRUE(store->recordVolumes(again).has_value());
    EXPECT_EQ(store->item(gone->front().id)->identity.volumeUUID, "VOLUME-AGAIN");
    EXPECT_EQ(store->item(missing.id), missing) << "its reason was another";
    // The unavailable row with the missing copy counts as still acted on, next to the four rows
    // that took VOLUME-NOW earlier.
    EXPECT_EQ(store->volumesStillActedOn(), (std::set<std::string>{"VOLUME-AGAIN", "VOLUME-NOW"}));
}

// Only a row taken for gone because its copy was missing from the Trash is trashed again once its
// copy is found: its Trash path stays, its reason goes; any other row fails the batch, which then
// writes nothing.
TEST_F(HistoryStoreTest, OnlyARowWhoseCopyWasMissingIsFoundAgain) {
    // Kept from before the copy went missing, so that the end of the test can compare against the
    // row as it first was.
    const HistoryItem trashed = itemIn(ItemStatus::trashed);
    const auto missing = store->markUnavailable(trashed.id, "trashCopyMissing", 1003);
    ASSERT_TRUE(missing);
    const auto changed = store->markUnavailable(itemIn(ItemStatus::trashed).id, "trashCopyChanged", 1003);
    ASSERT_TRUE(changed);
    // The three refused rows differ in kind: unavailable for another reason, deleted, and still
    // trashed.
    for (const Uuid& refused :
         {changed->id, itemIn(ItemStatus::deleted).id, itemIn(ItemStatus::trashed).id}) {
        // The row that qualifies stands first, so a batch that wrote row by row without undoing
        // would leave it changed.
        const Uuid batch[] = {missing->id, refused};
        EXPECT_FALSE(store->markFoundAgain(batch, 2000));
        EXPECT_EQ(store->item(missing->id), missing);
    }
    const auto found = store->markFoundAgain(std::span(&missing->id, 1), 2000);
    ASSERT_TRUE(found && found->size() == 1);
    // After the round trip the row equals the original trashed one except for its time, which
    // means the reason is gone and the Trash path is back in use.
    HistoryItem expected = trashed;
    expected.updatedAt = 2000;
    EXPECT_EQ(found->front(), expected);
    EXPECT_EQ(store->item(changed->id), changed);
}

// A put back's place and the time before it made anything there are taken only by a row still in
// the Trash (any other is refused, unchanged, so nothing is made for it), with nothing yet seen of
// what it made there; what it then made is taken only for that same place. Forgetting the place
// clears both from such rows alone, and a restored row keeps where it went.
TEST_F(HistoryStoreTest, APutBacksPlaceIsRecordedAndForgottenOnlyForRowsInTheTrash) {
    // The flag marks the two statuses that count as in the Trash: trashed, and unknown, where the
    // item may have got there.
    const std::vector<std::pair<ItemStatus, bool>> cases{
        {ItemStatus::trashed, true},      {ItemStatus::unknown, true},   {ItemStatus::pending, false},
        {ItemStatus::restored, false},    {ItemStatus::deleting, false}, {ItemStatus::deleted, false},
        {ItemStatus::unavailable, false},
    };
    for (const auto& [status, inTrash] : cases) {
        SCOPED_TRACE(std::string(name(status)));
        const HistoryItem before = itemIn(status);
        // The fractional time shows that it is stored as given and not cut to whole seconds.
        const auto begun = store->recordPutBackBegun(before.id, "/home/u/back", 5000.25);
        HistoryItem expected = before;
        if (inTrash) {
            EXPECT_TRUE(begun.has_value());
            expected.restoredPath = "/home/u/back";
            expected.updatedAt = 5000.25;
            expected.placeholder = "";
        } else {
            ASSERT_FALSE(begun.has_value());
            ASSERT_NE(begun.error().history(), nullptr);
            // The row does exist here. A status outside the Trash is reported as itemNotFound and
            // not as invalidTransition, so callers cannot tell the two apart by this error.
            EXPECT_EQ(begun.error().history()->kind, HistoryError::Kind::itemNotFound);
        }
        EXPECT_EQ(store->item(before.id), expected);

        // Another place is refused for each status, even for a row in the Trash whose put back has
        // begun. This keeps what was made at one place from being tied to another.
        const auto elsewhere = store->recordPlaceholder(before.id, "/home/u/elsewhere", "1 2 3 4 5 6");
        ASSERT_FALSE(elsewhere.has_value());
        ASSERT_NE(elsewhere.error().history(), nullptr);
        EXPECT_EQ(elsewhere.error().history()->kind, HistoryError::Kind::itemNotFound);
        EXPECT_EQ(store->item(before.id), expected);
        // The same place as before is accepted, but just for rows whose put back could begin. The
        // update time stays 5000.25, as the comparison below shows.
        EXPECT_EQ(store->recordPlaceholder(before.id, "/home/u/back", "1 2 3 4 5 6").has_value(), inTrash);
        if (inTrash)
            expected.placeholder = "1 2 3 4 5 6";
        EXPECT_EQ(store->item(before.id), expected);

        const Uuid id = before.id;
        // Forgetting is no error for a row outside the Trash; the call succeeds and leaves that
        // row alone.
        ASSERT_TRUE(store->forgetPutBackDestinations(std::span(&id, 1)).has_value());
        if (inTrash) {
            expected.restoredPath.reset();
            expected.placeholder.reset();
        }
        // The restored item keeps "/home/u/item" as its place, and a row in the Trash loses both
        // fields but keeps its update time of 5000.25.
        EXPECT_EQ(store->item(before.id), expected);
    }
    // An id with no row at all is refused in the same call that refuses a wrong status.
    EXPECT_FALSE(store->recordPutBackBegun(Uuid::random(), "/home/u/back", 5000).has_value());
}

// A group that holds its pending rows gets the rows after its outcomes without reading them back:
// they are what a read finds, for every outcome; a held row that is no longer pending is still
// refused, and one that is not the outcome's row is read back.
TEST_F(HistoryStoreTest, OutcomesOverHeldRowsGiveWhatAReadFinds) {
    // The list has one entry for each kind of outcome, with unknown given a Trash path and
    // cleanedByTool both with and without a byte count, since the row is built differently for
    // each.
    const ItemOutcome outcomes[] = {ItemOutcome::trashed("/t/a"),
                                    ItemOutcome::failed("permissionDenied"),
                                    ItemOutcome::skipped("cancelled"),
                                    ItemOutcome::needsReview("changed"),
                                    ItemOutcome::unknown("moveUncertain", "/t/b"),
                                    ItemOutcome::cleanedByTool(7),
                                    ItemOutcome::cleanedByTool()};
    std::vector<HistoryItem> held;
    std::vector<OutcomeUpdate> updates;
    // held and updates grow together, so the pending row at index i belongs to the outcome at
    // index i.
    for (const auto& outcome : outcomes) {
        held.push_back(itemIn(ItemStatus::pending));
        updates.push_back({held.back().id, outcome});
    }
    // The last one's held copy is another row: it is read back.
    held.back() = itemIn(ItemStatus::pending);
    // The held rows save a read per outcome, so each returned row is the held copy with the
    // outcome applied to it.
    const auto recorded = store->recordOutcomes(updates, 4000.5, held);
    ASSERT_TRUE(recorded.has_value());
    ASSERT_EQ(recorded->size(), updates.size());
    for (std::size_t i = 0; i < updates.size(); ++i) {
        // If a column were written to the database but left out of the copy built in memory, or
        // the other way round, the two would differ here.
        EXPECT_EQ((*recorded)[i], store->item(updates[i].itemID).value()) << i;
        EXPECT_EQ((*recorded)[i].status, outcomes[i].status()) << i;
    }

    // Already recorded: the held pending copy does not let the change through again.
    const HistoryItem stale = held.front();
    const OutcomeUpdate again{stale.id, ItemOutcome::failed("x")};
    const auto refused = store->recordOutcomes(std::span(&again, 1), 4001, std::span(&stale, 1));
    ASSERT_FALSE(refused.has_value());
    // The status in the database decides and not the one in the held copy, so the second outcome
    // does not replace the first.
    EXPECT_EQ(store->item(stale.id)->status, ItemStatus::trashed);
}

TEST_F(HistoryStoreTest, UnknownIdsAndFinishedSessionsAreRefusedWithoutWriting) {
    const auto missing = Uuid::random();
    EXPECT_EQ(store->session(missing).error(), HistoryStoreError(HistoryError::sessionNotFound(missing)));
    EXPECT_EQ(store->item(missing).error(), HistoryStoreError(HistoryError::itemNotFound(missing)));
    // Listing the items of an unknown session is an error, while asking for the companions of an
    // unknown item further down gives an empty list.
    EXPECT_EQ(store->items(missing).error(), HistoryStoreError(HistoryError::sessionNotFound(missing)));
    EXPECT_EQ(store->markDeleting(missing, 1).error(),
              HistoryStoreError(HistoryError::itemNotFound(missing)));
    EXPECT_EQ(store->addItem(newItem("/a"), missing, 1).error(),
              HistoryStoreError(HistoryError::sessionNotFound(missing)));
    EXPECT_EQ(store->finishSession(missing, 1, false).error(),
              HistoryStoreError(HistoryError::sessionNotFound(missing)));
    auto companions = store->companions(missing);
    ASSERT_TRUE(companions.has_value());
    EXPECT_TRUE(companions->empty());

    // From here on the session exists but is finished, which is a different error from an unknown
    // one and blocks new rows of both kinds as well as a second finish.
    const auto session = begin();
    ASSERT_TRUE(store->finishSession(session.id, 2000, false).has_value());
    EXPECT_EQ(store->finishSession(session.id, 2001, false).error(),
              HistoryStoreError(HistoryError::sessionFinished(session.id)));
    EXPECT_EQ(store->addItem(newItem("/a"), session.id, 2002).error(),
              HistoryStoreError(HistoryError::sessionFinished(session.id)));
    EXPECT_EQ(
        store->addUnprocessedItem(newItem("/b"), session.id, UnprocessedStatus::skipped, "r", 2002).error(),
        HistoryStoreError(HistoryError::sessionFinished(session.id)));
    // Every add in this test was refused, so a single row here would mean that one wrote before
    // its check.
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 0);
}

// Six batch calls are run in four shapes, 24 combinations. Each must either change all its rows
// and return them in the order given, or leave the table exactly as it was.
TEST_F(HistoryStoreTest, ABatchOfStatusChangesWritesEveryRowOrNone) {
    using S = ItemStatus;
    using Batch =
        std::function<HistoryResult<std::vector<HistoryItem>>(HistoryStore&, const std::vector<Uuid>&)>;
    struct Operation {
        const char* name;
        ItemStatus from;
        ItemStatus target;
        Batch run;
    };
    // The lambdas turn a plain list of ids into the update type of each call, so the loop below
    // can treat all six alike.
    const Operation operations[] = {
        {"recordOutcomes", S::pending, S::trashed,
         [](HistoryStore& s, const std::vector<Uuid>& ids) {
             std::vector<OutcomeUpdate> updates;
             for (const auto& id : ids)
                 updates.push_back({id, ItemOutcome::trashed("/t/" + id.text())});
             return s.recordOutcomes(updates, 3000);
         }},
        {"markRestored", S::trashed, S::restored,
         [](HistoryStore& s, const std::vector<Uuid>& ids) {
             std::vector<RestoredUpdate> updates;
             for (const auto& id : ids)
                 updates.push_back({id, "/back/" + id.text()});
             return s.markRestored(updates, 3000);
         }},
        {"markUnavailable", S::unknown, S::unavailable,
         [](HistoryStore& s, const std::vector<Uuid>& ids) {
             std::vector<ReasonUpdate> updates;
             for (const auto& id : ids)
                 updates.push_back({id, "trashCopyMissing"});
             return s.markUnavailable(updates, 3000);
         }},
        {"markDeleting", S::trashed, S::deleting,
         [](HistoryStore& s, const std::vector<Uuid>& ids) { return s.markDeleting(ids, 3000); }},
        {"markDeleted", S::deleting, S::deleted,
         [](HistoryStore& s, const std::vector<Uuid>& ids) { return s.markDeleted(ids, 3000); }},
        {"markTrashed", S::deleting, S::trashed,
         [](HistoryStore& s, const std::vector<Uuid>& ids) {
             std::vector<ReasonUpdate> updates;
             for (const auto& id : ids)
                 updates.push_back({id, "deleteFailed: busy"});
             return s.markTrashed(updates, 3000);
         }},
    };
    struct Shape {
        const char* name;
        int rows;
        std::optional<int> failing = std::nullopt; // this row is final already: its change is refused
    };
    // The refused row is the fourth of six, with valid rows on both sides of it.
    const Shape shapes[] = {
        {.name = "an empty batch", .rows = 0},
        {.name = "one row", .rows = 1},
        {.name = "many rows", .rows = 6},
        {.name = "a row that fails its check", .rows = 6, .failing = 3},
    };
    for (const auto& operation : operations) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(operation.name) + ", " + shape.name);
            // An empty failing compares unequal to any index, so the ordinary shapes get no failed
            // row. A failed row is no permitted start for any of the six calls, which makes one
            // bad status enough for all of them.
            std::vector<Uuid> ids;
            for (int i = 0; i < shape.rows; ++i)
                ids.push_back(itemIn(shape.failing == i ? S::failed : operation.from).id);
            // Taken after the items are made and through a separate connection, so it shows
            // committed rows and not what the store believes.
            const auto before = RawDatabase(path()).rows("items");
            const auto result = operation.run(*store, ids);
            if (shape.failing) {
                ASSERT_FALSE(result.has_value());
                // The error names the status of the row at fault, even though the other five were
                // fine.
                EXPECT_EQ(result.error(),
                          HistoryStoreError(HistoryError::invalidTransition(S::failed, operation.target)));
                EXPECT_EQ(RawDatabase(path()).rows("items"), before) << "part of a failed batch was written";
                continue;
            }
            ASSERT_TRUE(result.has_value());
            ASSERT_EQ(result->size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Callers may pair results with their input by index.
                EXPECT_EQ((*result)[i].id, ids[i]);
                EXPECT_EQ((*result)[i].status, operation.target);
                EXPECT_EQ((*result)[i].updatedAt, 3000);
                EXPECT_EQ(store->item(ids[i])->status, operation.target);
            }
            // An empty batch succeeds and touches nothing.
            if (ids.empty()) {
                EXPECT_EQ(RawDatabase(path()).rows("items"), before);
            }
        }
    }
}

// New rows follow the same rule as status changes, with the failure coming from the database's
// primary key and not from a check of the history.
TEST_F(HistoryStoreTest, ABatchOfNewRowsWritesEveryRowOrNone) {
    const auto session = begin();
    const auto existing = add(session, newItem("/home/u/existing"));
    struct Case {
        const char* name;
        std::vector<NewHistoryRow> rows;
        std::optional<int> error = std::nullopt; // the database's extended result code
    };
    // Without a status the row becomes a pending item; with one it is recorded as skipped or
    // needing review, together with its reason.
    const auto row = [](const char* path, std::optional<UnprocessedStatus> status = std::nullopt,
                        std::string reason = {}) {
        return NewHistoryRow{newItem(path), status, std::move(reason)};
    };
    // The item is new except for its id, so the primary key is what it violates. It stands between
    // two good rows in the last case.
    NewHistoryRow duplicate = row("/home/u/again");
    duplicate.item.id = existing.id;
    const Case cases[] = {
        {.name = "an empty batch", .rows = {}},
        {.name = "one row", .rows = {row("/home/u/one")}},
        {.name = "many rows, pending and recorded without acting",
         .rows = {row("/home/u/a"), row("/home/u/b", UnprocessedStatus::needsReview, "changedSize: 1 -> 2"),
                  row("/home/u/c"), row("/home/u/d", UnprocessedStatus::skipped, "cancelled")}},
        {.name = "a row whose id is taken",
         .rows = {row("/home/u/e"), duplicate, row("/home/u/f")},
         .error = SQLITE_CONSTRAINT_PRIMARYKEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = RawDatabase(path()).rows("items");
        const auto result = store->addItems(c.rows, session.id, 2000);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            // The error tells its source: database() is set for a failure in SQLite, history() for
            // a broken rule of the history.
            ASSERT_TRUE(result.error().database());
            EXPECT_EQ(result.error().database()->extendedResultCode, *c.error);
            EXPECT_EQ(RawDatabase(path()).rows("items"), before) << "part of a failed batch was written";
            continue;
        }
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto& stored = (*result)[i];
            EXPECT_EQ(stored.id, c.rows[i].item.id);
            EXPECT_EQ(stored.originalPath, c.rows[i].item.originalPath);
            EXPECT_EQ(stored.status,
                      c.rows[i].unprocessed ? itemStatus(*c.rows[i].unprocessed) : ItemStatus::pending);
            // A pending row has no reason at all, even though the row passed in holds a string for
            // it.
            EXPECT_EQ(stored.reason, c.rows[i].unprocessed ? std::optional(c.rows[i].reason) : std::nullopt);
            EXPECT_EQ(stored.createdAt, 2000);
        }
        // The table has to grow by exactly the size of the batch, so no row is written twice or
        // beside it.
        EXPECT_EQ(RawDatabase(path()).rows("items").size(), before.size() + c.rows.size());
    }
    // Rows list in the order the batch gave them.
    const auto listed = store->items(session.id);
    ASSERT_TRUE(listed.has_value());
    std::vector<std::string> paths;
    for (const auto& item : *listed)
        paths.push_back(item.originalPath);
    EXPECT_EQ(paths, (std::vector<std::string>{"/home/u/existing", "/home/u/one", "/home/u/a", "/home/u/b",
                                               "/home/u/c", "/home/u/d"}));

    // Even a single good row is refused once the session is finished.
    ASSERT_TRUE(store->finishSession(session.id, 2500, false).has_value());
    EXPECT_EQ(store->addItems(std::vector{row("/home/u/late")}, session.id, 2600).error(),
              HistoryStoreError(HistoryError::sessionFinished(session.id)));
}

// One group's outcomes and the next group's rows in one transaction: both parts or neither.
TEST_F(HistoryStoreTest, OutcomesAndTheNextRowsAreWrittenTogetherOrNotAtAll) {
    const auto session = begin();
    const auto taken = add(session, newItem("/home/u/taken"));
    struct Case {
        const char* name;
        int outcomes;
        std::vector<const char*> rows;
        bool outcomeRefused = false; // the last outcome's row is final already
        bool rowTaken = false;       // the last row reuses an id
    };
    // The last two cases fail in different halves of the call, so each half is seen to be undone
    // when the other one is at fault.
    const Case cases[] = {
        {.name = "nothing", .outcomes = 0, .rows = {}},
        {.name = "outcomes only", .outcomes = 3, .rows = {}},
        {.name = "rows only", .outcomes = 0, .rows = {"/home/u/r1", "/home/u/r2"}},
        {.name = "both", .outcomes = 2, .rows = {"/home/u/r3"}},
        {.name = "an outcome that fails its check",
         .outcomes = 3,
         .rows = {"/home/u/r4"},
         .outcomeRefused = true},
        {.name = "a row that fails", .outcomes = 2, .rows = {"/home/u/r5", "/home/u/r6"}, .rowTaken = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OutcomeUpdate> outcomes;
        // The outcomes need stored pending rows to act on, so these are added anew for each case.
        for (int i = 0; i < c.outcomes; ++i) {
            const auto item = add(session, newItem("/home/u/moved" + std::to_string(i)));
            // With three outcomes the item at index 2 is made final beforehand, so the first two
            // are valid and must still not be written.
            if (c.outcomeRefused && i + 1 == c.outcomes) {
                ASSERT_TRUE(store->recordOutcome(ItemOutcome::failed("busy"), item.id, 1500));
            }
            outcomes.push_back({item.id, ItemOutcome::trashed("/t/" + item.id.text())});
        }
        std::vector<NewHistoryRow> rows;
        for (const char* path : c.rows)
            rows.push_back({newItem(path), std::nullopt, {}});
        // The clash is in the last new row, so the two valid outcomes and the row before it all
        // have to be undone.
        if (c.rowTaken)
            rows.back().item.id = taken.id;
        const auto before = RawDatabase(path()).rows("items");
        const auto written = store->recordOutcomesAndAddItems(outcomes, rows, session.id, 2000);
        if (c.outcomeRefused || c.rowTaken) {
            EXPECT_FALSE(written.has_value());
            EXPECT_EQ(RawDatabase(path()).rows("items"), before) << "part of a failed batch was written";
            continue;
        }
        ASSERT_TRUE(written.has_value());
        ASSERT_EQ(written->recorded.size(), outcomes.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(written->recorded[i].id, outcomes[i].itemID);
            EXPECT_EQ(written->recorded[i].status, ItemStatus::trashed);
            EXPECT_EQ(store->item(outcomes[i].itemID)->status, ItemStatus::trashed);
        }
        ASSERT_EQ(written->added.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(written->added[i].originalPath, rows[i].item.originalPath);
            EXPECT_EQ(written->added[i].status, ItemStatus::pending);
        }
        // Outcomes change rows that exist already and only the new rows add to the count: the case
        // with both has two outcomes and one row, and grows the table by one.
        EXPECT_EQ(RawDatabase(path()).rows("items").size(), before.size() + rows.size());
    }
}

// One group's removal outcomes and the next group's marks as deleting in one transaction: all or none.
TEST_F(HistoryStoreTest, RemovalOutcomesAndTheNextMarksAreWrittenTogetherOrNotAtAll) {
    using S = ItemStatus;
    struct Case {
        const char* name;
        int deleted;
        int trashed;
        int deleting;
        std::optional<S> refusedLast = std::nullopt; // the last row of all is in this status instead
    };
    // Deleted and trashed rows must start as deleting, and rows to be marked must start as
    // trashed. The last two cases put one row in a status that breaks this.
    const Case cases[] = {
        {.name = "nothing", .deleted = 0, .trashed = 0, .deleting = 0},
        {.name = "marks only", .deleted = 0, .trashed = 0, .deleting = 3},
        {.name = "outcomes only", .deleted = 2, .trashed = 1, .deleting = 0},
        {.name = "all three", .deleted = 3, .trashed = 2, .deleting = 4},
        {.name = "a mark that fails its check",
         .deleted = 2,
         .trashed = 1,
         .deleting = 3,
         .refusedLast = S::deleted},
        {.name = "an outcome that fails its check",
         .deleted = 3,
         .trashed = 0,
         .deleting = 0,
         .refusedLast = S::trashed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One index runs over all three lists. With 3, 2 and 4 rows, indexes 0 to 2 are deleted, 3
        // and 4 go back to trashed, and 5 to 8 are marked as deleting.
        const int total = c.deleted + c.trashed + c.deleting;
        std::vector<Uuid> deleted, deleting;
        std::vector<ReasonUpdate> trashed;
        for (int i = 0; i < total; ++i) {
            // The refused row is the last of the whole run: index 5 of 6 is a mark on a deleted
            // row, index 2 of 3 is a deletion of a row that is merely trashed.
            const bool refused = c.refusedLast && i + 1 == total;
            if (i < c.deleted)
                deleted.push_back(itemIn(refused ? *c.refusedLast : S::deleting).id);
            else if (i < c.deleted + c.trashed)
                trashed.push_back({itemIn(refused ? *c.refusedLast : S::deleting).id, "deleteFailed: busy"});
            else
                deleting.push_back(itemIn(refused ? *c.refusedLast : S::trashed).id);
        }
        const auto before = RawDatabase(path()).rows("items");
        const auto written = store->markRemovalsAndDeleting(deleted, trashed, deleting, 4000);
        if (c.refusedLast) {
            // The five or two valid rows before the refused one must stay unwritten too, which the
            // comparison of the whole table shows.
            EXPECT_FALSE(written.has_value());
            EXPECT_EQ(RawDatabase(path()).rows("items"), before) << "part of a failed batch was written";
            continue;
        }
        ASSERT_TRUE(written.has_value());
        // A failed ASSERT in here leaves just the lambda, so the checks after the call still run.
        const auto expect = [&](const std::vector<HistoryItem>& rows, const std::vector<Uuid>& ids,
                                S status) {
            ASSERT_EQ(rows.size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                EXPECT_EQ(rows[i].id, ids[i]);
                EXPECT_EQ(rows[i].status, status);
                EXPECT_EQ(rows[i].updatedAt, 4000);
                EXPECT_EQ(store->item(ids[i])->status, status);
            }
        };
        expect(written->deleted, deleted, S::deleted);
        // The trashed updates pair an id with a reason, so the ids are taken out to use the same
        // check as for the other two lists.
        std::vector<Uuid> trashedIDs;
        for (const auto& update : trashed)
            trashedIDs.push_back(update.itemID);
        expect(written->trashed, trashedIDs, S::trashed);
        for (const auto& row : written->trashed)
            EXPECT_EQ(row.reason, "deleteFailed: busy");
        expect(written->deleting, deleting, S::deleting);
        // With nothing to do the call succeeds and leaves the table alone.
        if (total == 0) {
            EXPECT_EQ(RawDatabase(path()).rows("items"), before);
        }
    }
}

// A group's read of its rows answers each id as the single reads do.
TEST_F(HistoryStoreTest, AGroupReadAnswersEachIdAsTheSingleReadsDo) {
    const auto session = begin();
    const auto owner = add(session, newItem("/home/u/photo.heic"));
    // Two companions point at the photo, so the group read has to collect several rows for one id.
    for (const char* path : {"/home/u/photo.xmp", "/home/u/photo.aae"}) {
        auto companion = newItem(path);
        companion.companionOf = owner.id;
        add(session, companion);
    }
    const auto alone = add(session, newItem("/home/u/alone"));
    const Uuid missing = Uuid::random();
    EXPECT_TRUE(store->itemsAndCompanions({})->empty());
    // The list holds an unknown id and the same owner twice: each position gets its own answer,
    // without repeats being merged or gaps closed up.
    const std::vector<Uuid> ids{owner.id, missing, alone.id, owner.id};
    const auto read = store->itemsAndCompanions(ids);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // The comparison covers the error as well as the value, so the unknown id must give the
        // same error as a single read.
        EXPECT_EQ((*read)[i].item, store->item(ids[i]));
        const auto companions = store->companions(ids[i]);
        ASSERT_TRUE(companions.has_value());
        EXPECT_EQ((*read)[i].companions, *companions);
    }
    // An unknown id fails in its own entry and leaves the read as a whole successful.
    EXPECT_EQ((*read)[1].item.error(), HistoryStoreError(HistoryError::itemNotFound(missing)));
    EXPECT_EQ((*read)[0].companions.size(), 2u);
}

TEST_F(HistoryStoreTest, AddedItemsReadBackWithEveryField) {
    const auto session = begin(500);
    // Size 12 and allocated size 4096 differ, so the check on bytes() below can tell them apart.
    auto item = newItem("/home/u/Library/Caches/x", 7, 12, 4096);
    item.companionOf = std::nullopt;
    item.object = HistoryObject{"dockerImage", "sha256:abc", "nginx:latest", "default"};
    auto added = store->addItem(item, session.id, 600.5);
    ASSERT_TRUE(added.has_value());
    // Written out field by field so that two swapped columns show up. Both times are 600.5,
    // because a new row counts as last changed when it is made.
    const HistoryItem expected{item.id,
                               session.id,
                               item.originalPath,
                               std::nullopt,
                               std::nullopt,
                               item.identity,
                               4096,
                               "caches.chrome",
                               "QZ-06",
                               "moveToTrash",
                               ItemStatus::pending,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt,
                               item.object,
                               600.5,
                               600.5};
    EXPECT_EQ(*added, expected);
    EXPECT_EQ(added->bytes(), 4096);

    auto unprocessed = store->addUnprocessedItem(newItem("/b"), session.id, UnprocessedStatus::needsReview,
                                                 "applicationRunning: Chrome", 601);
    ASSERT_TRUE(unprocessed.has_value());
    EXPECT_EQ(unprocessed->status, ItemStatus::needsReview);
    EXPECT_EQ(unprocessed->reason, "applicationRunning: Chrome");

    // A duplicate id is the database's own error, reported and not written.
    auto duplicate = store->addItem(item, session.id, 602);
    ASSERT_FALSE(duplicate.has_value());
    ASSERT_NE(duplicate.error().database(), nullptr);
    // This is the general constraint code; the test of new batches compares the extended code,
    // which names the primary key.
    EXPECT_EQ(duplicate.error().database()->resultCode, SQLITE_CONSTRAINT);
    // The two rows are the item and the unprocessed one, so the duplicate neither added a row nor
    // replaced one.
    EXPECT_EQ(store->items(session.id)->size(), 2u);

    // What a write hands back is what a read finds, for every kind of row a batch writes.
    auto companion = newItem("/home/u/.cache/y", 8, 0);
    // The allocated size and the rule are taken away so that empty columns are compared too, not
    // just filled ones.
    companion.allocatedSize.reset();
    companion.ruleID.reset();
    companion.companionOf = item.id;
    // The first row is pending and comes with a path in the Trash and a companion link; the second
    // is recorded as skipped and has neither.
    const NewHistoryRow rows[] = {{companion, std::nullopt, {}, "/home/u/.local/share/Trash/files/y"},
                                  {newItem("/c"), UnprocessedStatus::skipped, "cancelled", std::nullopt}};
    const auto batch = store->addItems(rows, session.id, 603.25);
    ASSERT_TRUE(batch.has_value());
    for (const HistoryItem& written : {*added, *unprocessed, (*batch)[0], (*batch)[1]})
        EXPECT_EQ(written, store->item(written.id).value()) << written.originalPath;
}

TEST_F(HistoryStoreTest, FileNumbersOfAllSixtyFourBitsRoundTrip) {
    const auto session = begin();
    // The values lie around the point where the top bit is set, which is where a signed column
    // changes sign, plus both ends of the range.
    const std::uint64_t numbers[] = {0, 1, (1ULL << 63) - 1, 1ULL << 63, (1ULL << 63) + 1, UINT64_MAX};
    for (const auto number : numbers) {
        SCOPED_TRACE(number);
        const auto item = add(session, newItem("/f", number));
        EXPECT_EQ(store->item(item.id)->identity.inode, number);
        // SQLite integers are signed, so the raw column shows how the number is really kept.
        const auto stored =
            RawDatabase(path()).integer("SELECT inode FROM items WHERE id = '" + item.id.text() + "'");
        // The bits are stored unchanged and read as signed: 2^63 becomes the lowest negative value
        // and UINT64_MAX becomes -1. SQL that compares or sorts this column therefore sees large
        // numbers as negative.
        EXPECT_EQ(stored, static_cast<std::int64_t>(number));
        EXPECT_EQ(stored < 0, number >= (1ULL << 63));
    }
}

TEST_F(HistoryStoreTest, FinishingCountsMainItemsAndTrashedBytesOfCompanionsToo) {
    const auto session = begin();
    // Size 12 with 10 allocated, so this item adds 10 to the trashed bytes.
    const auto main = add(session, newItem("/a", 1, 12, 10));
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/a"), main.id, 1001).has_value());
    // A failed item is counted, but its 60 bytes must not enter any sum.
    const auto failing = add(session, newItem("/b", 2, 50, 60));
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::failed("busy"), failing.id, 1001).has_value());
    // The companion has no allocated size, so its logical size of 5 is what counts.
    auto companion = newItem("/a.companion", 3, 5);
    companion.companionOf = main.id;
    const auto companionItem = add(session, companion);
    ASSERT_TRUE(
        store->recordOutcome(ItemOutcome::trashed("/t/a.companion"), companionItem.id, 1002).has_value());

    auto finished = store->finishSession(session.id, 1100, false);
    ASSERT_TRUE(finished.has_value());
    // Three rows were added, yet the total is 2, one trashed and one failed, because a companion
    // is not counted as an item of its own.
    EXPECT_EQ(finished->counts, (SessionCounts{2, 1, 1, 0, 0, 0, 0}));
    // Bytes do include the companion: 10 + 5.
    EXPECT_EQ(finished->trashedBytes, 15);
    EXPECT_EQ(finished->freedBytes, 0);
    EXPECT_EQ(finished->finishedAt, 1100);
    EXPECT_FALSE(finished->interrupted);
    EXPECT_EQ(*store->companions(main.id), std::vector{*store->item(companionItem.id)});

    // Tools: an item without a byte count adds 0 to the freed bytes and 1 to the count.
    const auto tools = begin(2000);
    const auto withBytes = add(tools, newItem("/docker/a"));
    const auto withoutBytes = add(tools, newItem("/docker/b"));
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::cleanedByTool(300), withBytes.id, 2001).has_value());
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::cleanedByTool(), withoutBytes.id, 2001).has_value());
    // Left pending on purpose: it is part of the total of 3 but of no outcome, and it is still
    // pending after the session ends.
    const auto pending = add(tools, newItem("/docker/c"));
    auto interrupted = store->finishSession(tools.id, 2100, true);
    ASSERT_TRUE(interrupted.has_value());
    EXPECT_EQ(interrupted->counts, (SessionCounts{3, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(interrupted->freedBytes, 300);
    EXPECT_TRUE(interrupted->interrupted);

    // Counts are fixed at finishing; later changes leave them.
    ASSERT_TRUE(store->markRestored(main.id, "/a", 3000).has_value());
    EXPECT_EQ(store->session(session.id)->counts.trashed, 1);
    // Finishing a session, even as interrupted, does not settle its pending items; they are still
    // found afterwards.
    EXPECT_EQ(store->pendingItems()->size(), 1u);
    EXPECT_EQ(store->pendingItems()->front().id, pending.id);
}

TEST_F(HistoryStoreTest, ListsOrderTiesByInsertion) {
    // Two sessions share a start time, so their order rests on insertion alone.
    const auto first = begin(100);
    const auto second = begin(100);
    const auto newer = begin(200);
    ASSERT_TRUE(store->finishSession(first.id, 300, false).has_value());
    auto all = store->sessions();
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    // Sessions come newest first, and of two with the same start the later insert comes first.
    EXPECT_EQ((*all)[0].id, newer.id);
    EXPECT_EQ((*all)[1].id, second.id);
    EXPECT_EQ((*all)[2].id, first.id);
    auto open = store->unfinishedSessions();
    ASSERT_EQ(open->size(), 2u);
    EXPECT_EQ((*open)[0].id, newer.id);
    EXPECT_EQ((*open)[1].id, second.id);

    const auto a = add(second, newItem("/a"), 50);
    const auto b = add(second, newItem("/b"), 50);
    // Inserted last but created earliest, so it tells order by time from order by insertion.
    const auto c = add(second, newItem("/c"), 40);
    auto items = store->items(second.id);
    ASSERT_EQ(items->size(), 3u);
    // Items run the other way from sessions: oldest first, and ties in the order they were added.
    EXPECT_EQ((*items)[0].id, c.id);
    EXPECT_EQ((*items)[1].id, a.id);
    EXPECT_EQ((*items)[2].id, b.id);

    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/a"), a.id, 60).has_value());
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::unknown("r", "/t/c"), c.id, 60).has_value());
    auto inTrash = store->itemsInTrash();
    ASSERT_EQ(inTrash->size(), 2u);
    // Both outcomes have the time 60, so c at 40 before a at 50 follows from when the items were
    // created.
    EXPECT_EQ((*inTrash)[0].id, c.id);
    EXPECT_EQ((*inTrash)[1].id, a.id);
    ASSERT_TRUE(store->markDeleting(a.id, 70).has_value());
    EXPECT_EQ(store->deletingItems()->front().id, a.id);
}

TEST_F(HistoryStoreTest, PruningKeepsProtectedAndRecentSessionsAndCountsSessionsOnly) {
    // Builds one finished session whose main item is in the given status, or one without items
    // when no status is given.
    auto finishedWith = [&](double started, std::optional<ItemStatus> status) {
        const auto session = begin(started);
        if (status) {
            const auto target = *status;
            const auto item = add(session, newItem("/x"), started);
            // Pending needs no further step, while restored and deleting both pass through trashed
            // first.
            if (target != ItemStatus::pending) {
                ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/x"), item.id, started).has_value());
                if (target == ItemStatus::restored) {
                    ASSERT_TRUE(store->markRestored(item.id, "/x", started).has_value());
                }
                if (target == ItemStatus::deleting) {
                    ASSERT_TRUE(store->markDeleting(item.id, started).has_value());
                }
            }
            add(session, newItem("/y"), started); // a second item, so cascades are seen to take several
            // Both items have the same time, so the last one listed is the second insert. It is
            // settled as skipped so that it cannot be what protects the session.
            ASSERT_TRUE(
                store->recordOutcome(ItemOutcome::skipped("r"), store->items(session.id)->back().id, started)
                    .has_value());
        }
        ASSERT_TRUE(store->finishSession(session.id, started + 1, false).has_value());
    };
    finishedWith(100, ItemStatus::restored); // goes
    finishedWith(100, std::nullopt);         // goes: no items at all
    finishedWith(100, ItemStatus::pending);  // stays
    finishedWith(100, ItemStatus::trashed);  // stays
    finishedWith(100, ItemStatus::deleting); // stays
    finishedWith(500, ItemStatus::restored); // stays: starts exactly at the cutoff
    const auto open = begin(50);             // stays: never finished
    const auto unknownSession = begin(100);
    const auto unknownItem = add(unknownSession, newItem("/u"), 100);
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::unknown("r"), unknownItem.id, 100).has_value());
    ASSERT_TRUE(store->finishSession(unknownSession.id, 101, false).has_value()); // stays

    // The cutoff is exclusive: sessions that start before 500 may go, one that starts at 500
    // stays.
    auto pruned = store->pruneSessions(500.0);
    ASSERT_TRUE(pruned.has_value());
    // Two sessions are reported although three rows went in total, one session and its two items
    // among them counted as one.
    EXPECT_EQ(*pruned, 2);
    // Eight sessions were made: six by the helper, the open one and the one with the unknown item.
    EXPECT_EQ(store->sessions()->size(), 6u);
    RawDatabase raw(path());
    // No item may outlive its session, since nothing could list it any more.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM items WHERE session_id NOT IN (SELECT id FROM sessions)"), 0);
    // Four kept sessions from the helper have two items each and the unknown one has a single
    // item, which makes 9.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM items"), 2 * 4 + 1);

    // Without a cutoff the session at the cutoff goes too.
    EXPECT_EQ(*store->pruneSessions(std::nullopt), 1);
    EXPECT_TRUE(store->session(open.id).has_value());
}

TEST_F(HistoryStoreTest, PruningIsNotBlockedByACompanionInAnotherSession) {
    // Session A: its item was put back. Session B stays (it holds a trashed item) and records a
    // companion of A's item. Session C is plainly prunable.
    const auto a = begin(100);
    const auto aItem = add(a, newItem("/a"), 100);
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/a"), aItem.id, 100).has_value());
    ASSERT_TRUE(store->markRestored(aItem.id, "/a", 101).has_value());
    ASSERT_TRUE(store->finishSession(a.id, 102, false).has_value());

    const auto b = begin(110);
    auto link = newItem("/a.companion");
    // The link crosses sessions: the companion lives in B, its main item in A.
    link.companionOf = aItem.id;
    const auto bItem = add(b, link, 110);
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/a.companion"), bItem.id, 111).has_value());
    ASSERT_TRUE(store->finishSession(b.id, 112, false).has_value());

    const auto c = begin(120);
    ASSERT_TRUE(store->finishSession(c.id, 121, false).has_value());

    auto pruned = store->pruneSessions(std::nullopt);
    ASSERT_TRUE(pruned.has_value());
    // A has nothing left to protect of its own, but an item in B still points at it. It is kept
    // without an error, and C goes in the same call.
    EXPECT_EQ(*pruned, 1);
    EXPECT_EQ(store->session(c.id).error(), HistoryStoreError(HistoryError::sessionNotFound(c.id)));
    EXPECT_TRUE(store->item(aItem.id).has_value());
    // The link still holds its id, so it was not cleared to make room for a deletion.
    EXPECT_EQ(store->item(bItem.id)->companionOf, aItem.id);

    // Once the companion's session may go, both go together.
    ASSERT_TRUE(store->markRestored(bItem.id, "/a.companion", 200).has_value());
    EXPECT_EQ(*store->pruneSessions(std::nullopt), 2);
    EXPECT_TRUE(store->sessions()->empty());
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 0);
}

TEST_F(HistoryStoreTest, PruningFollowsCompanionChainsAcrossSessions) {
    // A <- B <- C (each a companion of an item of the session before); C is kept by a cutoff,
    // so B and then A must stay; D goes.
    std::vector<HistorySession> sessions;
    // Empty on the first round, so the chain starts with an item that is no companion.
    std::optional<Uuid> previous;
    // The first two start before the cutoff of 500 and would go by age; the third starts at 900
    // and holds on to both through the chain.
    for (const double started : {100.0, 110.0, 900.0}) {
        const auto session = begin(started);
        auto item = newItem("/i");
        item.companionOf = previous;
        const auto added = add(session, item, started);
        // Skipped protects nothing by itself, so the links and the cutoff are the sole reasons to
        // keep these sessions.
        ASSERT_TRUE(store->recordOutcome(ItemOutcome::skipped("r"), added.id, started).has_value());
        ASSERT_TRUE(store->finishSession(session.id, started + 1, false).has_value());
        previous = added.id;
        sessions.push_back(session);
    }
    const auto d = begin(130);
    ASSERT_TRUE(store->finishSession(d.id, 131, false).has_value());
    // Looking one link deep would keep B and lose A, so the rule has to be followed until nothing
    // more changes.
    EXPECT_EQ(*store->pruneSessions(500.0), 1);
    EXPECT_EQ(store->sessions()->size(), 3u);
    // With the cutoff past 900 nothing keeps the third session, and the whole chain goes in one
    // call.
    EXPECT_EQ(*store->pruneSessions(1000.0), 3);
}

TEST_F(HistoryStoreTest, ReviewRowsAreReplacedWholeAndKeptWhenASaveFails) {
    auto row = [](std::string path, std::uint8_t byte) {
        return SavedReviewItem{Uuid::random(), 1, {byte, 0, 255}, 42.5, std::move(path), "VOLUME-1"};
    };
    // The paths are out of alphabetical order, so the load must follow the order of the list and
    // not sort.
    const std::vector<SavedReviewItem> three{row("/c", 3), row("/a", 1), row("/b", 2)};
    ASSERT_TRUE(store->saveReviewItems(three).has_value());
    EXPECT_EQ(*store->loadReviewItems(), three);
    // Positions are read from the table itself, numbered from 0 in the order of the list.
    EXPECT_EQ(RawDatabase(path()).text("SELECT group_concat(position, ',') FROM review_items ORDER BY rowid"),
              "0,1,2");

    // Two rows with one id fail on the primary key and leave the last saved list.
    const std::vector<SavedReviewItem> duplicate{three[0], three[0]};
    auto failed = store->saveReviewItems(duplicate);
    ASSERT_FALSE(failed.has_value());
    ASSERT_NE(failed.error().database(), nullptr);
    EXPECT_EQ(failed.error().database()->resultCode, SQLITE_CONSTRAINT);
    EXPECT_EQ(*store->loadReviewItems(), three);

    // An empty list is a real save that clears the table, not a call without effect.
    ASSERT_TRUE(store->saveReviewItems({}).has_value());
    EXPECT_TRUE(store->loadReviewItems()->empty());
}

// Only the rows that changed are written, in one transaction: a kill at any moment of it leaves
// the list as it was or as it became, never a mix.
TEST_F(HistoryStoreTest, ReviewRowsUpdatedInPlaceReloadExactlyAndAKilledUpdateLeavesOneListOrTheOther) {
    auto row = [](std::size_t index, std::uint8_t byte) {
        return SavedReviewItem{Uuid::random(),
                               1,
                               {byte, static_cast<std::uint8_t>(index % 251)},
                               42.5,
                               "/v/" + std::to_string(index),
                               "VOLUME-1"};
    };
    std::vector<SavedReviewItem> list{row(0, 1), row(1, 1), row(2, 1)};
    ASSERT_TRUE(store->saveReviewItems(list).has_value());
    // The middle row changed, the last one gone, a new one first and another one last.
    SavedReviewItem changed = list[1];
    changed.payload = {9};
    const SavedReviewItem first = row(7, 7);
    const SavedReviewItem last = row(8, 8);
    const std::vector<Uuid> removed{list[2].id};
    // Positions need not be consecutive, just in order: -1 sorts before the untouched row at 0,
    // and 5 after the changed row at 1.
    const std::vector<PlacedReviewItem> written{{-1, first}, {1, changed}, {5, last}};
    ASSERT_TRUE(store->updateReviewItems(removed, written).has_value());
    // The untouched first row was not passed in at all, yet it keeps its place between the new
    // first row and the changed one.
    EXPECT_EQ(*store->loadReviewItems(), (std::vector<SavedReviewItem>{first, list[0], changed, last}));

    std::vector<SavedReviewItem> before;
    // Ten thousand rows make the update long enough for a kill to land inside it.
    for (std::size_t i = 0; i < 10'000; ++i)
        before.push_back(row(i, 1));
    // Every row changed and moved one place down, and a new row first.
    std::vector<SavedReviewItem> after{row(10'000, 2)};
    // The copies keep their ids, so the update meets existing rows with new bytes and new
    // positions instead of adding a second set.
    for (SavedReviewItem item : before) {
        item.payload.front() = 2;
        after.push_back(std::move(item));
    }
    // after has 10,001 rows and row i of before lands at i + 1, so a partial write would show as a
    // mixed list.
    std::vector<PlacedReviewItem> placed;
    for (std::size_t i = 0; i < after.size(); ++i)
        placed.push_back({static_cast<std::int64_t>(i), after[i]});
    int killedMidway = 0;
    // Delays in microseconds, from none to a tenth of a second, because the length of the update
    // depends on the machine.
    for (const int delay : {0, 300, 1'000, 3'000, 10'000, 30'000, 100'000}) {
        SCOPED_TRACE(delay);
        // An earlier round may have left the new list, so each one starts again from the old.
        ASSERT_TRUE(store->saveReviewItems(before).has_value());
        int pipe[2];
        // The pipe lets the child say that its store is open, so the delay runs from just before
        // the update and not from the fork.
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        store.reset(); // the child owns the history while it runs
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            // The child ends by _exit on each path, so it never returns into the test runner or
            // runs the parent's cleanup a second time.
            auto opened = HistoryStore::open(path());
            if (!opened)
                ::_exit(3);
            (void)::write(pipe[1], "s", 1);
            (void)(*opened)->updateReviewItems({}, placed);
            ::_exit(0);
        }
        ::close(pipe[1]);
        // If the child could not open the store it exits without writing, and as the parent has
        // closed its own write end the read gives 0 instead of waiting forever.
        char started = 0;
        ASSERT_EQ(::read(pipe[0], &started, 1), 1);
        ::close(pipe[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone, and its hold on the database with it, before the
        // store is opened again.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Brings back the store that was reset before the fork, now on the file as the kill left
        // it.
        SetUp();
        const auto loaded = store->loadReviewItems();
        ASSERT_TRUE(loaded.has_value());
        // Compared inside EXPECT_TRUE so that a failure reports a row count and not thousands of
        // rows.
        EXPECT_TRUE(*loaded == before || *loaded == after) << loaded->size() << " rows";
        // Counts rounds where the child died by the signal and the old list survived. A child that
        // finished first, or was killed after its commit, is not counted.
        killedMidway += WIFSIGNALED(status) && *loaded == before ? 1 : 0;
    }
    EXPECT_GT(killedMidway, 0); // at least one kill landed before the commit
}

TEST_F(HistoryStoreTest, ReviewRowsWithTheSamePositionOrUnparsableIdsLoadInInsertionOrder) {
    // The store numbers its rows and writes real ids, so these rows are put in by hand to get
    // equal positions and a bad id.
    RawDatabase raw(path());
    const auto first = Uuid::random();
    const auto second = Uuid::random();
    raw.exec("INSERT INTO review_items VALUES ('" + first.text() + "', 0, 1, x'01', 1.5, '/a', 'V')");
    raw.exec("INSERT INTO review_items VALUES ('not-a-uuid', 0, 1, x'02', 1.5, '/b', 'V')");
    raw.exec("INSERT INTO review_items VALUES ('" + second.text() + "', 0, 1, x'03', 1.5, '/c', 'V')");
    auto loaded = store->loadReviewItems();
    ASSERT_TRUE(loaded.has_value());
    // The row whose id cannot be parsed is left out, and the load still succeeds with the other
    // two.
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[0].id, first);
    EXPECT_EQ((*loaded)[1].id, second);
    // The payload is the raw byte of the blob, which also shows that the third row was not mixed
    // up with the dropped one.
    EXPECT_EQ((*loaded)[1].payload, std::vector<std::uint8_t>{3});
}

TEST_F(HistoryStoreTest, CallsFromManyThreadsNeverInterleave) {
    const auto session = begin();
    const auto item = add(session, newItem("/contested"));
    // Trashed is the one status from which deleting may begin, so the first call to get through
    // takes that chance away from the others.
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t"), item.id, 1001).has_value());
    // Each thread tries to start deleting the same item: the check and the update of one call
    // cannot be split by another, so exactly one succeeds.
    std::atomic<int> successes = 0;
    std::atomic<int> refusals = 0;
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all eight and
        // the counters are final when they are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                auto result = store->markDeleting(item.id, 1002);
                // Just a refusal by the history's own rules counts. A database error, such as a
                // busy file, would be in neither counter and leave the refusals below 7.
                if (result) {
                    ++successes;
                } else if (result.error().history() != nullptr) {
                    ++refusals;
                }
            });
        }
    }
    EXPECT_EQ(successes.load(), 1);
    EXPECT_EQ(refusals.load(), 7);
}

} // namespace
} // namespace kelvarin::test
