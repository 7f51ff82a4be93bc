#include "Cleanup/RestoreRunner.h"

#include "Cleanup/HistoryErrorText.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"

#include <filesystem>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string folderOf(const std::string& path) {
    return fs::path(withoutTrailingSlash(path)).parent_path().string();
}

std::string nameOf(const std::string& path) {
    return fs::path(withoutTrailingSlash(path)).filename().string();
}

// A link anywhere on the way to the folder counts as no folder: the item would land in the
// link's target, not where it was.
bool isFolder(const std::string& path) {
    return openFolderWithoutLinks(path).valid();
}

struct PlannedCompanion {
    HistoryItem item;
    std::string trashPath;
    std::string destination;
};

} // namespace

TrashCopyCheck checkTrashCopy(const HistoryItem& item, const std::string& trashPath,
                              const FileIdentityReader& reader) {
    using Code = CleanupReason::Code;
    const auto measured = reader.measure(trashPath);
    if (!measured)
        return {TrashCopyCheck::Kind::unreadable, std::nullopt, measured.error().unreadable};
    if (!*measured)
        return {TrashCopyCheck::Kind::unavailable, CleanupReason{Code::trashCopyMissing, std::nullopt}, {}};
    if ((*measured)->identity != item.identity)
        return {TrashCopyCheck::Kind::unavailable, CleanupReason{Code::trashCopyChanged, std::nullopt}, {}};
    return {TrashCopyCheck::Kind::present, std::nullopt, {}};
}

RestoreResult RestoreRunner::putBack(const Uuid& id, const std::optional<std::string>& destinationGiven,
                                     double now) {
    const auto loaded = store.item(id);
    if (!loaded)
        return RestoreResult::failed(describe(loaded.error()));
    const HistoryItem& item = *loaded;
    if (!isRestorable(item.status) || !item.trashPath)
        return RestoreResult::notRestorable(item.status);
    if (!locator.isMounted(item.identity.volumeUUID))
        return RestoreResult::volumeNotConnected();

    const std::string trashPath = *item.trashPath;
    // The history is a file any program of the user can write: a Trash path that names a file
    // outside the Trash must never move it.
    if (!locator.isInTrash(trashPath))
        return RestoreResult::failed(notInTrash);
    const auto copy = checkTrashCopy(item, trashPath, reader);
    if (copy.kind == TrashCopyCheck::Kind::unreadable)
        return RestoreResult::failed(copy.message);
    if (copy.kind == TrashCopyCheck::Kind::unavailable) {
        if (auto marked = store.markUnavailable(id, name(copy.reason->code), now); !marked)
            return RestoreResult::failed(describe(marked.error()));
        return RestoreResult::unavailable(*copy.reason);
    }

    const std::string destination = withoutTrailingSlash(destinationGiven.value_or(item.originalPath));
    if (TrashLocator::itemExists(destination))
        return RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, destination});
    const std::string folder = folderOf(destination);
    if (!isFolder(folder))
        return RestoreResult::conflicted({RestoreConflict::Kind::folderMissing, destination});

    // Companions are planned, and their places checked, before anything moves.
    const auto companions = store.companions(id);
    if (!companions)
        return RestoreResult::failed(describe(companions.error()));
    std::vector<PlannedCompanion> plan;
    for (const auto& companion : *companions) {
        if (!isRestorable(companion.status) || !companion.trashPath ||
            !locator.isInTrash(*companion.trashPath))
            continue;
        const auto check = checkTrashCopy(companion, *companion.trashPath, reader);
        if (check.kind == TrashCopyCheck::Kind::unreadable)
            continue;
        if (check.kind == TrashCopyCheck::Kind::unavailable) {
            if (auto marked = store.markUnavailable(companion.id, name(check.reason->code), now); !marked)
                return RestoreResult::failed(describe(marked.error()));
            continue;
        }
        plan.push_back(
            {companion, *companion.trashPath, (fs::path(folder) / nameOf(companion.originalPath)).string()});
    }
    for (const auto& planned : plan) {
        if (TrashLocator::itemExists(planned.destination))
            return RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, planned.destination});
    }

    if (auto moved = mover.putBack(trashPath, destination, item.identity); !moved) {
        switch (moved.error().kind) {
        case PutBackError::Kind::destinationExists:
            return RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, destination});
        case PutBackError::Kind::otherVolume:
            return RestoreResult::conflicted({RestoreConflict::Kind::otherVolume, destination});
        case PutBackError::Kind::notFound:
            return RestoreResult::failed(disappeared);
        case PutBackError::Kind::failed:
            return RestoreResult::failed(moved.error().message);
        }
    }
    if (auto marked = store.markRestored(id, destination, now); !marked)
        return RestoreResult::failed(describe(marked.error()));
    for (const auto& planned : plan) {
        if (!mover.putBack(planned.trashPath, planned.destination, planned.item.identity))
            continue; // it stays in the Trash with its status
        if (auto marked = store.markRestored(planned.item.id, planned.destination, now); !marked)
            return RestoreResult::failed(describe(marked.error()));
    }
    return RestoreResult::restored(destination);
}

} // namespace kelvarin
