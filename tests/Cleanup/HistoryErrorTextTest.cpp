#include "Cleanup/HistoryErrorText.h"

#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

// The texts of real failures of a history: a read of a row it cannot decode says it could not be
// read (under a title that says it could not be opened, never that it could not be written), the
// write that reads that row back says it could not be written, and a malformed file says so.
TEST(HistoryErrorText, SaysWhetherAReadOrAWriteFailedOrTheFileIsDamaged) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    const auto session = (*store)->beginSession("review", 10);
    ASSERT_TRUE(session.has_value());
    const Uuid bad = Uuid::random();
    {
        RawDatabase raw(path);
        raw.exec("PRAGMA ignore_check_constraints = ON");
        raw.exec("INSERT INTO items (id, session_id, original_path, volume_uuid, inode, logical_size, "
                 "modification_date, source_module, action, status, created_at, updated_at) VALUES ('" +
                 bad.text() + "', '" + session->id.text() +
                 "', '/x', 'V', 1, 1, 1, 'QZ-06', 'moveToTrash', 'archived', 5, 5)");
    }

    const auto read = (*store)->item(bad);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(describe(read.error()), "The history could not be read: invalid item status: archived");
    const auto written = (*store)->finishSession(session->id, 20, false);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(describe(written.error()), "The history could not be written: invalid item status: archived");

    damagePageOf(path, "items");
    const auto damaged = (*store)->items(session->id);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_TRUE(describe(damaged.error())
                    .starts_with("The history file is damaged (database disk image is malformed)"))
        << describe(damaged.error());
}

} // namespace
} // namespace kelvarin::test
