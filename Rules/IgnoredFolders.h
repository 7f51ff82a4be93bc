#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Folders the user excluded from proposals. Paths compare as texts, canonically equivalent spellings
// being equal: no "~" expansion, no link resolution, no case folding.
struct IgnoredFolders {
    std::vector<std::string> paths;

    IgnoredFolders() = default;
    // Keeps, in order, the canonical form of each path; empty texts and later duplicates dropped.
    explicit IgnoredFolders(const std::vector<std::string>& paths);

    static IgnoredFolders normalize(const std::vector<std::string>& paths) { return IgnoredFolders(paths); }
    static const IgnoredFolders& none();
    // Trailing "/" removed unless the path is "/" itself.
    static std::string canonicalPath(std::string_view path);

    // The path is an ignored folder or lies inside one.
    bool contains(std::string_view path) const;
    // As `contains`, or an ignored folder lies inside the path.
    bool overlaps(std::string_view path) const;
    bool isEmpty() const { return paths.empty(); }

    friend bool operator==(const IgnoredFolders&, const IgnoredFolders&) = default;
};

} // namespace kelvarin
