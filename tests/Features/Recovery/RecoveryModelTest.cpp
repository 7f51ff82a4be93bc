/*
 * Exercises RecoveryModel against a real history database in a temporary folder, while a fake
 * stands in for the step that moves items out of the Trash. The fixture fills the store with
 * sessions and trashed items, then loads the model or puts items back through it and checks
 * entries, conflicts, messages and signals. The model's operations end through a callback, so the
 * helpers pump the event loop until it arrives. Operations share one queue and run in order, which
 * lets a later load serve as a barrier for work queued before it.
 */
#include "Features/Recovery/RecoveryModel.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace kelvarin {
namespace {

using test::testApplication;

constexpr double day = 86'400;
// 9259 whole days and 22,400 seconds, so the time of day is 6:13:20 in UTC. The titles expected
// below show 6:13 AM because the sessions start a whole number of days earlier.
constexpr double now = 800'000'000; // seconds since 2001

// Runs the main thread's events until `done` was called.
void waitUntil(const std::function<void(RecoveryModel::Done)>& start) {
    // The loop below ends only when `done` is called, so a lost callback would keep it going
    // forever; the 30 second watchdog is there for that case.
    test::Watchdog watchdog("a Recovery operation", std::chrono::seconds(30));
    bool finished = false;
    // The callback writes to a local by reference, so it must not be called again after this
    // function has returned. If `start` calls it at once, the loop is skipped.
    start([&finished] { finished = true; });
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

// Answers put backs from a table and records what it was asked.
struct FakeRestore {
    // An id without an entry is answered as not restorable with the status restored, so a test
    // lists only the ids whose outcome matters to it.
    std::map<Uuid, RestoreResult> answers;
    // In the order of the requests, across all runs. An empty destination is a request that names
    // no other place.
    std::vector<std::pair<Uuid, std::optional<std::string>>> asked;
    // How many requests each run held.
    std::vector<std::size_t> runs;
    // Held by the fake while it answers. A test that reads the records while a put back may still
    // be running has to take it too.
    std::mutex lock;

    // The returned function keeps a pointer to this object, so the fake has to outlive the model
    // that holds it.
    RecoveryModel::RestoreFunction function() {
        return [this](HistoryStore&, std::span<const RestoreRequest> requests, const TrashLocator& locator) {
            std::lock_guard guard(lock);
            runs.push_back(requests.size());
            EXPECT_TRUE(static_cast<bool>(locator.mountedOverride)); // one mount reading per batch
            std::vector<RestoreResult> results;
            // Gives one result per request, in the same order as the requests.
            for (const RestoreRequest& request : requests) {
                asked.emplace_back(request.id, request.destination);
                const auto found = answers.find(request.id);
                results.push_back(found != answers.end()
                                      ? found->second
                                      : RestoreResult::notRestorable(ItemStatus::restored));
            }
            return results;
        };
    }
};

// Gives each test its own database, queue and model, with clock, zone, locale, home folder and
// mount check fixed so that the results do not depend on the machine.
class RecoveryModelTest : public ::testing::Test {
protected:
    RecoveryModelTest() {
        // Comes before the model is built: its signals and the event pumping in waitUntil need an
        // application object.
        testApplication();
        history = test::historyAt(tree.path("history.sqlite"));
        model = std::make_unique<RecoveryModel>(history, queue);
        model->now = [] { return now; };
        // Titles are formatted from these two, so another zone or locale would change the expected
        // texts.
        model->timeZone = "UTC";
        model->locale = "en_US";
        model->home = "/home/u";
        // Read through the fixture's member at call time, so a test can change `retention` between
        // two loads of the same model.
        model->retention = [this] { return retention; };
        model->restoreFunction = restore.function();
        // Nothing is mounted: the checks leave the recorded statuses alone.
        model->locator.mountedOverride = [](const std::string&) { return false; };
    }

    // Needs a history that opened: the first dereference unwraps the result, the second the
    // pointer in it.
    HistoryStore& store() { return **history->store(); }

    // Left open: a finished session takes no items, and each load closes the ones whose items
    // are all settled.
    HistorySession session(double startedAt) {
        auto begun = store().beginSession("review", startedAt);
        EXPECT_TRUE(begun.has_value());
        return *begun;
    }

    // Takes an item through both steps of a real run: it is added first, then its move to the
    // Trash is recorded. No file is created; the Trash path is made from the last component, so
    // "/home/u/docs/taken" is recorded at "/t/taken". Two items with the same last name would get
    // the same Trash path.
    HistoryItem trashed(const HistorySession& session, std::string path, std::int64_t allocated = 100) {
        auto added =
            store().addItem(test::newItem(path, 42, allocated, allocated), session.id, session.startedAt);
        EXPECT_TRUE(added.has_value());
        auto moved = store().recordOutcome(ItemOutcome::trashed("/t/" + std::string(lastComponent(path))),
                                           added->id, session.startedAt);
        EXPECT_TRUE(moved.has_value());
        // The item as it stands after the move, not the one first added.
        return *moved;
    }

    void load() {
        waitUntil([this](RecoveryModel::Done done) { model->load(std::move(done)); });
    }
    void putBack(std::vector<RecoveryModel::Request> requests) {
        // Moving out of `requests` is fine because waitUntil calls its argument exactly once and
        // returns only after the operation has ended.
        waitUntil([&](RecoveryModel::Done done) { model->putBack(std::move(requests), std::move(done)); });
        load(); // the reload queued behind it has run once this one ends
    }

    // Keeps the model's own order, newest session first, so that comparisons with it check the
    // order as well.
    std::vector<Uuid> sessionIDs() const {
        std::vector<Uuid> ids;
        for (const RecoveryEntryView& entry : model->entries())
            ids.push_back(entry.entry.session.id);
        return ids;
    }

    // The order of the members matters: they are destroyed in reverse, so the model goes first,
    // while the history, queue, fake and retention value that it or its functions use still exist.
    test::TempTree tree{test::databaseParent()};
    std::shared_ptr<HistoryProvider> history;
    HistoryQueue queue;
    FakeRestore restore;
    HistoryRetention retention = HistoryRetention::quarter;
    std::unique_ptr<RecoveryModel> model;
};

TEST_F(RecoveryModelTest, EmptyHistoryLoadsToNothing) {
    // A new model reports loading before any load was asked for.
    EXPECT_EQ(model->state(), RecoveryModel::State::loading);
    load();
    EXPECT_EQ(model->state(), RecoveryModel::State::loaded);
    EXPECT_TRUE(model->entries().empty());
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_EQ(model->selectedEntry(), nullptr);
    EXPECT_EQ(model->rowList()->count(), 0);
}

TEST_F(RecoveryModelTest, RetentionPrunesOnlyFinishedSessionsWithNothingInTheTrash) {
    // The only item of this session is marked restored, so nothing of it is left in the Trash and
    // age alone decides.
    const HistorySession allBack = session(now - 31 * day);
    const HistoryItem back = trashed(allBack, "/home/u/back");
    ASSERT_TRUE(store().markRestored(back.id, "/home/u/back", now - 30 * day).has_value());
    const HistorySession stillInTrash = session(now - 31 * day);
    trashed(stillInTrash, "/home/u/kept");
    // A run stopped while its disk was away: its pending item waits for the disk, so the session
    // stays open.
    const HistorySession unfinished = session(now - 40 * day);
    ASSERT_TRUE(store().addItem(test::newItem("/home/u/f"), unfinished.id, now - 40 * day).has_value());

    // Loading first without a limit shows that all three sessions can be listed, so the one
    // missing afterwards was removed by the retention setting.
    retention = HistoryRetention::forever;
    load();
    EXPECT_EQ(model->entries().size(), 3u);

    retention = HistoryRetention::month;
    load();
    // The unfinished session is the oldest at 40 days and still stays, while the settled one of 31
    // days goes. Age is therefore not enough for a session to be pruned.
    EXPECT_EQ(sessionIDs(), (std::vector<Uuid>{stillInTrash.id, unfinished.id}));
}

TEST_F(RecoveryModelTest, SelectionMovesToTheNewestWhenItsSessionGoes) {
    const HistorySession old = session(now - 60 * day);
    const HistoryItem item = trashed(old, "/home/u/old");
    const HistorySession recent = session(now - day);
    trashed(recent, "/home/u/new");
    load();
    // With no earlier selection, a load picks the newest session.
    EXPECT_EQ(model->selection(), recent.id);
    model->setSelection(old.id);
    EXPECT_EQ(model->selectedEntry()->entry.session.id, old.id);
    // 60 days before the fixed clock, at the same time of day. The escape is the narrow no-break
    // space that the en_US time format puts before AM; an ordinary space would not match.
    EXPECT_EQ(model->selectedTitle(), "Mar 10, 6:13\u202fAM");

    // Settling the item is what allows the selected session to be pruned: while it was in the
    // Trash, the session would have stayed despite its 60 days.
    ASSERT_TRUE(store().markRestored(item.id, "/home/u/old", now - 59 * day).has_value());
    retention = HistoryRetention::month;
    load();
    EXPECT_EQ(sessionIDs(), std::vector<Uuid>{recent.id});
    // The selected id no longer exists after the load, so the selection falls back to the newest
    // session instead of becoming empty.
    EXPECT_EQ(model->selection(), recent.id);
    EXPECT_EQ(model->selectedTitle(), "Yesterday, 6:13\u202fAM");
    EXPECT_EQ(model->rowList()->count(), 1);
}

TEST_F(RecoveryModelTest, FailedLoadKeepsTheEntries) {
    trashed(session(now - day), "/home/u/a");
    load();
    ASSERT_EQ(model->entries().size(), 1u);
    // The provider fails before there is a database path, and its error text is expected to reach
    // failedMessage unchanged.
    auto broken =
        std::make_shared<HistoryProvider>([]() -> std::expected<std::filesystem::path, std::string> {
            return std::unexpected("No history here.");
        });
    RecoveryModel failing(broken, queue);
    failing.now = model->now;
    waitUntil([&](RecoveryModel::Done done) { failing.load(std::move(done)); });
    EXPECT_EQ(failing.state(), RecoveryModel::State::failed);
    EXPECT_EQ(failing.failedMessage(), "No history here.");

    // The same model, its database gone bad under it.
    test::RawDatabase raw(tree.path("history.sqlite"));
    // Dropped through a separate connection, so the model's open store finds out only when its
    // next load queries the table.
    raw.exec("DROP TABLE items");
    load();
    EXPECT_EQ(model->state(), RecoveryModel::State::failed);
    EXPECT_FALSE(model->failedMessage().isEmpty());
    // The entry comes from the earlier successful load; a failed one changes the state and the
    // message but does not empty the list.
    EXPECT_EQ(model->entries().size(), 1u);
}

TEST_F(RecoveryModelTest, RowsThatCannotBeReadAreLeftOutAndCounted) {
    // One row of a status this version does not know, one pending row whose id does not parse: the
    // second used to fail the settling, the first the session's read.
    const auto older = session(now - 2 * day);
    const auto newer = session(now - day);
    // Each session holds a readable item beside its bad one, so dropping a whole session over one
    // bad row would show in the entry count.
    trashed(older, "/home/u/a");
    trashed(newer, "/home/u/b");
    test::RawDatabase raw(tree.path("history.sqlite"));
    // Lets this connection insert a status that the table's check constraint would otherwise
    // reject.
    raw.exec("PRAGMA ignore_check_constraints = ON");
    const std::string columns = "INSERT INTO items (id, session_id, original_path, volume_uuid, inode, "
                                "logical_size, modification_date, source_module, action, status, created_at, "
                                "updated_at) VALUES ";
    raw.exec(columns + "('" + Uuid::random().text() + "', '" + older.id.text() +
             "', '/x', 'V', 1, 1, 1, 'QZ-06', 'moveToTrash', 'archived', 5, 5)");
    raw.exec(columns + "('not-a-uuid', '" + newer.id.text() +
             "', '/y', 'V', 2, 1, 1, 'QZ-06', 'moveToTrash', 'pending', 5, 5)");
    // A session row whose id does not parse used to fail the whole load.
    raw.exec("INSERT INTO sessions (id, source, started_at) VALUES ('S-1', 'review', " +
             std::to_string(now - day / 2) + ")");
    load();
    EXPECT_EQ(model->state(), RecoveryModel::State::loaded);
    EXPECT_EQ(model->entries().size(), 2u);
    // One item with an unknown status, one item with a bad id and one session with a bad id make
    // three. The two good sessions are still listed.
    EXPECT_EQ(model->unreadableNote(), "3 records could not be read");
}

TEST_F(RecoveryModelTest, DisconnectedDiskSetsTheFailureAndReloads) {
    const HistoryItem item = trashed(session(now - day), "/home/u/a");
    load();
    restore.answers[item.id] = RestoreResult::volumeNotConnected();
    QSignalSpy working(model.get(), &RecoveryModel::isWorkingChanged);
    putBack({{item.id, std::nullopt}});
    EXPECT_EQ(model->failure(), "Connect the disk it came from, then try again.");
    EXPECT_TRUE(model->conflicts().empty());
    EXPECT_FALSE(model->isWorking());
    // One change when the put back starts and one when it ends. The spy also covers the reload
    // that the helper waits for, which adds none.
    EXPECT_EQ(working.count(), 2);
}

TEST_F(RecoveryModelTest, OneRestoredAndOneConflictGiveOneChangeAndOneConflict) {
    const HistorySession s = session(now - day);
    const HistoryItem back = trashed(s, "/home/u/back");
    const HistoryItem taken = trashed(s, "/home/u/docs/taken");
    load();
    restore.answers[back.id] = RestoreResult::restored("/home/u/back");
    restore.answers[taken.id] =
        RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, "/home/u/docs/taken"});
    std::vector<DiskChange> changes;
    // Collects the changes by reference; one put back of several items is expected to report a
    // single combined change.
    model->onDiskChange = [&changes](const DiskChange& change) { changes.push_back(change); };
    putBack({{back.id, std::nullopt}, {taken.id, std::nullopt}});

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].restored, std::set<std::string>{"/home/u/back"});
    // The parent folders of both ends of the one move that happened: "/home/u" for the restored
    // path and "/t" for its place in the Trash. The conflicted item did not move, so
    // "/home/u/docs" is not listed.
    EXPECT_EQ(changes[0].paths, (std::vector<std::string>{"/home/u", "/t"}));
    ASSERT_EQ(model->conflicts().size(), 1u);
    const RecoveryModel::Conflict& conflict = model->conflicts()[0];
    EXPECT_EQ(conflict.itemID, taken.id);
    EXPECT_EQ(conflict.name, "taken"); // no rule lookup: the file name
    EXPECT_EQ(conflict.originalPath, "/home/u/docs/taken");
    EXPECT_EQ(model->firstConflict().value("title").toString(), "Something else is in its place");
    EXPECT_EQ(model->firstConflict().value("message").toString(),
              "Nothing is replaced. taken stays in the Trash until you choose.");
}

// An empty folder a stopped put back may have left, which stays at the item's place, is a conflict
// like any other taken place: the alert offers another place and says why the folder stays.
TEST_F(RecoveryModelTest, AnEmptyFolderKeptAtThePlaceIsAConflictThatSaysWhyItStays) {
    const HistoryItem kept = trashed(session(now - day), "/home/u/project");
    load();
    // The third value is an explanation that the model appends to its usual message after a blank
    // line.
    restore.answers[kept.id] = RestoreResult::conflicted(
        {RestoreConflict::Kind::destinationExists, "/home/u/project", RestoreRunner::placeholderKept});
    putBack({{kept.id, std::nullopt}});
    ASSERT_EQ(model->conflictCount(), 1);
    const QVariantMap conflict = model->firstConflict();
    EXPECT_EQ(conflict.value("title").toString(), "Something else is in its place");
    EXPECT_EQ(
        conflict.value("message").toString(),
        "Nothing is replaced. project stays in the Trash until you choose.\n\nAn empty folder is in its "
        "place, perhaps left by a put back that was stopped. It stays, as it cannot be told from a "
        "folder of yours: remove it to put the item back.");
    EXPECT_TRUE(conflict.value("canChoose").toBool());
    // A conflict is reported only as a conflict; the failure text stays empty.
    EXPECT_TRUE(model->failureText().isEmpty());
}

// "Put all back" and a chosen selection go back as one run, so their history changes share the
// runner's grouped commits instead of one commit per item.
TEST_F(RecoveryModelTest, ASelectionGoesBackAsOneRun) {
    const HistorySession s = session(now - day);
    std::vector<Uuid> ids;
    for (const char* path : {"/home/u/a", "/home/u/b", "/home/u/c"}) {
        ids.push_back(trashed(s, path).id);
        // The fake is told to succeed for each item, keyed by the id just added.
        restore.answers[ids.back()] = RestoreResult::restored(path);
    }
    load();
    waitUntil([&](RecoveryModel::Done done) { model->putBack(ids, std::move(done)); });
    // One element of value 3, not three elements: a single run that held all three requests. One
    // run per item would have given 1, 1, 1.
    EXPECT_EQ(restore.runs, std::vector<std::size_t>{3});
    std::vector<Uuid> asked;
    for (const auto& [id, destination] : restore.asked)
        asked.push_back(id);
    // The requests also keep the order in which the ids were given.
    EXPECT_EQ(asked, ids);
}

TEST_F(RecoveryModelTest, PutBackIntoDropsTheConflictFirstAndKeepsTheLastName) {
    const HistoryItem taken = trashed(session(now - day), "/home/u/docs/report.txt");
    load();
    restore.answers[taken.id] =
        RestoreResult::conflicted({RestoreConflict::Kind::folderMissing, "/home/u/docs"});
    putBack({{taken.id, std::nullopt}});
    ASSERT_EQ(model->conflicts().size(), 1u);
    // Copied on purpose: putBackInto removes the conflict from the model's list, and a reference
    // into that list would be left dangling.
    const RecoveryModel::Conflict conflict = model->conflicts()[0];
    EXPECT_FALSE(conflict.parentExists);
    // With the former folder gone there is nothing to start the folder chooser in, so the key is
    // absent instead of holding an empty value.
    EXPECT_FALSE(model->firstConflict().contains("startFolder"));

    restore.answers[taken.id] = RestoreResult::restored("/home/u/elsewhere/report.txt");
    bool conflictGoneBeforeMove = false;
    waitUntil([&](RecoveryModel::Done done) {
        model->putBackInto(conflict, "/home/u/elsewhere", std::move(done));
        // Read right after the call, before waitUntil pumps any events. Checked only at the end,
        // the test could not tell an immediate removal from a later one.
        conflictGoneBeforeMove = model->conflicts().empty();
    });
    EXPECT_TRUE(conflictGoneBeforeMove);
    ASSERT_EQ(restore.asked.size(), 2u);
    // The chosen folder joined with the last component of the original path.
    EXPECT_EQ(restore.asked[1].second, "/home/u/elsewhere/report.txt");

    // From QML the folder comes as a URL whose encoded bytes are the path.
    restore.answers[taken.id] = RestoreResult::conflicted({RestoreConflict::Kind::otherVolume, "/mnt/x"});
    putBack({{taken.id, std::nullopt}});
    ASSERT_EQ(model->conflictCount(), 1);
    EXPECT_EQ(model->firstConflict().value("message").toString(),
              "Choose a folder on the same disk as the Trash.");
    // Here %C3%A9 becomes the two bytes of é, %20 a space and %FF a byte that is not valid UTF-8.
    // That last byte would be lost if the path went through text, so the path has to be taken from
    // the decoded bytes.
    model->putBackConflictInto(QString::fromStdString(taken.id.text()),
                               QUrl(QStringLiteral("file:///home/u/caf%C3%A9%20x%FF")));
    // The call above takes no callback, so a load queued behind it marks the point where the put
    // back has run.
    load();
    ASSERT_EQ(restore.asked.size(), 4u);
    EXPECT_EQ(restore.asked[3].second, "/home/u/caf\xc3\xa9 x\xff/report.txt");
}

// Items of no rule whose names read alike as text, one not UTF-8 and one holding U+FFFD: each has
// its own row, known by its own key, whose put back asks for that item alone.
TEST_F(RecoveryModelTest, RowsOfNamesThatReadAlikeAreTwoAndPutBackTheirOwnItem) {
    const HistorySession s = session(now - day);
    std::vector<Uuid> ids;
    // Decoded as text, each of the two invalid bytes in the first name shows as U+FFFD, which the
    // second name really contains. Rows keyed by the shown name would merge.
    for (const char* path :
         {"/home/u/TrashMe/bad\xff\xfename.bin", "/home/u/TrashMe/bad\uFFFD\uFFFDname.bin"}) {
        NewHistoryItem item = test::newItem(path, 42 + ids.size());
        item.ruleID.reset();
        auto added = store().addItem(item, s.id, s.startedAt);
        ASSERT_TRUE(added.has_value());
        // The Trash paths are numbered, /t/0 and /t/1, instead of being made from the names.
        ASSERT_TRUE(store().recordOutcome(ItemOutcome::trashed("/t/" + std::to_string(ids.size())), added->id,
                                          s.startedAt));
        ids.push_back(added->id);
        restore.answers[ids.back()] = RestoreResult::restored(path);
    }
    load();
    const std::vector<RowListModel::Row> rows = model->rowList()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].key, rows[1].key);
    // Takes the fake's lock, as it is polled below while a put back may be adding to the list.
    const auto asked = [&] {
        std::lock_guard guard(restore.lock);
        std::vector<Uuid> out;
        for (const auto& [id, destination] : restore.asked)
            out.push_back(id);
        return out;
    };
    // A row's values are indexed by role, so the role's number is the position of the ids that the
    // row can put back.
    const auto restorable = qsizetype(std::to_underlying(RecoveryRowRole::restorableIDs));
    for (const RowListModel::Row& row : rows) {
        const std::size_t before = asked().size();
        model->putBackItems(row.values[restorable].toStringList());
        test::runUntil([&] { return asked().size() > before; });
        // The wait ends at the first new request; the exact count then shows that the click on one
        // row did not ask for the other item too.
        EXPECT_EQ(asked().size(), before + 1);
    }
    std::vector<Uuid> all = asked();
    // The rows need not be in the order the items were added, so both lists are sorted before they
    // are compared.
    std::ranges::sort(all);
    std::ranges::sort(ids);
    EXPECT_EQ(all, ids);
}

TEST_F(RecoveryModelTest, TheChooserStartsOnlyInAFormerFolderThatIsARealOne) {
    struct Case {
        const char* name;
        const char* folder; // the former folder of the item, below the tree
        bool startsThere;
    };
    tree.folder("real");
    tree.symlink(tree.path("real").string(), "link");
    // The link leads to an existing folder, so a check that follows links would accept it; only
    // the folder itself may be offered as the start.
    const Case cases[] = {
        {.name = "a real folder", .folder = "real", .startsThere = true},
        {.name = "a link to a folder", .folder = "link", .startsThere = false},
        {.name = "a folder that is gone", .folder = "gone", .startsThere = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tree.path(c.folder).string();
        const HistoryItem taken = trashed(session(now - day), folder + "/firefox");
        restore.answers[taken.id] =
            RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, folder + "/firefox"});
        putBack({{taken.id, std::nullopt}});
        ASSERT_EQ(model->conflicts().size(), 1u);
        const QVariantMap shown = model->firstConflict();
        EXPECT_EQ(shown.contains("startFolder"), c.startsThere);
        if (c.startsThere) {
            EXPECT_EQ(shown.value("startFolder").toUrl(),
                      QUrl::fromLocalFile(QString::fromStdString(folder)));
        }
        // Clears the list for the next case, which again expects exactly one conflict.
        model->dismissConflict(QString::fromStdString(taken.id.text()));
    }
}

TEST_F(RecoveryModelTest, ConflictForAnItemNotShownIsReadFromTheStore) {
    const HistorySession s = session(now - day);
    const HistoryItem main = trashed(s, "/home/u/main");
    NewHistoryItem companionItem = test::newItem("/home/u/main.sidecar");
    // Ties the item to the main one, which keeps it out of the rows; the model then cannot take
    // its path from what is shown.
    companionItem.companionOf = main.id;
    const HistoryItem companion = *store().addItem(companionItem, s.id, now - day);
    ASSERT_TRUE(store().recordOutcome(ItemOutcome::trashed("/t/main.sidecar"), companion.id, now - day));
    load();
    ASSERT_EQ(model->rowList()->count(), 1); // the companion is hidden

    restore.answers[companion.id] =
        RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, "/home/u/main.sidecar"});
    // An id that is in neither the rows nor the store, so no path can be found for it.
    const Uuid unknown = Uuid::random();
    restore.answers[unknown] = RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, "/x"});
    putBack({{companion.id, std::nullopt}, {unknown, std::nullopt}});
    ASSERT_EQ(model->conflicts().size(), 2u);
    EXPECT_EQ(model->conflicts()[0].originalPath, "/home/u/main.sidecar");
    EXPECT_EQ(model->conflicts()[0].name, "main.sidecar");
    // Compared with the real disk, since the machine running the test may or may not have this
    // folder.
    EXPECT_TRUE(model->conflicts()[0].parentExists == std::filesystem::is_directory("/home/u"));
    // Still no path: it can only be skipped, never put into the chosen folder itself.
    EXPECT_TRUE(model->conflicts()[1].originalPath.empty());
    // With the companion's conflict gone, the unknown item's conflict moves to the front, where
    // the next checks look.
    model->dismissConflict(companion.id);
    EXPECT_FALSE(model->firstConflict().value("canChoose").toBool());
    // Without an original path no operation is started and null is returned, yet the conflict is
    // dropped. The count of two requests below shows that the fake was not asked again.
    EXPECT_EQ(model->putBackInto(model->conflicts()[0], "/home/u"), nullptr);
    EXPECT_TRUE(model->conflicts().empty());
    EXPECT_EQ(restore.asked.size(), 2u);
}

TEST_F(RecoveryModelTest, WorkingStaysTrueUntilTheLastPutBackEnds) {
    const HistoryItem item = trashed(session(now - day), "/home/u/a");
    load();
    restore.answers[item.id] = RestoreResult::failed("The item or its destination folder disappeared.");
    std::vector<bool> workingAtEnds;
    bool bothDone = false;
    waitUntil([&](RecoveryModel::Done done) {
        // Both put backs are queued before any event is pumped, so when the first ends the second
        // is still outstanding and the model must still report working.
        model->putBack(std::vector<Uuid>{item.id}, [&] { workingAtEnds.push_back(model->isWorking()); });
        // `done` is captured by copy because this callback runs after the enclosing lambda, and
        // its parameter, are gone.
        model->putBack(std::vector<Uuid>{item.id}, [&, done] {
            workingAtEnds.push_back(model->isWorking());
            bothDone = true;
            done();
        });
    });
    EXPECT_TRUE(bothDone);
    EXPECT_EQ(workingAtEnds, (std::vector<bool>{true, false}));
    EXPECT_EQ(model->failure(), "The item or its destination folder disappeared.");
}

TEST_F(RecoveryModelTest, EmptyPutBackStillWorksAndReloads) {
    QSignalSpy working(model.get(), &RecoveryModel::isWorkingChanged);
    QSignalSpy state(model.get(), &RecoveryModel::stateChanged);
    putBack({});
    // Even an empty request turns working on and off once, so a caller that waits for it to end is
    // not left waiting.
    EXPECT_EQ(working.count(), 2);
    EXPECT_FALSE(model->isWorking());
    EXPECT_EQ(model->state(), RecoveryModel::State::loaded); // the queued reload ran
    EXPECT_TRUE(restore.asked.empty());
}

TEST_F(RecoveryModelTest, PutBackWithoutAHistoryFailsEveryRequest) {
    auto broken = std::make_shared<HistoryProvider>(
        []() -> std::expected<std::filesystem::path, std::string> { return std::unexpected("gone"); });
    RecoveryModel failing(broken, queue);
    // Installed so that a request getting through would be recorded; the empty list below shows
    // that none did.
    failing.restoreFunction = restore.function();
    waitUntil([&](RecoveryModel::Done done) {
        failing.putBack(std::vector<Uuid>{Uuid::random()}, std::move(done));
    });
    // A fixed sentence, not the provider's own "gone"; a failed load, in contrast, shows the
    // provider's text.
    EXPECT_EQ(failing.failure(), "The history could not be opened.");
    EXPECT_TRUE(restore.asked.empty());
    EXPECT_FALSE(failing.isWorking());
}

TEST_F(RecoveryModelTest, ModelGoneBeforeItsOperationRunsLetsTheQueueGoOn) {
    const HistoryItem item = trashed(session(now - day), "/home/u/a");
    {
        // Destroyed at the end of this block with two operations just handed to the shared queue.
        // The outer model uses the same queue, so its load can end only if those are passed over
        // or finish without their model.
        RecoveryModel doomed(history, queue);
        doomed.locator = model->locator;
        doomed.load();
        doomed.putBack(std::vector<Uuid>{item.id});
    }
    load(); // would never finish if the queue waited for the gone model
    EXPECT_EQ(model->entries().size(), 1u);
}

} // namespace
} // namespace kelvarin
