/*
 * Brings a file up to the registered list of migrations, with one exclusive queue access and one
 * transaction per pending migration. Recorded names are read first, and one that is not registered
 * stops the run before anything is written. The record of a migration commits together with its
 * statements, so neither exists without the other. Migrations committed earlier in a run stay when
 * a later one fails.
 */
#include "Persistence/DatabaseMigrator.h"

#include "Persistence/DatabaseQueue.h"

#include <sqlite3.h>

#include <algorithm>

namespace kelvarin {

namespace {

constexpr std::string_view createBookkeeping =
    "CREATE TABLE IF NOT EXISTS schema_migrations (identifier TEXT NOT NULL PRIMARY KEY)";

// Looks for the table first, so a file without it gives an empty list instead of an error, and
// reading creates nothing.
std::vector<std::string> recorded(DatabaseConnection& connection) {
    const auto table = connection.fetchOne(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
    std::vector<std::string> names;
    if (!table)
        return names;
    for (const auto& row : connection.fetchAll("SELECT identifier FROM schema_migrations ORDER BY rowid"))
        names.push_back(row.text("identifier"));
    return names;
}

} // namespace

void DatabaseMigrator::registerMigration(std::string name, std::vector<std::string> statements) {
    migrations_.push_back({std::move(name), std::move(statements)});
}

std::expected<std::vector<std::string>, DatabaseError>
DatabaseMigrator::appliedMigrations(DatabaseQueue& queue) const {
    return queue.read(
        [](DatabaseConnection& connection) -> std::expected<std::vector<std::string>, DatabaseError> {
            return recorded(connection);
        });
}

std::expected<std::vector<std::string>, MigrationError>
DatabaseMigrator::migrate(DatabaseQueue& queue, std::optional<std::string_view> last) const {
    auto applied = appliedMigrations(queue);
    if (!applied)
        return std::unexpected(MigrationError{MigrationError::Kind::database, applied.error(), {}});

    std::vector<std::string> unknown;
    for (const auto& name : *applied) {
        const bool known =
            std::ranges::any_of(migrations_, [&](const Migration& m) { return m.name == name; });
        if (!known)
            unknown.push_back(name);
    }
    if (!unknown.empty())
        return std::unexpected(MigrationError{MigrationError::Kind::unknownMigrations, {}, unknown});

    std::vector<std::string> ran;
    for (const auto& migration : migrations_) {
        const bool done = std::ranges::find(*applied, migration.name) != applied->end();
        if (!done) {
            auto result =
                queue.barrier([&](DatabaseConnection& connection) -> std::expected<bool, DatabaseError> {
                    connection.execute("PRAGMA foreign_keys = OFF");
                    struct Restore {
                        DatabaseConnection& connection;
                        bool enforce;
                        ~Restore() {
                            try {
                                if (connection.inTransaction())
                                    connection.execute("ROLLBACK");
                            } catch (...) {
                            }
                            try {
                                if (enforce)
                                    connection.execute("PRAGMA foreign_keys = ON");
                            } catch (...) {
                            }
                        }
                    } restore{connection, queue.configuration().foreignKeys};

                    connection.execute("BEGIN IMMEDIATE");
                    connection.execute(createBookkeeping);
                    // Asked again under the write lock: another connection may have recorded the
                    // name since `applied` was read, or the name may be registered twice.
                    // Returning false rolls back and keeps the name out of the result.
                    if (connection.fetchOne("SELECT 1 FROM schema_migrations WHERE identifier = ?",
                                            {migration.name}))
                        return false;
                    for (const auto& statement : migration.statements)
                        connection.executeScript(statement);
                    connection.execute("INSERT INTO schema_migrations (identifier) VALUES (?)",
                                       {migration.name});
                    // Each violation is a row, so the first one is enough to refuse the commit;
                    // returning the error lets Restore roll back.
                    const auto violation = connection.fetchOne("PRAGMA foreign_key_check");
                    if (violation) {
                        return std::unexpected(DatabaseError{SQLITE_CONSTRAINT,
                                                             SQLITE_CONSTRAINT_FOREIGNKEY,
                                                             "FOREIGN KEY constraint violation in table " +
                                                                 violation->text("table"),
                                                             {}});
                    }
                    connection.execute("COMMIT");
                    return true;
                });
            if (!result)
                return std::unexpected(
                    MigrationError{MigrationError::Kind::database, result.error(), {migration.name}});
            if (*result)
                ran.push_back(migration.name);
        }
        // Stands outside the check for pending ones, so an already applied `last` stops the run
        // too: with a, b, c registered, a recorded and `last` b, only b runs.
        if (last && migration.name == *last)
            break;
    }
    return ran;
}

} // namespace kelvarin
