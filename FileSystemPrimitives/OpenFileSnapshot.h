#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The paths that running processes of the user hold, canonical, unique and in ascending byte
// order, so "is this item or anything inside it in use" is a binary search.
struct OpenFileSnapshot {
    std::vector<std::string> paths;

    OpenFileSnapshot() = default;
    // Canonicalises every path (OpenFiles::canonicalPath), then sorts and removes duplicates.
    explicit OpenFileSnapshot(std::vector<std::string> held);

    // True when the path itself or a path inside it is held.
    bool contains(std::string_view path) const;

    friend bool operator==(const OpenFileSnapshot&, const OpenFileSnapshot&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::OpenFileSnapshot> {
    std::size_t operator()(const kelvarin::OpenFileSnapshot& snapshot) const noexcept {
        std::size_t h = snapshot.paths.size();
        for (const auto& path : snapshot.paths)
            h = h * 31 + std::hash<std::string>{}(path);
        return h;
    }
};
