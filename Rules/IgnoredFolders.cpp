#include "Rules/IgnoredFolders.h"

#include <unordered_set>

namespace kelvarin {

namespace {

std::string folderPrefix(const std::string& canonical) { return canonical == "/" ? canonical : canonical + "/"; }

} // namespace

IgnoredFolders::IgnoredFolders(const std::vector<std::string>& input) {
    std::unordered_set<std::string> seen;
    for (const auto& path : input) {
        auto canonical = canonicalPath(path);
        if (canonical.empty()) {
            continue;
        }
        if (seen.insert(canonical).second) {
            paths.push_back(std::move(canonical));
        }
    }
}

const IgnoredFolders& IgnoredFolders::none() {
    static const IgnoredFolders value;
    return value;
}

std::string IgnoredFolders::canonicalPath(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

bool IgnoredFolders::contains(std::string_view path) const {
    const auto canonical = canonicalPath(path);
    for (const auto& stored : paths) {
        if (stored == canonical || canonical.starts_with(folderPrefix(stored))) {
            return true;
        }
    }
    return false;
}

bool IgnoredFolders::overlaps(std::string_view path) const {
    if (paths.empty()) {
        return false;
    }
    if (contains(path)) {
        return true;
    }
    const auto prefix = folderPrefix(canonicalPath(path));
    for (const auto& stored : paths) {
        if (stored.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace kelvarin
