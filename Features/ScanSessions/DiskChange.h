#pragma once

#include "StorageEngine/ChangeSet.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// The folders the application's own moves, put-backs and deletions changed, with the item paths
// moved away (settled) or put back (restored). Made only by the builders below.
struct DiskChange {
    ChangeSet folders;
    std::vector<std::string> paths; // the changed folders in order, repeats kept
    std::set<std::string> settled;
    std::set<std::string> restored;

    // One cleaned item: its path, whether a tool emptied it in place, and its Trash path.
    struct Cleaned {
        std::string path;
        bool cleanedByTool = false;
        std::optional<std::string> trashPath;
    };
    struct PutBack {
        std::optional<std::string> trashPath;
        std::string path;
    };

    static DiskChange afterCleanup(const std::vector<Cleaned>& results);
    static DiskChange afterRestore(const std::vector<PutBack>& items);
    static DiskChange afterTrashDeletion(const std::vector<std::optional<std::string>>& trashPaths);

private:
    void add(const std::string& folder, ChangeSet::Depth depth);
};

// The folder holding a path; "/" for "/".
std::string parentFolder(const std::string& path);

} // namespace kelvarin
