#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace kelvarin::test {
namespace {

using Kind = HistoryOpenError::Kind;

// The history opened again, as at the next start: still damaged, with every byte as `before`.
std::unique_ptr<HistoryStore> reopenedDamaged(const std::filesystem::path& path, const std::string& before) {
    auto store = HistoryStore::open(path);
    if (!store)
        return nullptr;
    EXPECT_TRUE((*store)->damage().has_value());
    EXPECT_EQ(fileBytes(path), before);
    return std::move(*store);
}

// A history file found damaged at opening (emptied, no database at all, or malformed) is opened
// read-only: every write is refused with its damage and the file keeps every byte, until the
// user starts afresh, which keeps it aside whole and puts a new, working history in its place.
TEST(HistoryBadInput, ADamagedHistoryIsNeverWrittenUntilItIsKeptAsideForANewOne) {
    struct Case {
        const char* name;
        std::function<void(TempTree&, const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        {"an empty file",
         [](TempTree& tree, const std::filesystem::path&) { tree.text("history.sqlite", ""); }},
        {"no database at all",
         [](TempTree& tree, const std::filesystem::path&) {
             tree.text("history.sqlite", std::string(8192, 'Z') + "not a database");
         }},
        {"a malformed table",
         [](TempTree&, const std::filesystem::path& path) {
             fillAndClose(path);
             damagePageOf(path, "items");
         }},
        // No read at opening touches an index: only the check of the whole file finds it.
        {"a malformed index",
         [](TempTree&, const std::filesystem::path& path) {
             fillAndClose(path);
             damagePageOf(path, "items_status");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(databaseParent());
        const auto path = tree.path("history.sqlite");
        c.damage(tree, path);
        const auto before = fileBytes(path);

        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value());
        ASSERT_TRUE((*store)->damage().has_value());
        EXPECT_TRUE((*store)->damage()->isDamage());
        // The check's report runs to dozens of lines: only its first finding is kept.
        EXPECT_EQ((*store)->damage()->message.find('\n'), std::string::npos) << (*store)->damage()->message;
        const auto begun = (*store)->beginSession("review", 10);
        ASSERT_FALSE(begun.has_value());
        ASSERT_NE(begun.error().database(), nullptr);
        EXPECT_TRUE(begun.error().database()->isDamage());
        EXPECT_TRUE(begun.error().database()->whileWriting);
        EXPECT_FALSE((*store)->saveReviewItems({}).has_value());
        EXPECT_FALSE((*store)->pruneSessions(std::nullopt).has_value());
        (void)(*store)->sessions();
        EXPECT_EQ(fileBytes(path), before);
        store->reset();
        const auto again = reopenedDamaged(path, before);
        ASSERT_NE(again, nullptr);

        ASSERT_TRUE(again->startAfresh().has_value());
        EXPECT_FALSE(again->damage().has_value());
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
            if (entry.path().filename().string().starts_with("history.sqlite.damaged-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fileBytes(aside[0]), before);
        const auto session = again->beginSession("review", 20);
        ASSERT_TRUE(session.has_value());
        EXPECT_EQ(again->sessions()->size(), 1u);
    }
}

// A history that turns out malformed while open (a read of a damaged table fails) is written no
// more from then on, though the other tables could still take rows; the next start finds it so.
TEST(HistoryBadInput, AHistoryFoundMalformedWhileOpenIsWrittenNoMore) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    const Uuid session = fillAndClose(path);
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_FALSE((*store)->damage().has_value());
    damagePageOf(path, "items");
    const auto before = fileBytes(path);

    const auto items = (*store)->items(session);
    ASSERT_FALSE(items.has_value());
    ASSERT_NE(items.error().database(), nullptr);
    EXPECT_EQ(items.error().database()->resultCode, SQLITE_CORRUPT);
    EXPECT_TRUE((*store)->damage().has_value());
    EXPECT_FALSE((*store)->beginSession("review", 30).has_value());
    EXPECT_FALSE((*store)->saveReviewItems({}).has_value());
    EXPECT_EQ(fileBytes(path), before);
    store->reset();
    EXPECT_NE(reopenedDamaged(path, before), nullptr);
}

// A first start cut short before the new history was whole leaves nothing in its place: the next
// start makes it again rather than finding an empty, "damaged" file.
TEST(HistoryBadInput, AFirstStartCutShortLeavesNoEmptyHistory) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    tree.text("history.sqlite.new", "");
    tree.text("history.sqlite.new-journal", "left by a start cut short");
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    EXPECT_FALSE((*store)->damage().has_value());
    EXPECT_TRUE((*store)->beginSession("review", 10).has_value());
    EXPECT_FALSE(std::filesystem::exists(tree.path("history.sqlite.new")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("history.sqlite.new-journal")));
}

TEST(HistoryBadInput, AFileFromANewerVersionIsRefusedWithEveryRowKept) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    fillAndClose(path);
    RawDatabase(path).exec("INSERT INTO schema_migrations (identifier) VALUES ('v7-future')");
    const auto before = fileBytes(path);

    auto store = HistoryStore::open(path);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, Kind::newerVersion);
    EXPECT_EQ(store.error().unknownMigrations, std::vector<std::string>{"v7-future"});
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(RawDatabase(path).integer("SELECT count(*) FROM items"), 2);
}

TEST(HistoryBadInput, AReadOnlyFileIsRefusedWithEveryRowKept) {
    if (!canDropPrivileges())
        GTEST_SKIP() << needsAnotherUserReason;
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    fillAndClose(path);
    // The unprivileged user may take the lock but not write the database (owned by root, 0644).
    ASSERT_EQ(::chmod((path.string() + ".lock").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const auto before = fileBytes(path);

    const int status = runAsUnprivileged([&] {
        auto store = HistoryStore::open(path);
        if (store.has_value())
            return 10;
        if (store.error().kind != Kind::database)
            return 11;
        return store.error().database.resultCode == SQLITE_READONLY ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(path), before);
}

TEST(HistoryBadInput, AWriteInAFolderThatRefusesTheJournalIsReportedAndLosesNoRow) {
    if (!canDropPrivileges())
        GTEST_SKIP() << needsAnotherUserReason;
    TempTree tree(databaseParent());
    const auto path = tree.path("kelvarin/history.sqlite");
    const auto session = fillAndClose(path);
    // The file and its lock belong to the unprivileged user, the folder does not: the file opens
    // read-write, but no write can make its rollback journal beside it.
    for (const auto& owned : {path, std::filesystem::path(path.string() + ".lock")})
        ASSERT_EQ(::chown(owned.c_str(), unprivilegedUid(), unprivilegedGid()), 0);
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0755), 0);
    const auto before = fileBytes(path);

    const int status = runAsUnprivileged([&] {
        auto store = HistoryStore::open(path);
        if (!store.has_value())
            return 10;
        auto items = (*store)->items(session);
        if (!items.has_value() || items->size() != 2)
            return 11;
        auto written = (*store)->recordOutcome(ItemOutcome::trashed("/t/a"), items->front().id, 20);
        if (written.has_value())
            return 12;
        if (written.error().database() == nullptr)
            return 13;
        auto again = (*store)->item(items->front().id);
        return again.has_value() && again->status == ItemStatus::pending ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(path), before);
}

TEST(HistoryBadInput, ASecondOwnerIsRefusedWhileTheFirstHoldsTheLock) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    auto first = HistoryStore::open(path);
    ASSERT_TRUE(first.has_value());
    auto second = HistoryStore::open(path);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, Kind::inUse);
    first->reset();
    EXPECT_TRUE(HistoryStore::open(path).has_value());
}

TEST(HistoryBadInput, AFolderThatCannotBeMadeIsReported) {
    TempTree tree(databaseParent());
    tree.text("blocker", "a file where the folder should be");
    auto store = HistoryStore::open(tree.path("blocker/kelvarin/history.sqlite"));
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, Kind::folderUnavailable);
    EXPECT_EQ(store.error().error, ENOTDIR);
}

TEST(HistoryBadInput, DefaultLocationFollowsXdgDataHome) {
    EXPECT_EQ(*HistoryStore::defaultPath("/data", "/home/u"), "/data/kelvarin/history.sqlite");
    EXPECT_EQ(*HistoryStore::defaultPath(nullptr, "/home/u"), "/home/u/.local/share/kelvarin/history.sqlite");
    EXPECT_EQ(*HistoryStore::defaultPath("relative", "/home/u"),
              "/home/u/.local/share/kelvarin/history.sqlite");
    EXPECT_EQ(HistoryStore::defaultPath(nullptr, nullptr).error().kind, Kind::noLocation);
}

class HistoryBadRows : public HistoryStoreFixture {
protected:
    void insertRaw(const std::string& id, const std::string& sessionID, const std::string& status,
                   const std::string& extra = "", const std::string& extraValues = "") {
        RawDatabase raw(path());
        raw.exec("PRAGMA ignore_check_constraints = ON");
        raw.exec("INSERT INTO items (id, session_id, original_path, volume_uuid, inode, logical_size, "
                 "modification_date, source_module, action, status, created_at, updated_at" +
                 extra + ") VALUES ('" + id + "', '" + sessionID +
                 "', '/x', 'V', 1, 1, 1, 'QZ-06', 'moveToTrash', '" + status + "', 5, 5" + extraValues + ")");
    }
};

TEST_F(HistoryBadRows, AnUnknownStatusCostsListsOnlyItsRowAndTheRowStays) {
    const auto session = begin();
    const auto good = add(session, newItem("/good"));
    const auto bad = Uuid::random();
    insertRaw(bad.text(), session.id.text(), "archived");

    const DatabaseError expected = DatabaseError::decoding("invalid item status: archived");
    EXPECT_EQ(store->item(bad).error(), HistoryStoreError(expected));
    // Every list of the session's items leaves the row out, counted once however often it is read.
    for (int read = 0; read < 2; ++read) {
        const auto listed = store->items(session.id);
        ASSERT_TRUE(listed.has_value());
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ(listed->front().id, good.id);
    }
    EXPECT_EQ(store->unreadableItemCount(), 1u);
    // A write that reads the row back fails whole: nothing is written.
    DatabaseError whileWriting = expected;
    whileWriting.whileWriting = true;
    EXPECT_EQ(store->finishSession(session.id, 50, false).error(), HistoryStoreError(whileWriting));
    EXPECT_FALSE(store->session(session.id)->finishedAt.has_value());
    // Rows the read does not reach stay readable; the bad row stays in the file.
    EXPECT_TRUE(store->item(good.id).has_value());
    EXPECT_EQ(store->pendingItems()->size(), 1u);
    EXPECT_EQ(*store->pruneSessions(std::nullopt), 0);
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 2);
}

TEST_F(HistoryBadRows, PruningKeepsAFinishedSessionHoldingAStatusItCannotRead) {
    const auto unreadable = begin(10);
    const auto restored = add(unreadable, newItem("/restored"), 10);
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/r"), restored.id, 11).has_value());
    ASSERT_TRUE(store->markRestored(restored.id, "/restored", 12).has_value());
    ASSERT_TRUE(store->finishSession(unreadable.id, 13, false).has_value());
    // Written after finishing, as a later version would: the row may stand for an item in the Trash.
    const auto later = Uuid::random();
    insertRaw(later.text(), unreadable.id.text(), "archived");
    const auto plain = begin(20);
    ASSERT_TRUE(store->finishSession(plain.id, 21, false).has_value());

    auto pruned = store->pruneSessions(std::nullopt);
    ASSERT_TRUE(pruned.has_value());
    EXPECT_EQ(*pruned, 1);
    EXPECT_EQ(store->session(plain.id).error(), HistoryStoreError(HistoryError::sessionNotFound(plain.id)));
    EXPECT_TRUE(store->session(unreadable.id).has_value());
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 2);
}

TEST_F(HistoryBadRows, UuidTextsThatDoNotParseNameTheirColumn) {
    const auto session = begin();
    insertRaw("not-a-uuid", session.id.text(), "pending");
    auto listed = store->items(session.id);
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
    EXPECT_TRUE(store->pendingItems()->empty());
    EXPECT_EQ(store->unreadableItemCount(), 1u);

    const auto orphan = Uuid::random();
    insertRaw(orphan.text(), "session-7", "pending");
    EXPECT_EQ(store->item(orphan).error(),
              HistoryStoreError(DatabaseError::decoding("invalid UUID in column session_id: session-7")));
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 2);
}

TEST_F(HistoryBadRows, ASessionRowItCannotReadCostsOnlyItselfAndIsCounted) {
    const auto older = begin(1);
    const auto newer = begin(9);
    RawDatabase raw(path());
    raw.exec("INSERT INTO sessions (id, source, started_at) VALUES ('S-1', 'review', 3)");
    // Every list of the sessions leaves the row out, counted once however often it is read; the
    // single read of a bad row still names its column.
    for (int read = 0; read < 2; ++read) {
        const auto listed = store->sessions();
        ASSERT_TRUE(listed.has_value());
        ASSERT_EQ(listed->size(), 2u);
        EXPECT_EQ(listed->at(0).id, newer.id);
        EXPECT_EQ(listed->at(1).id, older.id);
        EXPECT_EQ(store->unfinishedSessions()->size(), 2u);
    }
    EXPECT_EQ(store->session(older.id)->id, older.id);
    EXPECT_EQ(store->unreadableSessionCount(), 1u);
    EXPECT_EQ(store->unreadableItemCount(), 0u);
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM sessions"), 3);
}

TEST_F(HistoryBadRows, TheTrashListSkipsARowItCannotReadAndKeepsTheRest) {
    const auto session = begin();
    const auto good = add(session, newItem("/good"));
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/good"), good.id, 11).has_value());
    for (const char* status : {"trashed", "unknown"})
        insertRaw(std::string("not-a-uuid-") + status, session.id.text(), status);
    insertRaw(Uuid::random().text(), "session-7", "trashed");

    const auto listed = store->itemsInTrash();
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, good.id);
    // The session's own list loses the same rows and keeps the rest.
    ASSERT_EQ(store->items(session.id)->size(), 1u);
    EXPECT_EQ(store->unreadableItemCount(), 3u);
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 4);
}

TEST_F(HistoryBadRows, ASavedReviewRowItCannotReadCostsOnlyItselfAndIsCounted) {
    const auto first = Uuid::random();
    const auto last = Uuid::random();
    RawDatabase raw(path());
    const auto insert = [&](const std::string& id, int position, const std::string& rest) {
        raw.exec("INSERT INTO review_items VALUES ('" + id + "', " + std::to_string(position) + ", " + rest +
                 ")");
    };
    insert(first.text(), 0, "1, x'01', 1.5, '/first', 'V'");
    // Each column of another type than the program writes, and an id that is no UUID.
    const char* bad[] = {
        "'one', x'02', 1.5, '/format', 'V'", "1, 7, 1.5, '/payload', 'V'",
        "1, x'02', 'soon', '/added', 'V'",   "1, x'02', 1.5, x'2f70', 'V'",
        "1, x'02', 1.5, '/volume', x'56'",
    };
    int position = 1;
    for (const char* rest : bad)
        insert(Uuid::random().text(), position++, rest);
    insert("not-a-uuid", position++, "1, x'02', 1.5, '/id', 'V'");
    insert(last.text(), position, "1, x'03', 2.5, '/last', 'V'");

    for (int read = 0; read < 2; ++read) {
        const auto loaded = store->loadReviewItems();
        ASSERT_TRUE(loaded.has_value());
        ASSERT_EQ(loaded->size(), 2u);
        EXPECT_EQ((*loaded)[0].id, first);
        EXPECT_EQ((*loaded)[1].id, last);
        EXPECT_EQ((*loaded)[1].path, "/last");
    }
    EXPECT_EQ(store->unreadableReviewRowCount(), std::size(bad) + 1);
    // The rows stay in the file, and the item lists count none of them.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM review_items"), 8);
    EXPECT_EQ(store->unreadableItemCount(), 0u);
}

TEST_F(HistoryBadRows, ABadCompanionLinkOrHalfAnObjectOnlyLosesThatField) {
    const auto session = begin();
    struct Case {
        const char* companion;
        const char* kind;
        const char* id;
        const char* name;
        std::optional<HistoryObject> object;
    };
    const Case cases[] = {
        {"'zz'", "'dockerImage'", "'sha256:1'", "NULL", HistoryObject{"dockerImage", "sha256:1", "sha256:1"}},
        {"NULL", "'dockerImage'", "NULL", "'nginx'", std::nullopt},
        {"NULL", "NULL", "'sha256:1'", "'nginx'", std::nullopt},
        {"NULL", "'ollamaModel'", "'llama'", "'Llama 3'", HistoryObject{"ollamaModel", "llama", "Llama 3"}},
    };
    for (const auto& c : cases) {
        const auto id = Uuid::random();
        insertRaw(id.text(), session.id.text(), "pending",
                  ", companion_of, object_kind, object_id, object_name",
                  std::string(", ") + c.companion + ", " + c.kind + ", " + c.id + ", " + c.name);
        auto item = store->item(id);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->companionOf, std::nullopt);
        EXPECT_EQ(item->object, c.object);
    }
}

TEST_F(HistoryBadRows, AWriteBlockedByAnotherConnectionIsReportedAndNothingIsWritten) {
    store.reset();
    auto opened = HistoryStore::open(path(), HistoryStore::Configuration{std::chrono::milliseconds(20)});
    ASSERT_TRUE(opened.has_value());
    store = std::move(*opened);

    RawDatabase other(path());
    other.exec("BEGIN EXCLUSIVE");
    auto blocked = store->beginSession("review", 1);
    ASSERT_FALSE(blocked.has_value());
    ASSERT_NE(blocked.error().database(), nullptr);
    EXPECT_EQ(blocked.error().database()->resultCode, SQLITE_BUSY);
    other.exec("COMMIT");
    EXPECT_TRUE(store->sessions()->empty());
    EXPECT_TRUE(store->beginSession("review", 2).has_value());

    // A reader that stays keeps the commit itself from taking the file: the statements ran, the
    // commit fails, and the write is reported and rolled back rather than left open or lost silently.
    const auto session = store->sessions()->front();
    other.exec("BEGIN");
    ASSERT_EQ(other.integer("SELECT count(*) FROM sessions"), 1);
    auto uncommitted = store->addItem(newItem("/late"), session.id, 3);
    ASSERT_FALSE(uncommitted.has_value());
    ASSERT_NE(uncommitted.error().database(), nullptr);
    EXPECT_EQ(uncommitted.error().database()->resultCode, SQLITE_BUSY);
    EXPECT_EQ(uncommitted.error().database()->sql, "COMMIT");
    other.exec("COMMIT");
    EXPECT_TRUE(store->items(session.id)->empty());
    EXPECT_TRUE(store->addItem(newItem("/again"), session.id, 4).has_value());
    EXPECT_EQ(RawDatabase(path()).integer("SELECT count(*) FROM items"), 1);
}

} // namespace
} // namespace kelvarin::test
