/*
 * Runs schema migrations and queued reads and writes against a real SQLite file in a temporary
 * folder. The fixture opens the file and registers a first migration without running it, so a test
 * can register more before it calls migrate. Outcomes are checked through the returned errors and
 * rows, and often through a separate raw connection to the same file, which sees only what was
 * committed.
 */
#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

class DatabaseMigratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // the queue without checking it.
        auto opened = DatabaseQueue::open(tree.path("db.sqlite"));
        ASSERT_TRUE(opened.has_value());
        queue = std::move(*opened);
        // Leaves one parent, id 1, and one child pointing at it. Later tests rely on both: the
        // link makes dropping parents matter, and id 1 is already taken.
        migrator.registerMigration("parents",
                                   {"CREATE TABLE parents (id INTEGER PRIMARY KEY)",
                                    "CREATE TABLE children (parent INTEGER REFERENCES parents(id))",
                                    "INSERT INTO parents VALUES (1)", "INSERT INTO children VALUES (1)"});
    }

    // The table name is joined into the SQL as it stands, so pass only fixed names.
    std::int64_t count(const std::string& table) {
        return RawDatabase(tree.path("db.sqlite")).integer("SELECT count(*) FROM " + table);
    }

    // Declared before the queue because members are destroyed in reverse order: the queue goes
    // first, while its folder still exists.
    TempTree tree{databaseParent()};
    std::unique_ptr<DatabaseQueue> queue;
    DatabaseMigrator migrator;
};

TEST_F(DatabaseMigratorTest, ForeignKeysAreSuspendedWhileAMigrationRebuildsAReferencedTable) {
    // Dropping a referenced table would fail with enforcement on; the rebuild leaves the links whole.
    migrator.registerMigration("rebuild-parents",
                               {"CREATE TABLE parents_new (id INTEGER PRIMARY KEY, name TEXT)",
                                "INSERT INTO parents_new (id) SELECT id FROM parents", "DROP TABLE parents",
                                "ALTER TABLE parents_new RENAME TO parents"});
    auto ran = migrator.migrate(*queue);
    ASSERT_TRUE(ran.has_value()) << ran.error().database.message;
    EXPECT_EQ(*ran, (std::vector<std::string>{"parents", "rebuild-parents"}));
    // Enforcement is back on afterwards.
    auto orphan = queue->write([](DatabaseConnection& c) -> std::expected<int, DatabaseError> {
        // Only parent 1 exists, so 99 breaks the reference and the statement itself must fail.
        return c.execute("INSERT INTO children VALUES (99)");
    });
    ASSERT_FALSE(orphan.has_value());
    EXPECT_EQ(orphan.error().extendedResultCode, SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(DatabaseMigratorTest, AViolationLeftByAMigrationRollsItBackAndStopsTheRun) {
    // No parent 2 exists, so the insert leaves an orphan. The valid CREATE TABLE before it shows
    // whether the whole migration is undone.
    migrator.registerMigration("orphan",
                               {"CREATE TABLE notes (text TEXT)", "INSERT INTO children VALUES (2)"});
    migrator.registerMigration("after", {"CREATE TABLE later (x)"});
    auto ran = migrator.migrate(*queue);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind, MigrationError::Kind::database);
    EXPECT_EQ(ran.error().migrations, std::vector<std::string>{"orphan"});
    EXPECT_EQ(ran.error().database.extendedResultCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    // The earlier migration keeps its own commit; only the failing one is undone.
    EXPECT_EQ(*migrator.appliedMigrations(*queue), std::vector<std::string>{"parents"});
    EXPECT_EQ(count("children"), 1);
    // Zero covers two cases: notes was created and rolled back, while later never ran because the
    // run stopped before it.
    EXPECT_EQ(RawDatabase(tree.path("db.sqlite"))
                  .integer("SELECT count(*) FROM sqlite_master WHERE name IN "
                           "('notes', 'later')"),
              0);
}

TEST_F(DatabaseMigratorTest, AFailingStatementLeavesTheStateOfTheLastGoodMigration) {
    // The first statement is valid, so a table named half would remain if the statements were
    // committed one by one.
    migrator.registerMigration("broken", {"CREATE TABLE half (x)", "THIS IS NOT SQL"});
    auto ran = migrator.migrate(*queue);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().migrations, std::vector<std::string>{"broken"});
    EXPECT_EQ(*migrator.appliedMigrations(*queue), std::vector<std::string>{"parents"});
    EXPECT_EQ(
        RawDatabase(tree.path("db.sqlite")).integer("SELECT count(*) FROM sqlite_master WHERE name = 'half'"),
        0);
}

TEST_F(DatabaseMigratorTest, WritesCommitWholeOrNotAtAll) {
    ASSERT_TRUE(migrator.migrate(*queue).has_value());
    // An operation that gives an error rolls back what it wrote.
    auto refused = queue->write([](DatabaseConnection& c) -> std::expected<void, DatabaseError> {
        c.execute("INSERT INTO parents VALUES (2)");
        return std::unexpected(DatabaseError::decoding("refused"));
    });
    EXPECT_FALSE(refused.has_value());
    // So does one whose second statement fails.
    auto failed = queue->write([](DatabaseConnection& c) -> std::expected<void, DatabaseError> {
        c.execute("INSERT INTO parents VALUES (3)");
        // Id 1 came from the migration, so this breaks the primary key. The operation ignores that
        // result and returns success, yet the write must still fail and take row 3 with it.
        c.execute("INSERT INTO parents VALUES (1)");
        return {};
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().resultCode, SQLITE_CONSTRAINT);
    EXPECT_EQ(failed.error().sql, "INSERT INTO parents VALUES (1)");
    EXPECT_EQ(count("parents"), 1);

    // A read started inside another read on the same queue comes back as an error instead of
    // waiting for itself.
    auto nested = queue->read([&](DatabaseConnection&) -> std::expected<int, DatabaseError> {
        return queue->read([](DatabaseConnection&) -> std::expected<int, DatabaseError> { return 1; });
    });
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error().resultCode, SQLITE_MISUSE);
}

TEST_F(DatabaseMigratorTest, ArgumentsAreBoundNeverSpliced) {
    ASSERT_TRUE(migrator.migrate(*queue).has_value());
    ASSERT_TRUE(queue
                    ->write([](DatabaseConnection& c) -> std::expected<void, DatabaseError> {
                        c.execute("CREATE TABLE t (a, b, c, d, e)");
                        // Pasted into the statement, this text would close the literal and drop
                        // parents; the count at the end shows the table still holds its row.
                        const std::string hostile = "x'); DROP TABLE parents; --";
                        // One value of each kind: text, integer, real, blob and null.
                        c.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
                                  {hostile, std::int64_t{-1}, 2.5, DatabaseValue::Blob{0, 1, 2}, nullptr});
                        return {};
                    })
                    .has_value());
    auto row =
        queue->read([](DatabaseConnection& c) -> std::expected<std::optional<DatabaseRow>, DatabaseError> {
            return c.fetchOne("SELECT * FROM t");
        });
    // Two layers to check: the outer one says whether the read worked, the inner one whether there
    // was a row.
    ASSERT_TRUE(row.has_value() && row->has_value());
    const auto& r = **row;
    EXPECT_EQ(r.text("a"), "x'); DROP TABLE parents; --");
    EXPECT_EQ(r.integer("b"), -1);
    EXPECT_EQ(r.real("c"), 2.5);
    EXPECT_EQ(r.blob("d"), (DatabaseValue::Blob{0, 1, 2}));
    EXPECT_TRUE(r.isNull("e"));
    EXPECT_EQ(r.optionalText("e"), std::nullopt);
    EXPECT_EQ(count("parents"), 1);
}

} // namespace
} // namespace kelvarin::test
