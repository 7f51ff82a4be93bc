/*
 * Converts the counts to and from JSON, with one table of keys and member pointers driving both
 * directions, and hashes them. The hash keeps its own list of the members.
 */
#include "Persistence/SessionCounts.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace kelvarin {

namespace {

// A new count needs a row here and a larger array size, or it is neither written nor read.
// Changing a key makes JSON stored under the old one unreadable.
constexpr std::array<std::pair<std::string_view, std::int64_t SessionCounts::*>, 7> fields{{
    {"total", &SessionCounts::total},
    {"trashed", &SessionCounts::trashed},
    {"failed", &SessionCounts::failed},
    {"skipped", &SessionCounts::skipped},
    {"needsReview", &SessionCounts::needsReview},
    {"unknown", &SessionCounts::unknown},
    {"cleanedByTool", &SessionCounts::cleanedByTool},
}};

} // namespace

nlohmann::json SessionCounts::toJson() const {
    auto json = nlohmann::json::object();
    for (const auto& [key, member] : fields)
        json[std::string(key)] = this->*member;
    return json;
}

std::expected<SessionCounts, JsonDecodeError> SessionCounts::fromJson(const nlohmann::json& json) {
    SessionCounts counts;
    json::Reader read;
    for (const auto& [key, member] : fields)
        read.take(json::integer(json, key), counts.*member);
    return read.result(counts);
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::SessionCounts>::operator()(const kelvarin::SessionCounts& counts) const noexcept {
    std::size_t seed = 0;
    // This list does not follow the table: a count left out here would make sessions differing
    // only in it collide.
    for (const auto value : {counts.total, counts.trashed, counts.failed, counts.skipped, counts.needsReview,
                             counts.unknown, counts.cleanedByTool})
        kelvarin::hashCombine(seed, value);
    return seed;
}
