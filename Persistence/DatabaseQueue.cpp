#include "Persistence/DatabaseQueue.h"

#include <sqlite3.h>

namespace kelvarin {

std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
DatabaseQueue::open(const std::filesystem::path& path, Configuration configuration) {
    try {
        auto connection = std::make_unique<DatabaseConnection>(path);
        connection->setBusyTimeout(static_cast<int>(configuration.busyTimeout.count()));
        connection->execute(configuration.foreignKeys ? "PRAGMA foreign_keys = ON"
                                                      : "PRAGMA foreign_keys = OFF");
        // Reading the schema touches the file header: a file that is not a database fails now.
        connection->fetchAll("SELECT count(*) FROM sqlite_master");
        if (connection->isReadOnly()) {
            return std::unexpected(
                DatabaseError{SQLITE_READONLY, SQLITE_READONLY, "attempt to write a readonly database", {}});
        }
        return std::unique_ptr<DatabaseQueue>(new DatabaseQueue(std::move(connection), configuration));
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
}

void DatabaseQueue::rollBack(DatabaseConnection& connection) noexcept {
    // SQLite rolls some failures back on its own; a second rollback would only fail.
    if (!connection.inTransaction())
        return;
    try {
        connection.execute("ROLLBACK");
    } catch (...) {
    }
}

} // namespace kelvarin
