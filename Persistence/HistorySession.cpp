#include "Persistence/HistorySession.h"

#include "Persistence/DatabaseException.h"
#include "Persistence/DatabaseRow.h"
#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"
#include "Persistence/UuidColumn.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

std::expected<HistorySession, DatabaseError> HistorySession::fromRow(const DatabaseRow& row) {
    try {
        HistorySession session;
        session.counts = {row.integer("total_count"),          row.integer("trashed_count"),
                          row.integer("failed_count"),         row.integer("skipped_count"),
                          row.integer("needs_review_count"),   row.integer("unknown_count"),
                          row.integer("cleaned_by_tool_count")};
        auto id = uuidColumn(row, "id");
        if (!id)
            return std::unexpected(id.error());
        session.id = *id;
        session.source = row.text("source");
        session.startedAt = row.real("started_at");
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
    auto id = json::uuid(json, "id");
    if (!id)
        return std::unexpected(id.error());
    session.id = *id;
    auto source = json::text(json, "source");
    if (!source)
        return std::unexpected(source.error());
    session.source = std::move(*source);
    auto started = json::number(json, "startedAt");
    if (!started)
        return std::unexpected(started.error());
    session.startedAt = *started;
    auto finished = json::optionalNumber(json, "finishedAt");
    if (!finished)
        return std::unexpected(finished.error());
    session.finishedAt = *finished;
    auto interrupted = json::boolean(json, "interrupted");
    if (!interrupted)
        return std::unexpected(interrupted.error());
    session.interrupted = *interrupted;
    auto countsField = json::field(json, "counts");
    if (!countsField)
        return std::unexpected(countsField.error());
    auto counts = SessionCounts::fromJson(**countsField);
    if (!counts)
        return std::unexpected(counts.error());
    session.counts = *counts;
    auto trashed = json::integer(json, "trashedBytes");
    if (!trashed)
        return std::unexpected(trashed.error());
    session.trashedBytes = *trashed;
    auto freed = json::integer(json, "freedBytes");
    if (!freed)
        return std::unexpected(freed.error());
    session.freedBytes = *freed;
    return session;
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::HistorySession>::operator()(const kelvarin::HistorySession& session) const noexcept {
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
