/*
 * Checks that a history database stopped at any earlier schema version reaches the current schema
 * with its rows unchanged, and that the tables, status check and foreign keys come out as
 * declared. Old files are built in two steps: migrateFirst runs the first few migrations, then
 * fillRowsOfState writes rows through raw SQL that fits that version. Opening the path with
 * HistoryStore runs the remaining migrations, after which raw queries and the store's own readers
 * are compared with what was written. Connections are closed between these steps, so one is done
 * with the file before the next opens it.
 */
#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

// Order matters: migrateFirst takes the name at position count - 1 as its stopping point, and the
// tests compare this list with the applied names in sequence. A new migration goes at the end.
const std::vector<std::string> allMigrations{"v1-sessions-and-items", "v2-permanent-deletion",
                                             "v3-review-items",       "v4-tool-commands",
                                             "v5-companions",         "v6-tool-objects",
                                             "v7-object-engines",     "v8-placeholder-facts-and-info-zones"};

const std::string sessionA = "11111111-2222-4333-8444-555555555555";
const std::string itemA = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string itemB = "AAAAAAAA-0000-4000-8000-000000000002";
const std::string itemC = "AAAAAAAA-0000-4000-8000-000000000003";
const std::string itemD = "AAAAAAAA-0000-4000-8000-000000000004";
const std::string itemE =
    "aaaaaaaa-0000-4000-8000-000000000005"; // lower case, as a hand-edited file may hold
const std::string itemF = "AAAAAAAA-0000-4000-8000-000000000006";
const std::string reviewA = "BBBBBBBB-0000-4000-8000-000000000001";

// Brings a new file to the state after `count` migrations by running only the first ones.
void migrateFirst(const std::filesystem::path& path, std::size_t count) {
    // The queue is local, so it is gone when the helper returns and the caller can open the file
    // itself. A failed ASSERT in here ends only the helper; the calling test runs on.
    auto queue = DatabaseQueue::open(path);
    ASSERT_TRUE(queue.has_value()) << queue.error().message;
    // With zero, count - 1 would wrap round to the largest size_t and index far past the list.
    if (count == 0)
        return;
    // Migrates up to and including the named migration and returns the names that ran. For count 3
    // the name is allMigrations[2], "v3-review-items", and the first three names are expected
    // back.
    auto ran = HistoryStore::migrator().migrate(**queue, allMigrations[count - 1]);
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(*ran, std::vector(allMigrations.begin(), allMigrations.begin() + static_cast<long>(count)));
}

// Rows of every kind the schema at that state can hold, written as that version would have.
void fillRowsOfState(RawDatabase& raw, std::size_t state) {
    // Before the first migration there are no tables to insert into.
    if (state < 1)
        return;
    // Names only columns that exist from the first migration on, so the same statement works at
    // every later state. The counts 3, 1, 1, 1, 0, 0 are read back through the store after
    // migrating.
    raw.exec(
        "INSERT INTO sessions (id, source, started_at, finished_at, interrupted, total_count, trashed_count, "
        "failed_count, skipped_count, needs_review_count, unknown_count, trashed_bytes) VALUES ('" +
        sessionA + "', 'review', 100.5, 200.25, 1, 3, 1, 1, 1, 0, 0, 4096)");
    // The parenthesis is left open on purpose: later inserts append freed_bytes or companion_of
    // before closing it, since naming those columns at an earlier state would be an SQL error.
    const std::string columns =
        "(id, session_id, original_path, trash_path, restored_path, volume_uuid, inode, logical_size, "
        "allocated_size, modification_date, rule_id, source_module, action, status, reason, created_at, "
        "updated_at";
    // The inode is a number above the signed 64-bit range, stored as its two's complement: 2^63 +
    // 5 - 2^64 = -9223372036854775803. Creation times rise from this item to the last one, in step
    // with the insertion order, and the tests rely on finding the items in that order.
    raw.exec("INSERT INTO items " + columns + ") VALUES ('" + itemA + "', '" + sessionA +
             "', '/home/u/a', '/t/a', NULL, 'VOL', -9223372036854775803, 12, 4096, 99.125, 'caches.chrome', "
             "'QZ-06', 'moveToTrash', 'trashed', NULL, 101.0, 102.0)");
    // Leaves the trash path, allocated size and rule empty, so that NULLs in old rows are carried
    // through the migrations too.
    raw.exec("INSERT INTO items " + columns + ") VALUES ('" + itemB + "', '" + sessionA +
             "', '/home/u/b', NULL, '/home/u/b', 'VOL', 7, 5, NULL, 98.5, NULL, 'QZ-05', 'moveToTrash', "
             "'restored', NULL, 103.0, 104.0)");
    // The status 'deleted' is refused by the check of state 1, so this row can exist only from
    // state 2 on.
    if (state >= 2)
        raw.exec("INSERT INTO items " + columns + ") VALUES ('" + itemC + "', '" + sessionA +
                 "', '/home/u/c', '/t/c', NULL, 'VOL', 8, 6, 8, 97.0, 'logs.user', 'QZ-06', 'moveToTrash', "
                 "'deleted', NULL, 105.0, 106.0)");
    // Gives no column list, so the values must follow the table's column order: id, position,
    // format, payload, added_at, path, volume_uuid.
    if (state >= 3)
        raw.exec("INSERT INTO review_items VALUES ('" + reviewA +
                 "', 0, 1, x'7B7D', 300.5, '/home/u/r', 'VOL')");
    if (state >= 4) {
        // Both the status 'cleanedByTool' and the freed_bytes column need state 4.
        raw.exec("INSERT INTO items " + columns + ", freed_bytes) VALUES ('" + itemD + "', '" + sessionA +
                 "', 'docker:img', NULL, NULL, 'VOL', 9, 1000, NULL, 96.0, 'docker.images', 'QZ-07', "
                 "'toolCommand', 'cleanedByTool', NULL, 107.0, 108.0, 1000)");
        // Needs no WHERE, as the file holds a single session at this point.
        raw.exec("UPDATE sessions SET cleaned_by_tool_count = 1, freed_bytes = 1000");
    }
    // Its companion_of names itemA, which has to be in the table already for the reference to
    // hold.
    if (state >= 5)
        raw.exec("INSERT INTO items " + columns + ", freed_bytes, companion_of) VALUES ('" + itemE + "', '" +
                 sessionA +
                 "', '/home/u/a.sidecar', '/t/a.sidecar', NULL, 'VOL', 10, 3, NULL, 95.0, "
                 "'caches.chrome', 'QZ-06', 'moveToTrash', 'trashed', NULL, 109.0, 110.0, NULL, '" +
                 itemA + "')");
    // A folder whose put back had begun: its place, and the time right before it made anything there.
    if (state >= 7)
        raw.exec(
            "INSERT INTO items " + columns + ") VALUES ('" + itemF + "', '" + sessionA +
            "', '/home/u/f', '/t/f', '/home/u/f', 'VOL', 11, 0, NULL, 94.0, NULL, 'QZ-05', 'moveToTrash', "
            "'trashed', NULL, 111.0, 112.5)");
}

// Renders the whole schema as one text, so two files can be compared with a single string check.
// Sorting by type and name makes the result independent of the order in which things were created,
// but the SQL of each entry must match to the letter.
std::string schemaOf(const std::filesystem::path& path) {
    RawDatabase raw(path);
    // Indexes SQLite makes itself for keys have NULL as their sql. Without ifnull the joined line
    // would be NULL too, and group_concat would drop it from the text.
    return raw.text("SELECT group_concat(type || ' ' || name || ': ' || ifnull(sql, ''), char(10)) FROM "
                    "(SELECT * FROM sqlite_master ORDER BY type, name)");
}

TEST(HistoryMigration, NewFileInAMissingFolderGetsAllSixMigrations) {
    TempTree tree(databaseParent());
    const auto path = tree.path("Application Support/kelvarin/history.sqlite");
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(*HistoryStore::migrator().appliedMigrations((*store)->queue()), allMigrations);
    EXPECT_TRUE((*store)->sessions()->empty());
    // Closes the store, so the second opening below starts from the file alone.
    store->reset();

    // A second opening runs nothing.
    auto queue = DatabaseQueue::open(path);
    ASSERT_TRUE(queue.has_value());
    // Without a name, migrate runs whatever is still pending and returns the names it ran; an
    // empty list shows the first opening had recorded its work.
    EXPECT_TRUE(HistoryStore::migrator().migrate(**queue)->empty());
}

TEST(HistoryMigration, TablesAreExactlyAsDeclared) {
    TempTree tree(databaseParent());
    // The store is a temporary and is closed at the end of this statement, before the raw
    // connection opens the file.
    ASSERT_TRUE(HistoryStore::open(tree.path("h.sqlite")).has_value());
    RawDatabase raw(tree.path("h.sqlite"));
    // Writes each column as name, type, not-null flag, primary key position and default, with '-'
    // for no default. So "interrupted INTEGER 1 0 0" is a required column outside the key that
    // defaults to 0. The name notnull is quoted because it is an SQL keyword.
    auto columns = [&](const std::string& table) {
        return raw.text(
            "SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk || ' ' || "
            "ifnull(dflt_value, '-'), ', ') FROM pragma_table_info('" +
            table + "')");
    };
    EXPECT_EQ(
        columns("sessions"),
        "id TEXT 1 1 -, source TEXT 1 0 -, started_at REAL 1 0 -, finished_at REAL 0 0 -, "
        "interrupted INTEGER 1 0 0, total_count INTEGER 1 0 0, trashed_count INTEGER 1 0 0, "
        "failed_count INTEGER 1 0 0, skipped_count INTEGER 1 0 0, needs_review_count INTEGER 1 0 0, "
        "unknown_count INTEGER 1 0 0, trashed_bytes INTEGER 1 0 0, cleaned_by_tool_count INTEGER 1 0 0, "
        "freed_bytes INTEGER 1 0 0");
    EXPECT_EQ(
        columns("items"),
        "id TEXT 1 1 -, session_id TEXT 1 0 -, original_path TEXT 1 0 -, trash_path TEXT 0 0 -, "
        "restored_path TEXT 0 0 -, volume_uuid TEXT 1 0 -, inode INTEGER 1 0 -, logical_size INTEGER 1 0 -, "
        "allocated_size INTEGER 0 0 -, modification_date REAL 1 0 -, rule_id TEXT 0 0 -, "
        "source_module TEXT 1 0 -, action TEXT 1 0 -, status TEXT 1 0 -, reason TEXT 0 0 -, "
        "created_at REAL 1 0 -, updated_at REAL 1 0 -, freed_bytes INTEGER 0 0 -, companion_of TEXT 0 0 -, "
        "object_kind TEXT 0 0 -, object_id TEXT 0 0 -, object_name TEXT 0 0 -, object_context TEXT 0 0 -, "
        "placeholder TEXT 0 0 -, trash_info_zone INTEGER 0 0 -");
    EXPECT_EQ(columns("review_items"),
              "id TEXT 1 1 -, position INTEGER 1 0 -, format INTEGER 1 0 -, payload BLOB 1 0 -, "
              "added_at REAL 1 0 -, path TEXT 1 0 -, volume_uuid TEXT 1 0 -");
    // Deleting a session takes its items along, while deleting an item that a companion still
    // points to is refused when foreign keys are enforced.
    EXPECT_EQ(
        raw.text("SELECT group_concat(\"table\" || '.' || \"from\" || '->' || \"to\" || ' ' || on_delete, "
                 "', ') FROM pragma_foreign_key_list('items')"),
        "items.companion_of->id NO ACTION, sessions.session_id->id CASCADE");
    // The sql filter leaves out the indexes SQLite creates by itself for primary keys.
    EXPECT_EQ(raw.text("SELECT group_concat(name, ', ') FROM (SELECT name FROM sqlite_master WHERE type = "
                       "'index' AND sql IS NOT NULL ORDER BY name)"),
              "items_companion, items_session, items_status, sessions_started_at");
    EXPECT_EQ(raw.text("SELECT group_concat(sql, char(10)) FROM (SELECT sql FROM sqlite_master WHERE type = "
                       "'index' AND sql IS NOT NULL ORDER BY name)"),
              "CREATE INDEX items_companion ON items(companion_of)\n"
              "CREATE INDEX items_session ON items(session_id)\n"
              "CREATE INDEX items_status ON items(status)\n"
              "CREATE INDEX sessions_started_at ON sessions(started_at)");
    EXPECT_NE(
        raw.text("SELECT sql FROM sqlite_master WHERE name = 'items'")
            .find("CHECK (status IN ('pending', 'trashed', 'failed', 'skipped', 'needsReview', 'restored', "
                  "'unavailable', 'unknown', 'deleting', 'deleted', 'cleanedByTool'))"),
        std::string::npos);
}

// For every stopping point, builds an old file, notes its rows as text, lets the store migrate it,
// then compares the schema with that of a new file and the rows with the notes.
TEST(HistoryMigration, EveryEarlierStateIsBroughtUpToDateKeepingEveryValue) {
    TempTree fresh(databaseParent());
    ASSERT_TRUE(HistoryStore::open(fresh.path("h.sqlite")).has_value());
    const auto freshSchema = schemaOf(fresh.path("h.sqlite"));

    // From the first migration on: a file no migration reached is empty, which only a failure leaves.
    for (std::size_t state = 1; state < allMigrations.size(); ++state) {
        SCOPED_TRACE("stopped after migration " + std::to_string(state));
        TempTree tree(databaseParent());
        const auto path = tree.path("history.sqlite");
        migrateFirst(path, state);
        std::map<std::string, std::vector<std::map<std::string, std::string>>> before;
        {
            // The inner scope closes this connection before the store opens and migrates the file.
            RawDatabase raw(path);
            fillRowsOfState(raw, state);
            for (const auto* table : {"sessions", "items", "review_items"}) {
                // review_items does not exist before state 3; a table that is missing here is not
                // noted and so not compared later.
                if (raw.integer(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table +
                                "'") > 0)
                    before[table] = raw.rows(table);
            }
        }

        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value()) << store.error().database.message;
        EXPECT_EQ(*HistoryStore::migrator().appliedMigrations((*store)->queue()), allMigrations);
        store->reset();
        EXPECT_EQ(schemaOf(path), freshSchema);

        RawDatabase raw(path);
        // Lists rows whose reference points nowhere, such as an item left without its session or a
        // companion without its main item.
        EXPECT_EQ(raw.integer("SELECT count(*) FROM pragma_foreign_key_check"), 0);
        for (const auto& [table, rows] : before) {
            const auto after = raw.rows(table);
            // Has to be an ASSERT: the loop below uses one index for both lists and would run past
            // the shorter one.
            ASSERT_EQ(after.size(), rows.size()) << table;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // Goes through the columns of the migrated row, so a column added since is met as
                // one with no old value: it must hold 0 in sessions, where counts may not be NULL,
                // and NULL in the other tables.
                for (const auto& [column, value] : after[i]) {
                    const auto old = rows[i].find(column);
                    if (old != rows[i].end()) {
                        EXPECT_EQ(value, old->second) << table << "." << column;
                    } else if (table == "sessions") {
                        EXPECT_EQ(value, "int:0") << table << "." << column;
                    } else {
                        EXPECT_EQ(value, "NULL") << table << "." << column;
                    }
                }
            }
        }

        // The store reads every kept row, and the inode stored negative is the large file number.
        if (state >= 1) {
            auto reopened = HistoryStore::open(path);
            ASSERT_TRUE(reopened.has_value());
            auto items = (*reopened)->items(*Uuid::parse(sessionA));
            ASSERT_TRUE(items.has_value());
            // State 3 adds a review item and state 6 no row at all, so the number of items stays
            // at three and at five there.
            EXPECT_EQ(items->size(), state >= 7   ? 6u
                                     : state >= 5 ? 5u
                                     : state >= 4 ? 4u
                                     : state >= 2 ? 3u
                                                  : 2u);
            // Read back as unsigned, -9223372036854775803 becomes 2^64 - 9223372036854775803 =
            // 2^63 + 5.
            EXPECT_EQ(items->front().identity.inode, (1ULL << 63) + 5);
            auto session = (*reopened)->session(*Uuid::parse(sessionA));
            ASSERT_TRUE(session.has_value());
            // The counts come from the stored columns, not from counting items: the total stays 3
            // even at state 7, which has six items. The last one is the column default 0 until
            // state 4 writes 1.
            EXPECT_EQ(session->counts, (SessionCounts{3, 1, 1, 1, 0, 0, state >= 4 ? 1 : 0}));
            EXPECT_EQ(session->finishedAt, 200.25);
            EXPECT_TRUE(session->interrupted);
            if (state >= 5) {
                EXPECT_EQ(items->at(4).companionOf, Uuid::parse(itemA));
                EXPECT_EQ(items->at(4).id, *Uuid::parse(itemE));
            }
            // Recorded before: its put back is told by its update time, its info's date in the zone
            // of the day.
            for (const auto& item : *items) {
                EXPECT_EQ(item.placeholder, std::nullopt);
                EXPECT_EQ(item.trashInfoZone, std::nullopt);
            }
            // The update time must come through unchanged, since for such older rows it is what
            // tells of the put back.
            if (state >= 7) {
                EXPECT_EQ(items->back().id, *Uuid::parse(itemF));
                EXPECT_EQ(items->back().restoredPath, "/home/u/f");
                EXPECT_EQ(items->back().updatedAt, 112.5);
            }
            if (state >= 3) {
                EXPECT_EQ((*reopened)->loadReviewItems()->size(), 1u);
            }
        }
    }
}

// Tries one status per case against a file stopped at the given state, without opening it through
// the store, which would migrate it further and widen the check.
TEST(HistoryMigration, StatusCheckWidensWithMigrationsTwoAndFour) {
    struct Case {
        std::size_t state;
        const char* status;
        bool accepted;
    };
    // The cases sit on both sides of each widening: 'deleting' is refused at 1 and accepted at 2,
    // 'cleanedByTool' is refused at 3 and accepted at 4. 'Trashed' shows that the comparison minds
    // the case of letters.
    const Case cases[] = {
        {1, "unknown", true},       {1, "deleting", false},      {2, "deleting", true},
        {2, "deleted", true},       {3, "cleanedByTool", false}, {4, "cleanedByTool", true},
        {6, "cleanedByTool", true}, {6, "Trashed", false},       {6, "archived", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.status);
        TempTree tree(databaseParent());
        const auto path = tree.path("h.sqlite");
        migrateFirst(path, c.state);
        RawDatabase raw(path);
        raw.exec("INSERT INTO sessions (id, source, started_at) VALUES ('" + sessionA + "', 'review', 1)");
        // Fills every required column and uses none that came later, so the status alone decides
        // whether the row is accepted.
        const auto insert =
            "INSERT INTO items (id, session_id, original_path, volume_uuid, inode, logical_size, "
            "modification_date, source_module, action, status, created_at, updated_at) VALUES ('" +
            itemA + "', '" + sessionA + "', '/a', 'V', 1, 1, 1, 'QZ-06', 'moveToTrash', '" + c.status +
            "', 1, 1)";
        if (c.accepted) {
            EXPECT_NO_THROW(raw.exec(insert));
        } else {
            try {
                raw.exec(insert);
                ADD_FAILURE() << "insert accepted";
            } catch (const SQLite::Exception& e) {
                // The extended code is the plain constraint error 19 plus 256 for its CHECK kind.
                // Comparing it rules out a refusal for another reason, such as a missing value or
                // a broken reference.
                EXPECT_EQ(e.getExtendedErrorCode(), 275); // SQLITE_CONSTRAINT_CHECK
            }
        }
    }
}

TEST(HistoryMigration, DeletingASessionDeletesItsItemsAfterEveryRebuild) {
    // From state 1 the file goes through every later migration, from state 6 only through the last
    // two.
    for (const std::size_t state : {1, 6}) {
        SCOPED_TRACE(state);
        TempTree tree(databaseParent());
        const auto path = tree.path("h.sqlite");
        migrateFirst(path, state);
        {
            RawDatabase raw(path);
            fillRowsOfState(raw, state);
            // A second session without items shows that the delete below removes one session
            // rather than emptying the table.
            raw.exec("INSERT INTO sessions (id, source, started_at) VALUES ('" + Uuid::random().text() +
                     "', 'other', 5)");
        }
        ASSERT_TRUE(HistoryStore::open(path).has_value());
        RawDatabase raw(path);
        // SQLite enforces foreign keys per connection and by default not at all; without this the
        // delete would leave the items behind.
        raw.exec("PRAGMA foreign_keys = ON");
        // Guards against an empty table, with which the check for zero items below would pass
        // without proving anything.
        ASSERT_GT(raw.integer("SELECT count(*) FROM items"), 0);
        raw.exec("DELETE FROM sessions WHERE id = '" + sessionA + "'");
        // From state 6 this includes a companion and the item it points to. Its reference has no
        // cascade of its own, but both rows go within the one statement, so none is left dangling
        // at its end.
        EXPECT_EQ(raw.integer("SELECT count(*) FROM items"), 0);
        EXPECT_EQ(raw.integer("SELECT count(*) FROM sessions"), 1);
    }
}

} // namespace
} // namespace kelvarin::test
