#pragma once

#include "Persistence/DatabaseRow.h"
#include "Persistence/DatabaseValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace kelvarin {

// One SQLite connection, reached only through the database queue that owns it. Statements take
// positional "?" arguments; SQL text is never built from values. Every failure throws a
// DatabaseException, which the queue turns into an error result.
class DatabaseConnection final {
public:
    using Arguments = std::vector<DatabaseValue>;

    enum class Access { readWrite, readOnly };

    // Opens the file read-write, creating it when missing, or read-only, never creating it and
    // never writing to it; throws DatabaseException.
    explicit DatabaseConnection(const std::filesystem::path& path, Access access = Access::readWrite);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Runs one statement and gives the number of rows it changed.
    int execute(std::string_view sql, const Arguments& arguments = {});
    // Runs a script of several statements without arguments.
    void executeScript(std::string_view sql);
    std::vector<DatabaseRow> fetchAll(std::string_view sql, const Arguments& arguments = {});
    std::optional<DatabaseRow> fetchOne(std::string_view sql, const Arguments& arguments = {});
    // Rows changed by the last statement (cascaded rows not counted).
    int changes() const;
    bool inTransaction() const;
    bool isReadOnly() const;
    void setBusyTimeout(int milliseconds);

    sqlite3* handle() const;

private:
    // A prepared statement and the names of its result columns, read once: every row it gives
    // shares them.
    struct Prepared {
        std::unique_ptr<SQLite::Statement> statement;
        std::shared_ptr<const std::vector<std::string>> columns;
    };
    Prepared& preparedEntry(std::string_view sql);
    SQLite::Statement& prepared(std::string_view sql) { return *preparedEntry(sql).statement; }

    std::unique_ptr<SQLite::Database> database_;
    // Looked up by the text as given, without a copy of it for each statement run.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
};

} // namespace kelvarin
