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
// rows whose columns hold other types left out. The file and its write-ahead log are read whole
// through the bounded reader and opened in memory, so nothing beside them is made, changed or
// waited on. A missing or unreadable database, one beside a rollback journal SQLite would roll back
// (a write under way), one changing through three reads in a row, and one past 64 MiB give nothing
// this time.
std::vector<std::pair<std::string, std::int64_t>> applicationUses(const std::filesystem::path& database);

} // namespace kelvarin::KdeActivityDatabase
