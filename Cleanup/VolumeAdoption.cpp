#include "Cleanup/VolumeAdoption.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

namespace {

// An item that may take the identity of the disk now at its place.
struct Candidate {
    const HistoryItem* item = nullptr;
    std::string now;
    bool forMark = false; // recorded under a mark that is not this disk's
};

// Whether the item's trash info is the file the program wrote when it moved the item: nothing has
// changed it since the item's last record, as a copy of it made later (even one keeping its dates)
// would show. A row still pending has no move to compare with.
bool isUnchangedSinceRecorded(const HistoryItem& item) {
    if (item.status == ItemStatus::pending || !item.trashPath)
        return false;
    const std::filesystem::path copy(normalizedPath(*item.trashPath));
    const std::filesystem::path info =
        copy.parent_path().parent_path() / "info" / (copy.filename().string() + ".trashinfo");
    struct statx facts {};
    if (::statx(AT_FDCWD, info.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_CTIME, &facts) != 0 ||
        (facts.stx_mask & STATX_CTIME) == 0)
        return false;
    return ItemDate::fromTimespec(facts.stx_ctime.tv_sec, facts.stx_ctime.tv_nsec) <= item.updatedAt;
}

// Where the last pass stopped: by place, then row. The first pass of a run starts anywhere, so runs
// that make one pass each do not all try the same items.
struct Resumed {
    std::mutex lock;
    std::optional<std::pair<std::string, Uuid>> after;
};

Resumed& resumed() {
    static Resumed at;
    return at;
}

} // namespace

HistoryResult<std::size_t> VolumeAdoption::adopt() {
    auto volumes = store.volumesStillActedOn();
    if (!volumes)
        return std::unexpected(volumes.error());
    const VolumeIdentity::Scope readings;
    // The items are read only when a volume not connected may be named in an earlier form.
    std::set<std::string> earlier;
    for (const std::string& volume : *volumes) {
        if (VolumeIdentity::mayBeEarlierForm(volume) && !locator.isMounted(volume))
            earlier.insert(volume);
    }
    if (earlier.empty())
        return 0;
    static constexpr std::array statuses{ItemStatus::pending, ItemStatus::trashed, ItemStatus::unknown,
                                         ItemStatus::deleting};
    auto items = store.itemsWithStatus(statuses);
    if (!items)
        return std::unexpected(items.error());
    auto missing = store.itemsMissingFromTrash();
    if (!missing)
        return std::unexpected(missing.error());
    items->insert(items->end(), std::make_move_iterator(missing->begin()),
                  std::make_move_iterator(missing->end()));

    std::vector<Candidate> candidates;
    for (const HistoryItem& item : *items) {
        const std::string& recorded = item.identity.volumeUUID;
        if (!earlier.contains(recorded) || !item.trashPath)
            continue;
        if (auto now = VolumeIdentity::adoptedIdentity(recorded, item.originalPath))
            candidates.push_back({&item, std::move(*now), false});
        else if (auto served = VolumeIdentity::identityInPlaceOfMark(recorded, item.originalPath))
            candidates.push_back({&item, std::move(*served), true});
    }
    const auto order = [](const Candidate& candidate) {
        return std::pair(candidate.item->originalPath, candidate.item->id);
    };
    std::ranges::sort(candidates, {}, order);
    // This pass starts after the item the last one tried last, and wraps to the first.
    if (!candidates.empty()) {
        const std::lock_guard held(resumed().lock);
        const auto bytes = Uuid::random().bytes();
        const auto next =
            resumed().after
                ? std::ranges::upper_bound(candidates, *resumed().after, {}, order)
                : candidates.begin() + static_cast<std::ptrdiff_t>((std::size_t{bytes[0]} << 8 | bytes[1]) %
                                                                   candidates.size());
        std::ranges::rotate(candidates, next);
    }

    std::vector<const Candidate*> proven;
    std::size_t tried = 0;
    for (const Candidate& candidate : candidates) {
        const HistoryItem& item = *candidate.item;
        if (!locator.isInTrash(*item.trashPath))
            continue;
        if (++tried > proofsTried)
            break;
        {
            const std::lock_guard held(resumed().lock);
            resumed().after = order(candidate);
        }
        if (TrashCopyTie::holds(item, locator.environment) &&
            (!candidate.forMark || isUnchangedSinceRecorded(item)))
            proven.push_back(&candidate);
    }
    std::vector<VolumeUpdate> updates;
    for (const Candidate* candidate : proven) {
        // A disk not marked yet is marked now, as the identity its items were given.
        const auto marked = VolumeIdentity::identityToRecordAt(candidate->item->originalPath, candidate->now);
        if (marked && *marked == candidate->now)
            updates.push_back({candidate->item->id, candidate->now});
    }
    if (auto recorded = store.recordVolumes(updates); !recorded)
        return std::unexpected(recorded.error());
    return updates.size();
}

} // namespace kelvarin
