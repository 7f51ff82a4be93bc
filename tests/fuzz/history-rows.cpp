// The history database as the program reads it back, with one row of each kind holding fuzzed
// column values: a session, an item and a saved Review row, as a damaged or hand-edited file
// would hold them. The input is the column values in order, cut at NULs, each a letter for its
// type and then its value: n (NULL), i (integer), r (real), t (text), b (blob).
#include "tests/fuzz/FuzzSupport.h"

#include "Persistence/DatabaseConnection.h"
#include "Persistence/HistoryStore.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace kelvarin;

const fuzz::ScratchFolder scratch;

DatabaseValue valueOf(std::string_view part) {
    if (part.empty())
        return nullptr;
    const std::string_view text = part.substr(1);
    switch (part.front()) {
    case 'i': {
        std::int64_t number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }
    case 'r':
        return std::strtod(std::string(text).c_str(), nullptr);
    case 't':
        return text;
    case 'b':
        return DatabaseValue::Blob(text.begin(), text.end());
    default:
        return nullptr;
    }
}

DatabaseConnection::Arguments values(const std::vector<std::string_view>& parts, std::size_t first,
                                     std::size_t count) {
    DatabaseConnection::Arguments arguments;
    for (std::size_t i = first; i < first + count; ++i)
        arguments.push_back(valueOf(fuzz::part(parts, i)));
    return arguments;
}

std::string insert(std::string_view table, std::string_view columns, std::size_t count) {
    std::string sql = "INSERT INTO " + std::string(table) + " (" + std::string(columns) + ") VALUES (?";
    for (std::size_t i = 1; i < count; ++i)
        sql += ", ?";
    return sql + ")";
}

constexpr std::string_view sessionColumns =
    "id, source, started_at, finished_at, interrupted, total_count, trashed_count, failed_count, "
    "skipped_count, "
    "needs_review_count, unknown_count, trashed_bytes, cleaned_by_tool_count, freed_bytes";
constexpr std::size_t sessionCount = 14;
constexpr std::string_view itemColumns =
    "id, session_id, original_path, trash_path, restored_path, volume_uuid, inode, logical_size, "
    "allocated_size, modification_date, rule_id, source_module, action, status, reason, created_at, "
    "updated_at, freed_bytes, companion_of, object_kind, object_id, object_name";
constexpr std::size_t itemCount = 22;
constexpr std::string_view reviewColumns = "id, position, format, payload, added_at, path, volume_uuid";
constexpr std::size_t reviewCount = 7;

std::optional<Uuid> uuidIn(std::string_view part) {
    return part.starts_with('t') ? Uuid::parse(part.substr(1)) : std::nullopt;
}

HistoryStore& store() {
    static const auto opened = HistoryStore::open(scratch.path() / "history.sqlite");
    if (!opened)
        std::abort();
    return **opened;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::parts(fuzz::text(data, size), sessionCount + itemCount + reviewCount);
    HistoryStore& history = store();
    // Each row goes in alone, so a row the schema refuses leaves the others in.
    const auto put = [&](std::string_view table, std::string_view columns, std::size_t first,
                         std::size_t count) {
        (void)history.queue().write(
            [&](DatabaseConnection& connection) -> std::expected<void, DatabaseError> {
                connection.execute("DELETE FROM " + std::string(table));
                connection.execute(insert(table, columns, count), values(parts, first, count));
                return {};
            });
    };
    put("sessions", sessionColumns, 0, sessionCount);
    put("items", itemColumns, sessionCount, itemCount);
    put("review_items", reviewColumns, sessionCount + itemCount, reviewCount);

    (void)history.sessions();
    (void)history.unfinishedSessions();
    (void)history.pendingItems();
    (void)history.itemsInTrash();
    (void)history.deletingItems();
    // A saved Review row the program cannot read costs only itself: the list always loads.
    if (!history.loadReviewItems())
        std::abort();
    if (const auto id = uuidIn(fuzz::part(parts, sessionCount))) {
        (void)history.item(*id);
        (void)history.companions(*id);
    }
    if (const auto session = uuidIn(fuzz::part(parts, 0)))
        (void)history.items(*session);
    return 0;
}
