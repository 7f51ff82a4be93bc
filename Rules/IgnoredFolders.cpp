#include "Rules/IgnoredFolders.h"

#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"

#include <unordered_set>

namespace kelvarin {

namespace {

std::string folderPrefix(const std::string& canonical) {
    return canonical == "/" ? canonical : canonical + "/";
}

} // namespace

IgnoredFolders::IgnoredFolders(const std::vector<std::string>& input) {
    // Two spellings of one path (composed and decomposed accents) are one folder.
    std::unordered_set<std::string> seen;
    for (const auto& path : input) {
        auto canonical = canonicalPath(path);
        if (canonical.empty()) {
            continue;
        }
        if (seen.insert(CanonicalText::key(canonical)).second) {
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

// Paths compare as texts under canonical equivalence: a folder the user typed with a composed accent
// still covers the decomposed spelling a listing gives.
bool IgnoredFolders::contains(std::string_view path) const {
    const auto canonical = CanonicalText::key(canonicalPath(path));
    for (const auto& stored : paths) {
        const auto folder = CanonicalText::key(stored);
        if (folder == canonical || UnicodeText::startsWith(canonical, folderPrefix(folder))) {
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
    const auto prefix = folderPrefix(CanonicalText::key(canonicalPath(path)));
    for (const auto& stored : paths) {
        if (UnicodeText::startsWith(stored, prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace kelvarin
