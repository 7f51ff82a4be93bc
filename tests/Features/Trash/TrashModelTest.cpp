/*
 * Drives a TrashModel through reads, checks, deletions and put backs, and compares its lists,
 * checked set, outcome and queue order with worked numbers. The fixture gives the model a reader
 * that returns `next` and a deletion that notes its arguments and returns `report`, so a test sets
 * those two fields and then calls the model. Work goes through the shared queue, so results may be
 * looked at only once settle() has run the event loop until the queue is idle. `events` gathers
 * the names of the operations in the order they ran, and tests that check order clear it after
 * loading. The last test builds its own model over a history that cannot be opened, where neither
 * function may be called.
 */
#include "Features/Trash/TrashModel.h"

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/ScanSessions/DiskChange.h"
#include "tests/Features/Trash/TrashModelHarness.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>

namespace kelvarin {
namespace {

// A history record as the page would find it for an item we moved. The id is random, so two calls
// with one name give two different items, while the paths and the inode, a hash of the name, come
// out the same. A test that must recognise an item later has to keep the record, not build it
// again.
HistoryItem owner(const std::string& name, ItemStatus status = ItemStatus::trashed,
                  std::string module = "QZ-05") {
    HistoryItem item;
    item.id = Uuid::random();
    item.originalPath = "/home/u/" + name;
    item.trashPath = "/t/files/" + name;
    item.status = status;
    item.sourceModule = std::move(module);
    item.identity.inode = std::hash<std::string>{}(name);
    return item;
}

// Without `owned` the entry belongs to another program and lands in the others' list. The path
// follows `name` alone, so it may differ from the owner's recorded trashPath, which is how a
// renamed copy is made.
TrashEntry entry(const std::string& name, std::int64_t bytes,
                 std::optional<HistoryItem> owned = std::nullopt) {
    return {"/t/files/" + name, name, bytes, false, std::move(owned)};
}

// One readable volume holds all the entries, in the order given. That order matters where sizes
// are equal.
TrashSnapshot snapshotOf(std::vector<TrashEntry> entries) {
    return {{{"Disk", "/t/files", TrashVolume::Access::readable, std::move(entries)}}, {}, {}};
}

// The harness is a base, so the model and the queue exist before the constructor body sets their
// functions. The fields below are destroyed before them, so a test settles the queue before it
// ends: the functions use those fields through `this`.
class TrashModelTest : public ::testing::Test, protected test::TrashModelHarness {
protected:
    TrashModelTest() {
        test::testApplication();
        // The history items handed in are ignored: whose an entry is comes from the owner set in
        // `next`. The snapshot is copied under the mutex load() holds while replacing it.
        model.setReader([this](const std::vector<HistoryItem>&, std::stop_token) {
            std::lock_guard lock(mutex);
            events.push_back("read");
            return next;
        });
        // Neither the disk nor the history is touched, so the read after a deletion lists the same
        // entries until a test loads another snapshot. The ids keep the order the model gave them,
        // but listedPaths comes out in path order, since it is filled from a map.
        model.setDeleteFunction([this](HistoryStore&, const std::vector<Uuid>& ids,
                                       const std::map<std::string, FileIdentity>& listed) {
            std::lock_guard lock(mutex);
            events.push_back("delete");
            deletedIDs = ids;
            listedPaths.clear();
            for (const auto& [path, identity] : listed)
                listedPaths.push_back(path);
            return report;
        });
        // As Recovery does: its own read, queued behind ours.
        model.afterHistoryChange = [this] {
            queue.enqueue([this](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) {
                events.push_back("recovery");
                finished();
            });
        };
    }

    // Runs the event loop until every queued operation has finished.
    void settle() {
        QElapsedTimer timer;
        timer.start();
        // Ten seconds bound the wait, so an operation that never finishes fails the check below
        // instead of hanging the run.
        while (!queue.isIdle() && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A fatal check in a helper returns from the helper only; the test goes on with the
        // failure recorded.
        ASSERT_TRUE(queue.isIdle());
    }
    void load(TrashSnapshot snapshot) {
        {
            // The lock ends with its block, before reload(), because the reader takes the same
            // mutex and it is not recursive.
            std::lock_guard lock(mutex);
            next = std::move(snapshot);
        }
        model.reload();
        settle();
    }
    // Compares the name the entry has on disk, not the one the row shows. An absent name gives -1,
    // which toggle() ignores, so a misspelt name shows up as a check that never happened.
    int mineRow(const std::string& name) const {
        for (int row = 0; row < model.mineList()->count(); ++row)
            if (model.mineList()->entry(std::size_t(row))->name == name)
                return row;
        return -1;
    }
    // The names keep the order deletableEntries() gives, so comparing them checks that order too.
    std::vector<std::string> checkedNames() const {
        std::vector<std::string> names;
        for (const TrashEntry* e : model.deletableEntries())
            names.push_back(e->name);
        return names;
    }

    // Held by load(), the reader and the deletion. Tests touch the other fields without it, which
    // is sound only while the queue is idle.
    std::mutex mutex;
    TrashSnapshot next;
    // Returned by each deletion until a test replaces it; by default it has nothing deleted and
    // nothing kept.
    TrashDeletionReport report;
    std::vector<Uuid> deletedIDs;
    std::vector<std::string> listedPaths;
};

TEST_F(TrashModelTest, LoadsIntoListsInSizeOrderAndShowsThePage) {
    EXPECT_EQ(model.stateName(), "loading");
    EXPECT_EQ(model.display(), "loading");
    QSignalSpy displays(&model, &TrashModel::displayChanged);
    EXPECT_EQ(model.mineList()->count(), 0);
    EXPECT_TRUE(model.deletableEntries().empty());
    // The others' sizes run 0, 10, up to 70, which makes 280 bytes in all.
    std::vector<TrashEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back(entry("other" + std::to_string(i), 10 * i));
    entries.push_back(entry("small", 5, owner("small")));
    entries.push_back(entry("tieA", 50, owner("tieA")));
    // Unconfirmed, so it is listed and counted in the Trash's size, but left out of what can be
    // selected or deleted.
    entries.push_back(entry("tieB", 50, owner("tieB", ItemStatus::unknown, "QZ-02")));
    load(snapshotOf(entries));
    EXPECT_EQ(model.stateName(), "loaded");
    EXPECT_EQ(model.display(), "page");
    EXPECT_EQ(displays.count(), 1);
    ASSERT_EQ(model.mineList()->count(), 3);
    EXPECT_EQ(model.mineList()->entry(0)->name, "tieA"); // equal sizes keep the snapshot's order
    EXPECT_EQ(model.mineList()->entry(1)->name, "tieB");
    EXPECT_EQ(model.mineList()->entry(2)->name, "small");
    // Six of the eight are listed, the largest first, so the two left over are those of 10 and 0
    // bytes.
    EXPECT_EQ(model.othersList()->count(), 6);
    EXPECT_EQ(model.otherCount(), 8);
    EXPECT_EQ(model.overflowCount(), 2);
    EXPECT_EQ(model.overflowBytes(), 10 + 0);
    EXPECT_EQ(model.selectableCount(), 2);
    // tieA's 50 and small's 5; tieB's 50 is missing because its move is not confirmed.
    EXPECT_EQ(model.deletableHereBytes(), 55);
    // The whole Trash counts: 280 for the others, and 5 + 50 + 50 for ours.
    EXPECT_EQ(model.trashBytes(), 280 + 105);
    const QModelIndex unconfirmedRow = model.mineList()->index(1);
    EXPECT_FALSE(
        model.mineList()->data(unconfirmedRow, Qt::UserRole + int(TrashEntryRole::selectable)).toBool());
    EXPECT_EQ(model.mineList()->data(unconfirmedRow, Qt::UserRole + int(TrashEntryRole::heldBack)).toString(),
              "Move not confirmed: put it back in Recovery, or empty it in the file manager");
    EXPECT_EQ(
        model.mineList()->data(unconfirmedRow, Qt::UserRole + int(TrashEntryRole::sourceTitle)).toString(),
        "Review");
    EXPECT_EQ(model.mineList()
                  ->data(model.mineList()->index(0), Qt::UserRole + int(TrashEntryRole::heldBack))
                  .toString(),
              "");
}

// A row of ours tells the day it was moved in the locale's own order of day and month.
TEST_F(TrashModelTest, TheDayOfARowFollowsTheLocalesOrder) {
    // Noon keeps the date on the 4th for local times less than twelve hours from UTC.
    HistoryItem moved = owner("moved");
    moved.createdAt = 794'318'400; // 2026-03-04 12:00 UTC, in seconds since 2001
    load(snapshotOf({entry("moved", 10, moved)}));
    const QModelIndex row = model.mineList()->index(0);
    // Asks the model anew on each call, so the same loaded row must follow a change of locale
    // without another read.
    const auto day = [&] {
        return model.mineList()->data(row, Qt::UserRole + int(TrashEntryRole::day)).toString();
    };
    // The default locale belongs to the whole process, so it is put back at the end. The checks
    // between do not stop the test, so a wrong day cannot skip that.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(day(), "Mar 4");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(day(), "4 Mar");
    QLocale::setDefault(before);
}

TEST_F(TrashModelTest, ChecksOnlyWhatWeMovedAndNarrowsTheCheckedSetAfterARead) {
    const HistoryItem a = owner("a"), b = owner("b"), c = owner("c");
    load(
        snapshotOf({entry("a", 30, a), entry("b", 20, b), entry("c", 10, c),
                    entry("unconfirmed", 5, owner("unconfirmed", ItemStatus::unknown)), entry("theirs", 1)}));
    QSignalSpy checkedChanges(&model, &TrashModel::checkedChanged);
    // None of these three may change anything: a row that cannot be selected, one before the first
    // and one past the last.
    model.toggle(mineRow("unconfirmed"));
    model.toggle(-1);
    model.toggle(99);
    EXPECT_EQ(checkedChanges.count(), 0);
    EXPECT_TRUE(model.checked().empty());

    model.toggleAll();
    EXPECT_EQ(checkedNames(), (std::vector<std::string>{"a", "b", "c"}));
    // 30 + 20 + 10: the unconfirmed 5 and the other program's 1 are not among them.
    EXPECT_EQ(model.deletableBytes(), 60);
    // With everything selectable already checked, the same call unchecks it all.
    model.toggleAll();
    EXPECT_TRUE(model.checked().empty());
    model.toggle(mineRow("a"));
    model.toggleAll(); // some checked: all
    EXPECT_EQ(model.deletableCount(), 3);
    model.toggle(mineRow("c"));
    EXPECT_EQ(checkedNames(), (std::vector<std::string>{"a", "b"}));

    // a left the Trash, b is no longer recorded there: only c's absence and a's, b's drop out.
    HistoryItem bNow = b;
    // The id stays the same and the entry is still listed, so the status alone is what drops b
    // from the checked set.
    bNow.status = ItemStatus::unknown;
    // Checks c again, so all three are checked when the read comes and the narrowing has two to
    // remove.
    model.toggle(mineRow("c"));
    load(snapshotOf({entry("b", 20, bNow), entry("c", 10, c)}));
    EXPECT_EQ(checkedNames(), std::vector<std::string>{"c"});
}

// A clean stopped between its moves and their outcomes: the settling found the copy in the Trash and
// recorded it there unconfirmed. The page lists it as ours but never checks, counts or deletes it,
// and its row says what to do instead.
TEST_F(TrashModelTest, ACopyWhoseMoveWasNotConfirmedIsListedButNeverCheckedNorDeleted) {
    HistoryItem found = owner("found", ItemStatus::unknown);
    found.reason = "interruptedFoundInTrash: /t/files/found";
    const HistoryItem moved = owner("moved");
    load(snapshotOf({entry("found", 40, found), entry("moved", 10, moved), entry("theirs", 5)}));
    ASSERT_EQ(model.mineList()->count(), 2);
    EXPECT_EQ(model.selectableCount(), 1);
    // Only moved's 10 bytes; found's 40 stay out although its row is listed.
    EXPECT_EQ(model.deletableHereBytes(), 10);
    const QModelIndex foundRow = model.mineList()->index(mineRow("found"));
    EXPECT_FALSE(model.mineList()->data(foundRow, Qt::UserRole + int(TrashEntryRole::selectable)).toBool());
    EXPECT_EQ(model.mineList()->data(foundRow, Qt::UserRole + int(TrashEntryRole::heldBack)).toString(),
              "Move not confirmed: put it back in Recovery, or empty it in the file manager");

    QSignalSpy checkedChanges(&model, &TrashModel::checkedChanged);
    model.toggle(mineRow("found"));
    EXPECT_EQ(checkedChanges.count(), 0);
    EXPECT_TRUE(model.checked().empty());
    model.toggleAll();
    EXPECT_EQ(checkedNames(), std::vector<std::string>{"moved"});
    model.deleteChecked();
    settle();
    EXPECT_EQ(deletedIDs, std::vector<Uuid>{moved.id});
}

// A copy another program renamed inside the Trash is still ours and recorded there: it is checked,
// counted and deleted as any other, the deletion told where it lies now, and it goes back from its
// row. Its row says nothing held back.
TEST_F(TrashModelTest, ACopyRenamedInsideTheTrashIsCheckedDeletedAndPutBackFromItsRow) {
    // The record says /t/files/report.pdf, while the snapshot below has the copy at
    // /t/files/report (copy).pdf.
    const HistoryItem moved = owner("report.pdf");
    load(snapshotOf({entry("report (copy).pdf", 40, moved), entry("theirs", 5)}));
    ASSERT_EQ(model.mineList()->count(), 1);
    const QModelIndex row = model.mineList()->index(0);
    EXPECT_TRUE(model.mineList()->data(row, Qt::UserRole + int(TrashEntryRole::selectable)).toBool());
    EXPECT_EQ(model.mineList()->data(row, Qt::UserRole + int(TrashEntryRole::heldBack)).toString(), "");
    // The row shows the name the user knew, while the entry itself keeps the name on disk, as
    // checkedNames() shows below.
    EXPECT_EQ(model.mineList()->data(row, Qt::UserRole + int(TrashEntryRole::name)).toString(), "report.pdf");
    EXPECT_EQ(model.selectableCount(), 1);
    EXPECT_EQ(model.deletableHereBytes(), 40);

    model.toggle(0);
    EXPECT_EQ(checkedNames(), std::vector<std::string>{"report (copy).pdf"});
    EXPECT_EQ(model.deletableBytes(), 40);
    model.deleteChecked();
    settle();
    EXPECT_EQ(deletedIDs, std::vector<Uuid>{moved.id});
    EXPECT_EQ(listedPaths, std::vector<std::string>{"/t/files/report (copy).pdf"});

    // The row is still there after the deletion because the reader returned the same snapshot
    // again.
    model.putBackRow(0);
    settle();
    EXPECT_EQ(recovery.ids, std::vector<Uuid>{moved.id});
}

// A Trash name is free again once its entry leaves, and the next item moved under the same name
// takes it: the check was for the item, so it goes with it and the newcomer is never deleted.
TEST_F(TrashModelTest, ACheckedEntryWhoseNameAnotherItemTookIsNoLongerChecked) {
    const HistoryItem first = owner("report.pdf"), kept = owner("notes");
    load(snapshotOf({entry("report.pdf", 30, first), entry("notes", 10, kept)}));
    model.toggleAll();
    ASSERT_EQ(model.deletableCount(), 2);

    // Same name, path and inode as the first item; only the id tells them apart, so a checked set
    // that went by path would keep the newcomer checked.
    HistoryItem newcomer = owner("report.pdf");
    ASSERT_NE(newcomer.id, first.id);
    load(snapshotOf({entry("report.pdf", 40, newcomer), entry("notes", 10, kept)}));
    EXPECT_EQ(checkedNames(), std::vector<std::string>{"notes"});
    EXPECT_EQ(model.deletableBytes(), 10);

    model.deleteChecked();
    settle();
    EXPECT_EQ(deletedIDs, std::vector<Uuid>{kept.id});
}

TEST_F(TrashModelTest, DeletingWithNothingCheckedOnlyClosesTheConfirmation) {
    load(snapshotOf({entry("a", 30, owner("a"))}));
    model.setConfirming(true);
    QSignalSpy deleting(&model, &TrashModel::isDeletingChanged);
    model.deleteChecked();
    EXPECT_FALSE(model.isConfirming());
    EXPECT_FALSE(model.isDeleting());
    EXPECT_EQ(deleting.count(), 0);
    EXPECT_FALSE(model.hasOutcome());
    // Checked without settling first: the call must not have queued anything, and the one event
    // below is the load's own read.
    EXPECT_TRUE(queue.isIdle());
    EXPECT_EQ(events, std::vector<std::string>{"read"});
}

TEST_F(TrashModelTest, DeletesLargestFirstThenReadsAgainThenTellsRecoveryAndTheDisk) {
    const HistoryItem big = owner("big"), small = owner("small"), unchecked = owner("unchecked");
    load(snapshotOf({entry("small", 10, small), entry("big", 90, big), entry("unchecked", 5, unchecked)}));
    // Checked smallest first, so the order of the ids below can only come from the sizes, 90
    // before 10.
    model.toggle(mineRow("small"));
    model.toggle(mineRow("big"));
    HistoryItem deleted = big;
    deleted.status = ItemStatus::deleted;
    report.deleted = {deleted};
    report.kept = {{small.id, small, CleanupReason{CleanupReason::Code::trashCopyChanged, {}}}};
    std::vector<DiskChange> changes;
    // The state is checked inside the call: whoever hears of the disk change must already find the
    // deletion over, the checked set empty and the outcome in place.
    model.onDiskChange = [&](const DiskChange& change) {
        changes.push_back(change);
        EXPECT_FALSE(model.isDeleting());
        EXPECT_TRUE(model.checked().empty());
        EXPECT_TRUE(model.hasOutcome());
    };
    // Drops the load's read, so the list below holds only what the deletion set off.
    events.clear();
    model.setConfirming(true);
    model.deleteChecked();
    EXPECT_FALSE(model.isConfirming());
    EXPECT_TRUE(model.isDeleting());
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"delete", "read", "recovery"}));
    EXPECT_EQ(deletedIDs, (std::vector<Uuid>{big.id, small.id}));
    // Every entry listed as ours goes to the eraser with its identity, companions' too.
    EXPECT_EQ(listedPaths.size(), 3u);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].paths, std::vector<std::string>{"/t/files"});
    const QVariantMap outcome = model.outcomeMap();
    EXPECT_EQ(outcome.value("deletedCount").toLongLong(), 1);
    ASSERT_EQ(outcome.value("kept").toList().size(), 1);
    EXPECT_EQ(outcome.value("kept").toList()[0].toMap().value("detail").toString(),
              "Changed since it was moved: kept");

    // Everything kept: the outcome still comes, and the disk is told of no folder. A kept line says
    // its code's text alone, never the detail the system or the history gave.
    report = {};
    // Three lines share one code with different details or none, and the last has no history
    // record, so the texts must come from the code alone. The outcome carries all four although
    // only one item was checked.
    report.kept = {
        {small.id, small, CleanupReason{CleanupReason::Code::deleteFailed, "Device or resource busy"}},
        {big.id, big, CleanupReason{CleanupReason::Code::deleteFailed, TrashEmptier::historyRefused}},
        {unchecked.id, unchecked, CleanupReason{CleanupReason::Code::mountedInside, std::nullopt}},
        {Uuid::random(), std::nullopt, CleanupReason{CleanupReason::Code::deleteFailed, std::nullopt}}};
    model.toggle(mineRow("small"));
    model.deleteChecked();
    settle();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].paths.empty());
    EXPECT_EQ(model.outcome(), report);
    QStringList details;
    for (const QVariant& line : model.outcomeMap().value("kept").toList())
        details << line.toMap().value("detail").toString();
    EXPECT_EQ(details, (QStringList{"Could not be deleted: kept", "Could not be deleted: kept",
                                    "A disk is mounted inside it: kept", "Could not be deleted: kept"}));
    QSignalSpy outcomeChanges(&model, &TrashModel::outcomeChanged);
    model.clearOutcome();
    // The second call finds no outcome left and must stay silent, hence the single signal below.
    model.clearOutcome();
    EXPECT_EQ(outcomeChanges.count(), 1);
}

TEST_F(TrashModelTest, PutsBackThroughRecoveryThenReadsAgainAndLeavesOtherItemsAlone) {
    const HistoryItem ours = owner("ours"), unknown = owner("unknown", ItemStatus::unknown);
    load(snapshotOf({entry("ours", 30, ours), entry("unknown", 20, unknown), entry("theirs", 10)}));
    events.clear();
    bool done = false;
    // An unconfirmed item cannot be checked, but it can go back. The cast would turn mineRow's -1
    // into a huge row, so the name has to be one that is listed.
    model.putBack(std::size_t(mineRow("unknown")), [&] { done = true; }); // any owner may be tried
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(recovery.ids, std::vector<Uuid>{unknown.id});
    // The put back queues its own read before it returns, so the page's read lands behind both.
    // One "recovery" also shows that afterHistoryChange was not called as well, since that would
    // have queued another.
    EXPECT_EQ(events, (std::vector<std::string>{"put back", "recovery", "read"}));

    EXPECT_EQ(model.recovery(), &recovery);
}

// A history row this version cannot read (a pending row whose id does not parse) costs only itself:
// the page loads the rest and says how many records it left out.
TEST_F(TrashModelTest, AnUnreadableHistoryRowIsLeftOutAndCounted) {
    {
        auto store = provider->store();
        ASSERT_TRUE(store.has_value());
        const auto session = (*store)->beginSession("review", 10);
        ASSERT_TRUE(session.has_value());
        ASSERT_TRUE((*store)->addItem(test::newItem("/home/u/good"), session->id, 10).has_value());
        // Written with plain SQL, past the store, because the id has to be text that is not a
        // Uuid.
        test::RawDatabase(tree.path("history/history.sqlite"))
            .exec("INSERT INTO items (id, session_id, original_path, volume_uuid, inode, logical_size, "
                  "modification_date, source_module, action, status, created_at, updated_at) VALUES "
                  "('not-a-uuid', '" +
                  session->id.text() +
                  "', '/home/u/bad', 'V', 2, 1, 1, 'QZ-06', 'moveToTrash', 'pending', 5, 5)");
    }
    load(snapshotOf({entry("a", 30, owner("a"))}));
    EXPECT_EQ(model.stateName(), "loaded");
    // The readable history row adds no row here: the list comes from the snapshot, and the history
    // only adds the note.
    EXPECT_EQ(model.mineList()->count(), 1);
    EXPECT_EQ(model.unreadableNote(), "1 record could not be read");
}

TEST_F(TrashModelTest, ARowThatIsNotThereIsNeverPutBack) {
    load(snapshotOf({entry("ours", 30, owner("ours")), entry("theirs", 10)}));
    // Past the end (the others' list is never put back from), and before the first row, which the
    // views pass while a row is being removed.
    for (const int row : {99, -1, -2, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(row);
        events.clear();
        model.putBackRow(row);
        settle();
        // Not even a read may follow, since nothing was changed.
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(recovery.ids.empty());
    }
}

TEST(TrashModelHistory, AHistoryThatCannotBeOpenedFailsTheReadAndKeepsEveryItemOfADeletion) {
    test::testApplication();
    HistoryQueue queue;
    std::vector<std::string> events;
    test::FakePutBacks recovery{queue, events};
    TrashModel model(
        std::make_shared<HistoryProvider>([]() -> std::expected<std::filesystem::path, std::string> {
            return std::unexpected(std::string("The disk went away."));
        }),
        queue, recovery);
    // Atomic, so the counts hold whichever thread the queue's work runs on.
    std::atomic<int> reads = 0, deletions = 0;
    model.setReader([&](const std::vector<HistoryItem>&, std::stop_token) {
        ++reads;
        return TrashSnapshot{};
    });
    model.setDeleteFunction(
        [&](HistoryStore&, const std::vector<Uuid>&, const std::map<std::string, FileIdentity>&) {
            ++deletions;
            return TrashDeletionReport{};
        });
    const auto settle = [&] {
        QElapsedTimer timer;
        timer.start();
        while (!queue.isIdle() && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const HistoryItem a = owner("a"), b = owner("b");
    // Applied directly, because a read through this history would fail and leave nothing to check.
    model.applySnapshot(snapshotOf({entry("a", 3, a), entry("b", 2, b)}));
    model.toggleAll();
    model.reload();
    settle();
    EXPECT_EQ(model.stateName(), "failed");
    EXPECT_EQ(model.display(), "failed");
    EXPECT_EQ(model.failedMessage(), "The disk went away.");
    EXPECT_EQ(model.mineList()->count(), 2); // the snapshot stays under the failure
    EXPECT_EQ(model.deletableCount(), 2);

    model.deleteChecked();
    settle();
    // The history is opened before either function is called, so a failure there reaches neither.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(deletions, 0);
    ASSERT_TRUE(model.outcome());
    EXPECT_TRUE(model.outcome()->deleted.empty());
    ASSERT_EQ(model.outcome()->kept.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& kept = model.outcome()->kept[i];
        EXPECT_EQ(kept.id, (i == 0 ? a : b).id);
        // No record could be looked up, so each kept line carries only the id that was asked for,
        // largest first.
        EXPECT_EQ(kept.item, std::nullopt);
        // The deletion gives its own fixed sentence, whereas the failed read above passed on the
        // provider's message.
        EXPECT_EQ(kept.reason,
                  (CleanupReason{CleanupReason::Code::deleteFailed, "The history could not be opened."}));
    }
}

} // namespace
} // namespace kelvarin
