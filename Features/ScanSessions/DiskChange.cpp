/*
 * Records which folders a cleanup, a restore or a Trash deletion touched. Each builder starts
 * empty and reports folders through add, which keeps the change set and the ordered path list in
 * step.
 */
#include "Features/ScanSessions/DiskChange.h"
#include "FileSystemPrimitives/PathComponents.h"

namespace kelvarin {

std::string parentFolder(const std::string& path) {
    const std::string_view parent = parentOf(path);
    // A path without a parent part, such as a bare file name, yields the current folder.
    return parent.empty() ? "." : std::string(parent);
}

void DiskChange::add(const std::string& folder, ChangeSet::Depth depth) {
    folders.insert(folder, depth);
    paths.push_back(folder);
}

DiskChange DiskChange::afterCleanup(const std::vector<Cleaned>& results) {
    DiskChange change;
    // A tool empties the item in place, so its own folder is marked deep; a moved item alters just
    // the entries of its parent, hence shallow.
    for (const Cleaned& result : results) {
        if (result.cleanedByTool)
            change.add(result.path, ChangeSet::Depth::deep);
        else
            change.add(parentFolder(result.path), ChangeSet::Depth::shallow);
        if (result.trashPath)
            change.add(parentFolder(*result.trashPath), ChangeSet::Depth::shallow);
        change.settled.insert(result.path);
    }
    return change;
}

DiskChange DiskChange::afterRestore(const std::vector<PutBack>& items) {
    DiskChange change;
    for (const PutBack& item : items) {
        change.add(parentFolder(item.path), ChangeSet::Depth::shallow);
        if (item.trashPath)
            change.add(parentFolder(*item.trashPath), ChangeSet::Depth::shallow);
        change.restored.insert(item.path);
    }
    return change;
}

// Entries without a Trash path are skipped, and settled and restored stay empty.
DiskChange DiskChange::afterTrashDeletion(const std::vector<std::optional<std::string>>& trashPaths) {
    DiskChange change;
    for (const auto& trashPath : trashPaths) {
        if (trashPath)
            change.add(parentFolder(*trashPath), ChangeSet::Depth::shallow);
    }
    return change;
}

} // namespace kelvarin
