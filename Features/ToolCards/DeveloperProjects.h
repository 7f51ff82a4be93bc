#pragma once

#include "Features/ToolCards/DeveloperReport.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The projects an item's entries belong to, largest first: the item's detail names the first two
// and sums up the rest in one line.
struct DeveloperProjects {
    using Date = std::chrono::system_clock::time_point;

    struct Project {
        std::string id; // the project folder's path, else the project's name
        std::string name;
        std::int64_t size = 0;
        Date modified; // the newest activity among its entries
        friend bool operator==(const Project&, const Project&) = default;
    };

    // The projects after the first two.
    struct Remainder {
        std::int64_t count = 0;
        std::int64_t size = 0;
        Date newest;
        friend bool operator==(const Remainder&, const Remainder&) = default;
    };

    std::vector<Project> all; // size descending, then name, then id (plain byte order)

    explicit DeveloperProjects(const std::vector<DeveloperEntry>& entries);
    std::optional<Remainder> remainder() const;

    friend bool operator==(const DeveloperProjects&, const DeveloperProjects&) = default;
};

} // namespace kelvarin
