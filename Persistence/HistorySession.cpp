/*
 * Reads a session from its row, writes it to JSON and back, and hashes it. The row keeps the
 * counts as separate columns, while the struct and the JSON group them in one nested
 * SessionCounts. Faults in a row come back as a DatabaseError, so listing sessions can skip one
 * bad row.
 */
#include "Persistence/HistorySession.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/DatabaseException.h"
#include "Persistence/DatabaseRow.h"
#include "Persistence/HashCombine.h"
#include "Persistence/UuidColumn.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

std::expected<HistorySession, DatabaseError> HistorySession::fromRow(const DatabaseRow& row) {
    try {
        HistorySession session;
        // The values are matched to the members of SessionCounts by position alone. Since they are
        // all integers, a swapped pair would compile and silently exchange two counts.
        session.counts = {row.integer("total_count"),          row.integer("trashed_count"),
                          row.integer("failed_count"),         row.integer("skipped_count"),
                          row.integer("needs_review_count"),   row.integer("unknown_count"),
                          row.integer("cleaned_by_tool_count")};
        auto id = uuidColumn(row, "id");
        // A malformed id arrives as a returned error, unlike the faults of the other columns,
        // which throw and are caught below.
        if (!id)
            return std::unexpected(id.error());
        session.id = *id;
        session.source = row.text("source");
        session.startedAt = row.real("started_at");
        // NULL means that the session has not been finished; unfinishedSessions and the checks for
        // a finished session rest on this staying empty.
        session.finishedAt = row.optionalReal("finished_at");
        session.interrupted = row.boolean("interrupted");
        session.trashedBytes = row.integer("trashed_bytes");
        session.freedBytes = row.integer("freed_bytes");
        return session;
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
}

nlohmann::json HistorySession::toJson() const {
    nlohmann::json json{{"id", id.text()}, {"source", source}, {"startedAt", startedAt}};
    // An unfinished session has no "finishedAt" key, which fromJson accepts as an empty optional.
    if (finishedAt)
        json["finishedAt"] = *finishedAt;
    json["interrupted"] = interrupted;
    json["counts"] = counts.toJson();
    json["trashedBytes"] = trashedBytes;
    json["freedBytes"] = freedBytes;
    return json;
}

std::expected<HistorySession, JsonDecodeError> HistorySession::fromJson(const nlohmann::json& json) {
    HistorySession session;
    // Apart from "finishedAt", the keys are read as required, in step with toJson, which writes
    // them for every session.
    json::Reader read;
    read.take(json::uuid(json, "id"), session.id);
    read.take(json::text(json, "source"), session.source);
    read.take(json::number(json, "startedAt"), session.startedAt);
    read.take(json::optionalNumber(json, "finishedAt"), session.finishedAt);
    read.take(json::boolean(json, "interrupted"), session.interrupted);
    read.take(json::requiredObject(json, "counts", SessionCounts::fromJson), session.counts);
    read.take(json::integer(json, "trashedBytes"), session.trashedBytes);
    read.take(json::integer(json, "freedBytes"), session.freedBytes);
    return read.result(std::move(session));
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::HistorySession>::operator()(const kelvarin::HistorySession& session) const noexcept {
    // Uses the fields compared by the defaulted equality, in declaration order, so equal sessions
    // hash alike.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, session.id);
    kelvarin::hashCombine(seed, session.source);
    kelvarin::hashCombine(seed, session.startedAt);
    kelvarin::hashCombine(seed, session.finishedAt);
    kelvarin::hashCombine(seed, session.interrupted);
    kelvarin::hashCombine(seed, session.counts);
    kelvarin::hashCombine(seed, session.trashedBytes);
    kelvarin::hashCombine(seed, session.freedBytes);
    return seed;
}
