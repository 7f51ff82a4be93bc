// KDE's activity database as the catalog reads it for last-used dates. An input that begins as a
// database file does ("SQLite format 3") is that file, as a damaged one would be; one that begins
// as a write-ahead log does (its magic number) is the log beside a database in WAL mode that holds
// the activity manager's schema and no rows, laid over it in memory; any other input is score rows
// of the activity manager's own schema, cut at NULs, three values a row (resource, first and last
// update), each a letter for its type and then its value: n (NULL), i (integer), r (real), t (text),
// b (blob).
#include "tests/fuzz/FuzzSupport.h"

#include "Persistence/KdeActivityDatabase.h"
#include "Rules/AppUsage.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace kelvarin;

const fuzz::ScratchFolder scratch;

constexpr const char* schema =
    "CREATE TABLE ResourceScoreCache (usedActivity TEXT, initiatingAgent TEXT, "
    "targettedResource TEXT, scoreType INTEGER, cachedScore FLOAT, firstUpdate INTEGER, "
    "lastUpdate INTEGER, PRIMARY KEY(usedActivity, initiatingAgent, targettedResource))";

// The database a log input lies beside: the schema alone, in WAL mode with 1 KiB pages, whole in
// its file. Made once; its bytes are written again for each input.
const std::string& logBase() {
    static const std::string bytes = [] {
        const fuzz::ScratchFolder folder;
        const auto file = folder.path() / "database";
        {
            SQLite::Database database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            database.exec("PRAGMA page_size = 1024");
            database.exec("PRAGMA journal_mode = WAL");
            database.exec(schema);
        }
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void bindValue(SQLite::Statement& statement, int index, std::string_view part) {
    if (part.empty()) {
        statement.bind(index);
        return;
    }
    const std::string text(part.substr(1));
    switch (part.front()) {
    case 'i': {
        std::int64_t number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        statement.bind(index, number);
        return;
    }
    case 'r':
        statement.bind(index, std::strtod(text.c_str(), nullptr));
        return;
    case 't':
        statement.bind(index, text);
        return;
    case 'b':
        statement.bind(index, text.data(), int(text.size()));
        return;
    default:
        statement.bind(index);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    scratch.clear();
    const auto file = KdeActivityDatabase::location(scratch.path());
    std::filesystem::create_directories(file.parent_path());
    if (input.starts_with("SQLite format 3")) {
        fuzz::writeFile(file, input);
    } else if (input.starts_with("\x37\x7f\x06\x82") || input.starts_with("\x37\x7f\x06\x83")) {
        fuzz::writeFile(file, logBase());
        fuzz::writeFile(file.string() + "-wal", input);
    } else {
        const auto parts = fuzz::parts(input, 3 * 64);
        try {
            SQLite::Database database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            database.exec(schema);
            for (std::size_t row = 0; row * 3 < parts.size(); ++row) {
                SQLite::Statement insert(
                    database, "INSERT OR REPLACE INTO ResourceScoreCache VALUES ('a', ?, ?, 0, 1.0, ?, ?)");
                insert.bind(1, std::to_string(row));
                for (std::size_t column = 0; column < 3; ++column)
                    bindValue(insert, int(column) + 2, fuzz::part(parts, row * 3 + column));
                insert.exec();
            }
        } catch (const SQLite::Exception&) {
            std::abort(); // the harness's own rows always go in
        }
    }
    const auto uses = KdeActivityDatabase::applicationUses(file);
    (void)AppUsageRecords::fromKdeResources(uses);
    return 0;
}
