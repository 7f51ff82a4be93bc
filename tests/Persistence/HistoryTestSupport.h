#pragma once

#include "Persistence/HistoryStore.h"
#include "tests/Support/TempTree.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kelvarin::test {

// A plain second connection to a history file, for what the store itself never writes: rows from
// older schemas, damaged rows, and looks at the raw columns.
class RawDatabase final {
public:
    explicit RawDatabase(const std::filesystem::path& path)
        : database_(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}

    void exec(const std::string& sql) { database_.exec(sql); }

    std::string text(const std::string& sql) { return database_.execAndGet(sql).getString(); }
    std::int64_t integer(const std::string& sql) { return database_.execAndGet(sql).getInt64(); }

    // Every row of a table, in rowid order, as column name -> printed value ("NULL" for NULL).
    std::vector<std::map<std::string, std::string>> rows(const std::string& table) {
        SQLite::Statement statement(database_, "SELECT * FROM " + table + " ORDER BY rowid");
        std::vector<std::map<std::string, std::string>> result;
        while (statement.executeStep()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < statement.getColumnCount(); ++i) {
                const auto column = statement.getColumn(i);
                std::string value;
                if (column.isNull()) {
                    value = "NULL";
                } else if (column.isFloat()) {
                    std::ostringstream out;
                    out.precision(17);
                    out << column.getDouble();
                    value = "real:" + out.str();
                } else if (column.isInteger()) {
                    value = "int:" + std::to_string(column.getInt64());
                } else {
                    value = column.getString();
                }
                row[statement.getColumnName(i)] = value;
            }
            result.push_back(std::move(row));
        }
        return result;
    }

    SQLite::Database& database() { return database_; }

private:
    SQLite::Database database_;
};

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The b-tree page of a table overwritten with bytes that are no page, as a torn write leaves it.
inline void damagePageOf(const std::filesystem::path& path, const std::string& table) {
    std::int64_t page = 0;
    std::int64_t size = 0;
    {
        RawDatabase raw(path);
        page = raw.integer("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
        size = raw.integer("PRAGMA page_size");
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * size);
    const std::string garbage(64, '\xFF');
    file.write(garbage.data(), std::streamsize(garbage.size()));
    // A new change count, so a connection that has the file open reads it again.
    file.seekg(24);
    unsigned char counter[4] = {};
    file.read(reinterpret_cast<char*>(counter), 4);
    ++counter[3];
    file.seekp(24);
    file.write(reinterpret_cast<const char*>(counter), 4);
}

inline NewHistoryItem newItem(std::string path, std::uint64_t inode = 42, std::int64_t size = 100,
                              std::optional<std::int64_t> allocated = std::nullopt) {
    NewHistoryItem item;
    item.id = Uuid::random();
    item.originalPath = std::move(path);
    item.identity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF", inode, size, 700'000'000.25};
    item.allocatedSize = allocated;
    item.ruleID = "caches.chrome";
    item.sourceModule = "QZ-06";
    item.action = "moveToTrash";
    return item;
}

// A store with one session of two items, closed again.
inline Uuid fillAndClose(const std::filesystem::path& path) {
    auto store = HistoryStore::open(path);
    EXPECT_TRUE(store.has_value());
    auto session = (*store)->beginSession("review", 10);
    EXPECT_TRUE((*store)->addItem(newItem("/a"), session->id, 11).has_value());
    EXPECT_TRUE((*store)->addItem(newItem("/b"), session->id, 12).has_value());
    return session->id;
}

// Database files live on a memory file system when there is one: every write commits with fsync,
// which on a disk would make the transition tables take many seconds.
inline std::filesystem::path databaseParent() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return (tmp != nullptr && *tmp != '\0') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

// A fresh store in its own temporary folder.
class HistoryStoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = HistoryStore::open(path());
        ASSERT_TRUE(opened.has_value()) << opened.error().database.message;
        store = std::move(*opened);
    }

    std::filesystem::path path() const { return tree.path("history.sqlite"); }

    HistorySession begin(double date = 1000) {
        auto session = store->beginSession("review", date);
        EXPECT_TRUE(session.has_value());
        return *session;
    }

    HistoryItem add(const HistorySession& session, NewHistoryItem item, double date = 1000) {
        auto added = store->addItem(item, session.id, date);
        EXPECT_TRUE(added.has_value());
        return *added;
    }

    TempTree tree{databaseParent()};
    std::unique_ptr<HistoryStore> store;
};

} // namespace kelvarin::test
