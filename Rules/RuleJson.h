#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/DaySpan.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"
#include "Rules/ProjectRequirement.h"
#include "Rules/RetentionPolicy.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <string>
#include <type_traits>

namespace kelvarin {

// Dates in the JSON forms are seconds since 2001-01-01 00:00:00 UTC. The ends of the clock's range
// stand for "for ever" and "never" and are written as 4001-01-01 and 0001-01-01; dates beyond the
// range read back as its ends instead of wrapping.
namespace RuleJsonDate {
inline constexpr std::int64_t referenceOffset = 978'307'200; // 2001-01-01 in Unix seconds
inline constexpr double distantPast = -63'114'076'800.0;     // 0001-01-01
inline constexpr double distantFuture = 63'113'904'000.0;    // 4001-01-01
inline double encode(std::chrono::system_clock::time_point date) {
    if (date == std::chrono::system_clock::time_point::max())
        return distantFuture;
    if (date == std::chrono::system_clock::time_point::min())
        return distantPast;
    return std::chrono::duration<double>(date.time_since_epoch()).count() -
           static_cast<double>(referenceOffset);
}
inline std::chrono::system_clock::time_point decode(double seconds) {
    if (!std::isfinite(seconds)) {
        throw nlohmann::json::type_error::create(302, "date is not a finite number", nullptr);
    }
    return DaySpan::fromUnixSeconds(seconds + static_cast<double>(referenceOffset));
}
} // namespace RuleJsonDate

inline void to_json(nlohmann::json& json, const IgnoredFolders& value) {
    json = {{"paths", value.paths}};
}
inline void from_json(const nlohmann::json& json, IgnoredFolders& value) {
    // Stored as it stands; the normalising constructor is for lists the user edits.
    value.paths = json.at("paths").get<std::vector<std::string>>();
}

inline void to_json(nlohmann::json& json, const ProjectRequirement& value);
inline void from_json(const nlohmann::json& json, ProjectRequirement& value);

inline void to_json(nlohmann::json& json, const InactivityPolicy& value) {
    nlohmann::json keep = nlohmann::json::object();
    for (const auto& [path, date] : value.keepActive) {
        keep[path] = RuleJsonDate::encode(date);
    }
    json = {{"days", value.days}, {"keepActive", keep}, {"ignored", value.ignored}};
}
// Read back as stored: no clamping of days, no dropping of expired entries.
inline void from_json(const nlohmann::json& json, InactivityPolicy& value) {
    value.days = json.at("days").get<std::int64_t>();
    value.keepActive.clear();
    for (const auto& [path, seconds] : json.at("keepActive").items()) {
        value.keepActive.emplace(path, RuleJsonDate::decode(seconds.get<double>()));
    }
    value.ignored = json.at("ignored").get<std::vector<std::string>>();
}

} // namespace kelvarin

// Every named enumeration is one JSON text holding its case name; any other text fails to decode.
template <kelvarin::NamedEnumeration E> struct nlohmann::adl_serializer<E> {
    static void to_json(nlohmann::json& json, E value) { json = std::string(kelvarin::name(value)); }
    static void from_json(const nlohmann::json& json, E& value) {
        const auto decoded = kelvarin::parse<E>(json.get<std::string>());
        if (!decoded) {
            throw nlohmann::json::type_error::create(302, "unknown case " + json.get<std::string>(), &json);
        }
        value = *decoded;
    }
};

namespace kelvarin {

inline void to_json(nlohmann::json& json, const ProjectRequirement& value) {
    json = {{"markers", value.markers}, {"state", value.state}};
}
inline void from_json(const nlohmann::json& json, ProjectRequirement& value) {
    value.markers = json.at("markers").get<std::vector<std::string>>();
    value.state = json.at("state").get<ProjectRequirement::State>();
}

} // namespace kelvarin
