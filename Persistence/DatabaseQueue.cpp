#include "Persistence/DatabaseQueue.h"

#include <sqlite3.h>

namespace kelvarin {

namespace {

// A read-write connection whose header has been read, so a file that is not a database fails
// here; throws DatabaseException.
std::unique_ptr<DatabaseConnection> openedConnection(const std::filesystem::path& path,
                                                     const DatabaseQueue::Configuration& configuration) {
    auto connection = std::make_unique<DatabaseConnection>(path);
    connection->setBusyTimeout(static_cast<int>(configuration.busyTimeout.count()));
    connection->execute(configuration.foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
    // Reading the schema touches the file header: a file that is not a database fails now.
    connection->fetchAll("SELECT count(*) FROM sqlite_master");
    if (connection->isReadOnly())
        throw DatabaseException(
            DatabaseError{SQLITE_READONLY, SQLITE_READONLY, "attempt to write a readonly database", {}});
    return connection;
}

} // namespace

std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
DatabaseQueue::open(const std::filesystem::path& path, Configuration configuration) {
    try {
        return std::unique_ptr<DatabaseQueue>(
            new DatabaseQueue(openedConnection(path, configuration), configuration));
    } catch (const DatabaseException& exception) {
        DatabaseError error = exception.error();
        // Making a new file needs a file number and a block of the disk.
        std::error_code noCurrentFolder;
        error.lookAtDisk(std::filesystem::absolute(path, noCurrentFolder).string());
        return std::unexpected(std::move(error));
    }
}

std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
DatabaseQueue::openDamaged(const std::filesystem::path& path, Configuration configuration,
                           DatabaseError damage) {
    try {
        auto connection = std::make_unique<DatabaseConnection>(path, DatabaseConnection::Access::readOnly);
        connection->setBusyTimeout(static_cast<int>(configuration.busyTimeout.count()));
        std::unique_ptr<DatabaseQueue> queue(new DatabaseQueue(std::move(connection), configuration));
        damage.whileWriting = false;
        queue->damage_ = std::move(damage);
        return queue;
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
}

std::unique_ptr<DatabaseQueue> DatabaseQueue::unopened(Configuration configuration, DatabaseError why) {
    std::unique_ptr<DatabaseQueue> queue(new DatabaseQueue(nullptr, configuration));
    why.whileWriting = false;
    queue->damage_ = std::move(why);
    return queue;
}

std::optional<DatabaseError> DatabaseQueue::damage() const {
    const std::lock_guard lock(damageMutex_);
    return damage_;
}

void DatabaseQueue::noteDamage(DatabaseError& error) {
    const std::lock_guard lock(damageMutex_);
    if (!damage_) {
        if (error.isDamage()) {
            damage_ = error;
            damage_->whileWriting = false;
        }
        return;
    }
    // What a damaged file fails with next ("no such table") only follows from the damage.
    const bool writing = error.whileWriting;
    error = *damage_;
    error.whileWriting = writing;
}

std::expected<void, DatabaseError> DatabaseQueue::reopen(const std::filesystem::path& path,
                                                         const std::function<bool()>& between) {
    std::lock_guard lock(mutex_);
    const bool wasOpen = connection_ != nullptr;
    connection_.reset();
    if (between && !between()) {
        // Nothing changed on the disk: the file is opened again as it was, read-only and damaged;
        // what was no file to open is not opened now.
        try {
            if (wasOpen)
                connection_ =
                    std::make_unique<DatabaseConnection>(path, DatabaseConnection::Access::readOnly);
        } catch (const DatabaseException&) {
        }
        return std::unexpected(damage().value_or(DatabaseError{}));
    }
    try {
        connection_ = openedConnection(path, configuration_);
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
    const std::lock_guard damageLock(damageMutex_);
    damage_.reset();
    return {};
}

std::string DatabaseQueue::fileOf(const DatabaseConnection& connection) {
    const char* name = sqlite3_db_filename(connection.handle(), "main");
    return name == nullptr ? std::string() : std::string(name);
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
