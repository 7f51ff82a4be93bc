/*
 * Runs SQL on one SQLite connection and turns the library's errors into DatabaseException carrying
 * the SQL text. Statements with arguments are compiled once per text and kept in `statements_`;
 * each use binds, steps to the end and then resets the statement for the next caller. Fetched rows
 * are copied out of SQLite before the statement moves on. Scripts go straight to the database,
 * without the cache or arguments.
 */
#include "Persistence/DatabaseConnection.h"

#include "Persistence/DatabaseException.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <climits>

namespace kelvarin {

namespace {

// Resets a cached statement however its use ends, so it never holds a read lock or old bindings.
class StatementUse final {
public:
    explicit StatementUse(SQLite::Statement& statement) : statement_(statement) {}
    ~StatementUse() {
        // sqlite3_reset reports the last step's failure again, so the variant that returns the
        // code is used: a throw from a destructor during unwinding would end the program.
        statement_.tryReset();
        statement_.clearBindings();
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    SQLite::Statement& statement_;
};

// The arguments outlive the statement's use, whose end clears the bindings: texts and blobs are
// bound where they lie, not copied.
void bind(SQLite::Statement& statement, const DatabaseConnection::Arguments& arguments) {
    // SQLite numbers parameters from 1, although columns count from 0. Parameters left without an
    // argument read as NULL, since the previous use cleared its bindings.
    int index = 1;
    for (const auto& argument : arguments) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    statement.bind(index);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    statement.bind(index, static_cast<int64_t>(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    statement.bind(index, v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    statement.bindNoCopy(index, v);
                } else {
                    // The library takes the size as an int; 2147483648 bytes would turn negative
                    // in the cast below.
                    if (v.size() > static_cast<std::size_t>(INT_MAX))
                        throw DatabaseException({SQLITE_TOOBIG, SQLITE_TOOBIG, "blob too big", {}});
                    statement.bindNoCopy(index, v.data(), static_cast<int>(v.size()));
                }
            },
            argument.value);
        ++index;
    }
}

// The type is read before any getter, because SQLite leaves it undefined once a getter has
// converted the value.
DatabaseValue columnValue(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return DatabaseValue(static_cast<std::int64_t>(column.getInt64()));
    case SQLITE_FLOAT:
        return DatabaseValue(column.getDouble());
    case SQLITE_TEXT:
        return DatabaseValue(column.getString());
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
        const auto size = static_cast<std::size_t>(column.getBytes());
        // SQLite hands out a null pointer for a blob of zero length; it becomes an empty blob,
        // distinct from NULL. Other bytes are copied, as the pointer dies with the next step or
        // reset.
        return DatabaseValue(bytes == nullptr ? DatabaseValue::Blob{}
                                              : DatabaseValue::Blob(bytes, bytes + size));
    }
    default:
        return DatabaseValue();
    }
}

// Calls that belong to no statement, such as opening, pass an empty `sql`.
template <class Body> auto guarded(std::string_view sql, Body&& body) {
    try {
        return body();
    } catch (const SQLite::Exception& exception) {
        throw DatabaseException(DatabaseError::fromSQLite(exception, std::string(sql)));
    }
}

} // namespace

// Read-only access never creates the file, so a missing one is an error there; the other access
// creates it.
DatabaseConnection::DatabaseConnection(const std::filesystem::path& path, Access access) {
    guarded({}, [&] {
        database_ = std::make_unique<SQLite::Database>(
            path.string(), access == Access::readOnly ? SQLite::OPEN_READONLY
                                                      : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    });
}

DatabaseConnection::~DatabaseConnection() {
    // Statements must be finalised before the connection closes.
    statements_.clear();
}

// The key is the exact text, so a different space compiles another statement. Values belong in the
// arguments: writing them into the text would add an entry for each value.
DatabaseConnection::Prepared& DatabaseConnection::preparedEntry(std::string_view sql) {
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    std::string key(sql);
    // Compiled before it is stored, so SQL that does not compile leaves no entry behind.
    auto statement = std::make_unique<SQLite::Statement>(*database_, key);
    return statements_.emplace(key, Prepared{std::move(statement), nullptr}).first->second;
}

// Rows the statement yields are stepped over and dropped. The result counts the rows of the latest
// INSERT, UPDATE or DELETE on this connection, so after a statement of another kind, such as
// CREATE TABLE, it is still the earlier count.
int DatabaseConnection::execute(std::string_view sql, const Arguments& arguments) {
    return guarded(sql, [&] {
        auto& statement = prepared(sql);
        // Set up before binding, so a bind that throws halfway also leaves no pointers into the
        // arguments.
        StatementUse use(statement);
        bind(statement, arguments);
        while (statement.executeStep()) {
        }
        return sqlite3_changes(database_->getHandle());
    });
}

// May hold several statements. When one fails, those before it stay applied unless the script or
// the caller opened a transaction.
void DatabaseConnection::executeScript(std::string_view sql) {
    guarded(sql, [&] { database_->exec(std::string(sql)); });
}

std::vector<DatabaseRow> DatabaseConnection::fetchAll(std::string_view sql, const Arguments& arguments) {
    return guarded(sql, [&] {
        auto& entry = preparedEntry(sql);
        auto& statement = *entry.statement;
        StatementUse use(statement);
        bind(statement, arguments);
        const int count = statement.getColumnCount();
        // The columns are those the statement's text names; read again only if their number moved.
        if (!entry.columns || entry.columns->size() != static_cast<std::size_t>(count)) {
            // A new list replaces the old one instead of refilling it, so holders of the old
            // pointer keep their names unchanged.
            auto names = std::make_shared<std::vector<std::string>>();
            for (int i = 0; i < count; ++i)
                names->emplace_back(statement.getColumnName(i));
            entry.columns = std::move(names);
        }
        const auto& names = entry.columns;
        std::vector<DatabaseRow> rows;
        while (statement.executeStep()) {
            std::vector<DatabaseValue> values;
            values.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                values.push_back(columnValue(statement.getColumn(i)));
            rows.emplace_back(names, std::move(values));
        }
        return rows;
    });
}

// The whole result is fetched and all but the first row dropped, so a query that can match many
// rows should carry its own LIMIT 1.
std::optional<DatabaseRow> DatabaseConnection::fetchOne(std::string_view sql, const Arguments& arguments) {
    auto rows = fetchAll(sql, arguments);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

int DatabaseConnection::changes() const {
    return sqlite3_changes(database_->getHandle());
}

// Autocommit is off between BEGIN and its COMMIT or ROLLBACK. Asking SQLite also covers a
// transaction it rolled back by itself after an error.
bool DatabaseConnection::inTransaction() const {
    return sqlite3_get_autocommit(database_->getHandle()) == 0;
}

// Can be true without read-only access being asked for, as SQLite falls back to it for a
// write-protected file.
bool DatabaseConnection::isReadOnly() const {
    return sqlite3_db_readonly(database_->getHandle(), "main") == 1;
}

// How long SQLite keeps retrying a locked database before it reports busy; zero or less turns the
// waiting off.
void DatabaseConnection::setBusyTimeout(int milliseconds) {
    guarded({}, [&] { database_->setBusyTimeout(milliseconds); });
}

// The connection keeps ownership: the handle must not be closed by the caller or used after this
// object is gone.
sqlite3* DatabaseConnection::handle() const {
    return database_->getHandle();
}

} // namespace kelvarin
