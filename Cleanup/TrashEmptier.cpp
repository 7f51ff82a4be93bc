#include "Cleanup/TrashEmptier.h"

#include "Cleanup/RestoreRunner.h"
#include "FileSystemPrimitives/SystemErase.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

using Code = CleanupReason::Code;

std::optional<std::pair<dev_t, ino_t>> folderIdentity(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

} // namespace

std::expected<void, FileManagerError> SystemTrashEraser::erase(const std::string& path) {
    return SystemErase::removeItem(path, environment_);
}

bool TrashEmptier::isInTrash(const std::string& trashPath) const {
    const fs::path path(trashPath);
    if (!path.is_absolute())
        return false;
    int components = 0;
    for (const auto& part : path.relative_path()) {
        if (part == "." || part == "..")
            return false;
        components += part.empty() ? 0 : 1;
    }
    if (components < 2)
        return false;
    std::string trimmed = trashPath;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto parent = folderIdentity(fs::path(trimmed).parent_path().string());
    if (!parent)
        return false;
    // Any Trash folder of the user on the volume counts: our older items may lie in another one.
    for (const auto& folder : locator.trashFolders(trimmed)) {
        if (folderIdentity(folder) == parent)
            return true;
    }
    return false;
}

std::variant<HistoryItem, TrashDeletionReport::Kept> TrashEmptier::deleteOne(const Uuid& id, double now) {
    const auto kept = [&](std::optional<HistoryItem> item, Code code,
                          std::optional<std::string> detail = {}) {
        return TrashDeletionReport::Kept{id, std::move(item), CleanupReason{code, std::move(detail)}};
    };
    const auto loaded = store.item(id);
    if (!loaded)
        return kept(std::nullopt, Code::notTrashed);
    const HistoryItem& item = *loaded;
    if (item.status != ItemStatus::trashed || !item.trashPath)
        return kept(item, Code::notTrashed);
    if (!locator.isMounted(item.identity.volumeUUID))
        return kept(item, Code::trashCopyMissing);
    const std::string trashPath = *item.trashPath;
    if (!isInTrash(trashPath))
        return kept(item, Code::outsideTrash, trashPath);
    const auto copy = checkTrashCopy(item, trashPath, reader);
    if (copy.kind == TrashCopyCheck::Kind::unreadable)
        return kept(item, Code::unreadable, copy.message);
    if (copy.kind == TrashCopyCheck::Kind::unavailable)
        return kept(item, copy.reason->code);
    if (!store.markDeleting(id, now))
        return kept(item, Code::deleteFailed, std::string(historyRefused));
    if (auto erased = eraser.erase(trashPath); !erased) {
        const std::string message = erased.error().message;
        const auto back = store.markTrashed(id, "deleteFailed: " + message, now);
        return kept(back ? *back : item, Code::deleteFailed, message);
    }
    const auto deleted = store.markDeleted(id, now);
    return deleted ? *deleted : item;
}

TrashDeletionReport TrashEmptier::deleteForGood(const std::vector<Uuid>& ids, double now) {
    TrashDeletionReport report;
    for (const auto& id : ids) {
        auto outcome = deleteOne(id, now);
        if (auto* kept = std::get_if<TrashDeletionReport::Kept>(&outcome)) {
            report.kept.push_back(std::move(*kept));
            continue;
        }
        report.deleted.push_back(std::get<HistoryItem>(outcome));
        const auto companions = store.companions(id);
        if (!companions)
            continue;
        for (const auto& companion : *companions) {
            if (companion.status != ItemStatus::trashed ||
                std::find(ids.begin(), ids.end(), companion.id) != ids.end())
                continue;
            auto companionOutcome = deleteOne(companion.id, now);
            if (auto* deleted = std::get_if<HistoryItem>(&companionOutcome))
                report.deleted.push_back(std::move(*deleted));
        }
    }
    return report;
}

} // namespace kelvarin
