#include "Cleanup/TrashEmptier.h"

#include "Cleanup/GroupPace.h"
#include "Cleanup/GroupWork.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemErase.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace kelvarin {

using Code = CleanupReason::Code;

std::expected<void, FileManagerError> SystemTrashEraser::erase(const std::string& path) {
    return SystemErase::removeItem(path, environment_);
}

bool TrashEmptier::isInTrash(const std::string& trashPath) const {
    return locator.isInTrash(trashPath);
}

TrashEmptier::Outcome TrashEmptier::check(const Uuid& id, const HistoryResult<HistoryItem>& loaded) const {
    const auto kept = [&](std::optional<HistoryItem> item, Code code,
                          std::optional<std::string> detail = {}) {
        return TrashDeletionReport::Kept{id, std::move(item), CleanupReason{code, std::move(detail)}};
    };
    if (!loaded)
        return kept(std::nullopt, Code::notTrashed);
    const HistoryItem& item = *loaded;
    if (item.status != ItemStatus::trashed || !item.trashPath)
        return kept(item, Code::notTrashed);
    if (!locator.isMounted(item.identity.volumeUUID))
        return kept(item, Code::trashCopyMissing);
    const std::string& trashPath = *item.trashPath;
    if (!isInTrash(trashPath))
        return kept(item, Code::outsideTrash, trashPath);
    const auto copy = checkTrashCopy(item, trashPath, reader);
    if (copy.kind == TrashCopyCheck::Kind::unreadable)
        return kept(item, Code::unreadable, copy.message);
    if (copy.kind == TrashCopyCheck::Kind::unavailable)
        return kept(item, copy.reason->code);
    return item;
}

std::vector<TrashEmptier::Outcome> TrashEmptier::deleteGroup(std::span<const Uuid> ids, std::size_t& next,
                                                             double now, GroupPace& pace) {
    VolumeIdentity::Scope volumes;
    pace.start();
    std::vector<Outcome> outcomes;
    std::vector<Uuid> removing;
    std::set<Uuid> seenIDs;
    std::set<std::string> seenPaths;
    // The rows the group may need, read in one go; when that fails each id reads its own.
    const std::size_t first = next;
    const auto known =
        store.itemsAndCompanions(ids.subspan(first, std::min(ids.size() - first, GroupPace::groupItems)));
    while (next < ids.size() && !pace.full(outcomes.size(), removing.size())) {
        // The same item, or the same Trash entry, a second time waits for the first one's outcome.
        if (seenIDs.contains(ids[next]))
            break;
        Outcome outcome = check(ids[next], known ? (*known)[next - first].item : store.item(ids[next]));
        if (const auto* item = std::get_if<HistoryItem>(&outcome)) {
            if (!seenPaths.insert(*item->trashPath).second)
                break;
            removing.push_back(item->id);
        }
        seenIDs.insert(ids[next]);
        outcomes.push_back(std::move(outcome));
        ++next;
    }

    const auto keep = [](Outcome& outcome, Code code, std::string detail) {
        HistoryItem item = std::get<HistoryItem>(outcome);
        const Uuid id = item.id;
        outcome = TrashDeletionReport::Kept{id, std::move(item), CleanupReason{code, std::move(detail)}};
    };
    // Every item is marked deleting before any is removed; a refusal removes none.
    if (!store.markDeleting(removing, now)) {
        for (auto& outcome : outcomes) {
            if (std::holds_alternative<HistoryItem>(outcome))
                keep(outcome, Code::deleteFailed, historyRefused);
        }
        return outcomes;
    }
    // The group's entries are distinct and each is examined again as it is removed.
    std::vector<std::optional<std::string>> failures(outcomes.size());
    const auto erasesStarted = std::chrono::steady_clock::now();
    GroupWork::forEach(outcomes.size(), eraser.takesConcurrentCalls(), [&](std::size_t i) {
        if (const auto* item = std::get_if<HistoryItem>(&outcomes[i])) {
            if (auto removed = eraser.erase(*item->trashPath); !removed)
                failures[i] = removed.error().message;
        }
    });
    pace.acted(erasesStarted, removing.size());
    std::vector<Uuid> erased;
    std::vector<ReasonUpdate> refused;
    std::vector<std::size_t> refusedAt;
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto* item = std::get_if<HistoryItem>(&outcomes[i]);
        if (item == nullptr)
            continue;
        if (failures[i]) {
            messages.push_back(std::move(*failures[i]));
            refused.push_back({item->id, "deleteFailed: " + messages.back()});
            refusedAt.push_back(i);
        } else {
            erased.push_back(item->id);
        }
    }
    // A failed write after the removal is left to the next settling: the item stays deleting.
    const auto deleted = store.markDeleted(erased, now);
    const auto back = store.markTrashed(refused, now);
    for (std::size_t i = 0, d = 0, r = 0; i < outcomes.size(); ++i) {
        if (!std::holds_alternative<HistoryItem>(outcomes[i]))
            continue;
        if (r < refusedAt.size() && refusedAt[r] == i) {
            if (back)
                outcomes[i] = (*back)[r];
            keep(outcomes[i], Code::deleteFailed, messages[r]);
            ++r;
        } else {
            if (deleted)
                outcomes[i] = (*deleted)[d];
            ++d;
        }
    }
    return outcomes;
}

std::vector<TrashEmptier::Outcome> TrashEmptier::deleteAll(std::span<const Uuid> ids, double now,
                                                           GroupPace& pace) {
    std::vector<Outcome> outcomes;
    std::size_t next = 0;
    while (next < ids.size()) {
        auto group = deleteGroup(ids, next, now, pace);
        outcomes.insert(outcomes.end(), std::make_move_iterator(group.begin()),
                        std::make_move_iterator(group.end()));
    }
    return outcomes;
}

TrashDeletionReport TrashEmptier::deleteForGood(const std::vector<Uuid>& ids, double now) {
    TrashDeletionReport report;
    const std::set<Uuid> requested(ids.begin(), ids.end());
    GroupPace pace;
    std::size_t next = 0;
    while (next < ids.size()) {
        auto outcomes = deleteGroup(ids, next, now, pace);
        // The companions of the group's deleted items go next, each listed after its item.
        std::vector<Uuid> deletedIDs;
        for (const auto& outcome : outcomes) {
            if (const auto* item = std::get_if<HistoryItem>(&outcome))
                deletedIDs.push_back(item->id);
        }
        const auto known = store.itemsAndCompanions(deletedIDs);
        std::vector<Uuid> companionIDs;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0, d = 0; i < outcomes.size(); ++i) {
            const auto* item = std::get_if<HistoryItem>(&outcomes[i]);
            if (item == nullptr)
                continue;
            const auto companions = known ? HistoryResult<std::vector<HistoryItem>>((*known)[d].companions)
                                          : store.companions(item->id);
            ++d;
            if (!companions)
                continue;
            for (const auto& companion : *companions) {
                if (companion.status != ItemStatus::trashed || requested.contains(companion.id))
                    continue;
                companionIDs.push_back(companion.id);
                owners.push_back(i);
            }
        }
        auto companionOutcomes = deleteAll(companionIDs, now, pace);
        for (std::size_t i = 0, c = 0; i < outcomes.size(); ++i) {
            if (auto* kept = std::get_if<TrashDeletionReport::Kept>(&outcomes[i])) {
                report.kept.push_back(std::move(*kept));
                continue;
            }
            report.deleted.push_back(std::get<HistoryItem>(std::move(outcomes[i])));
            for (; c < owners.size() && owners[c] == i; ++c) {
                if (auto* deleted =
                        std::get_if<HistoryItem>(&companionOutcomes[c])) // kept ones go unreported
                    report.deleted.push_back(std::move(*deleted));
            }
        }
    }
    return report;
}

} // namespace kelvarin
