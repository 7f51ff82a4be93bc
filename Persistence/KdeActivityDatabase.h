#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::KdeActivityDatabase {

// Where KDE's activity manager keeps its record of what was used: under the data home.
std::filesystem::path location(const std::filesystem::path& dataHome);

// Each "applications:…" resource of the score cache with its newest "lastUpdate" (Unix seconds),
// rows whose columns hold other types left out. The file is opened read-only, never waited on: a
// missing, busy, locked or unreadable database gives nothing this time.
std::vector<std::pair<std::string, std::int64_t>> applicationUses(const std::filesystem::path& database);

} // namespace kelvarin::KdeActivityDatabase
