#include "Cleanup/TrashEmptier.h"

#include "Cleanup/RestoreRunner.h"
#include "FileSystemPrimitives/SystemErase.h"

#include <algorithm>

namespace kelvarin {

using Code = CleanupReason::Code;

std::expected<void, FileManagerError> SystemTrashEraser::erase(const std::string& path) {
    return SystemErase::removeItem(path, environment_);
}

bool TrashEmptier::isInTrash(const std::string& trashPath) const {
    return locator.isInTrash(trashPath);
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
