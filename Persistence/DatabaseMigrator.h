#pragma once

#include "Persistence/DatabaseError.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class DatabaseQueue;

// Why a migration run stopped: a database error (the migration named rolled back, a foreign-key
// violation included), or a file that records migrations this program does not know, which means
// a newer version wrote it; such a file is left untouched.
struct MigrationError {
    enum class Kind { database, unknownMigrations } kind = Kind::database;
    DatabaseError database;
    std::vector<std::string> migrations; // the one that failed, or the unknown ones
    friend bool operator==(const MigrationError&, const MigrationError&) = default;
};

// Named migrations, registered in order; each runs at most once per file, in its own transaction
// together with the record that it ran. Foreign keys are not enforced while one runs, and the whole
// file is checked for violations before it commits.
class DatabaseMigrator final {
public:
    struct Migration {
        std::string name;
        std::vector<std::string> statements;
        friend bool operator==(const Migration&, const Migration&) = default;
    };

    void registerMigration(std::string name, std::vector<std::string> statements);
    const std::vector<Migration>& migrations() const { return migrations_; }

    // Runs every migration the file has not seen, in order, stopping after `last` when given.
    // Gives the names of those it ran.
    std::expected<std::vector<std::string>, MigrationError>
    migrate(DatabaseQueue& queue, std::optional<std::string_view> last = {}) const;
    // The names recorded in the file, in the order they ran.
    std::expected<std::vector<std::string>, DatabaseError> appliedMigrations(DatabaseQueue& queue) const;

private:
    std::vector<Migration> migrations_;
};

} // namespace kelvarin
