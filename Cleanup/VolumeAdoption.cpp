#include "Cleanup/VolumeAdoption.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "Cleanup/VolumeMark.h"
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

// The item's trash info, beside its copy directly in a files/ folder.
std::filesystem::path infoOf(const HistoryItem& item) {
    const std::filesystem::path copy(normalizedPath(*item.trashPath));
    return copy.parent_path().parent_path() / "info" / (copy.filename().string() + ".trashinfo");
}

// What the disk shows of a file's change and modification times, read without following a link.
std::optional<struct statx> timesOf(const std::filesystem::path& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_CTIME | STATX_MTIME, &facts) != 0 ||
        (facts.stx_mask & (STATX_CTIME | STATX_MTIME)) != (STATX_CTIME | STATX_MTIME) ||
        !S_ISREG(facts.stx_mode))
        return std::nullopt;
    return facts;
}

bool operator<(const statx_timestamp& a, const statx_timestamp& b) {
    return std::pair(a.tv_sec, a.tv_nsec) < std::pair(b.tv_sec, b.tv_nsec);
}

// Whether the item's trash info is the file the program wrote when it moved the item, as its
// writing left it: the write that made it is its last change, its change time its modification
// time, both on the disk's own clock. A copy made since (even one keeping its dates), a change of its
// rights or a second name shows a later change. A row still pending has no move to compare with.
bool isAsWritten(const HistoryItem& item) {
    if (item.status == ItemStatus::pending || !item.trashPath)
        return false;
    const auto info = timesOf(infoOf(item));
    return info && info->stx_ctime.tv_sec == info->stx_mtime.tv_sec &&
           info->stx_ctime.tv_nsec == info->stx_mtime.tv_nsec;
}

// Whether the item's trash info was written before the mark its Trash holds now: whatever the program
// moved there since that mark was written is recorded under it, so an info written later is none of
// an item recorded under another mark. Both times are the disk's own.
bool predatesMark(const HistoryItem& item) {
    const std::filesystem::path info = infoOf(item);
    const auto written = timesOf(info);
    const auto mark = timesOf(info.parent_path().parent_path() / std::string(VolumeMark::fileName));
    return written && mark && written->stx_ctime < mark->stx_ctime;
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
    // An info at a place in the Trash of a disk that a row recorded on that disk names as its own
    // is that row's: no row of another disk takes it.
    std::set<std::pair<std::string, std::string>> claimed;
    for (const HistoryItem& item : *items) {
        if (item.trashPath)
            claimed.emplace(item.identity.volumeUUID, normalizedPath(*item.trashPath));
    }
    const auto placeOf = [](const Candidate& candidate) {
        return std::pair(candidate.now, normalizedPath(*candidate.item->trashPath));
    };
    std::erase_if(candidates,
                  [&](const Candidate& candidate) { return claimed.contains(placeOf(candidate)); });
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

    std::map<Uuid, std::optional<double>> sessionEnds;
    const auto moveRecordedBy = [&](const HistoryItem& item) -> std::optional<double> {
        auto [known, added] = sessionEnds.try_emplace(item.sessionID);
        if (added) {
            const auto session = store.session(item.sessionID);
            if (session && session->finishedAt)
                known->second = *session->finishedAt;
        }
        // A row recorded missing has its last change long after its move: only its session's end,
        // which came after the record of every move of that clean, bounds its move.
        const bool missing = item.status == ItemStatus::unavailable;
        if (!known->second)
            return missing ? std::nullopt : std::optional(item.updatedAt);
        return missing ? *known->second : std::min(item.updatedAt, *known->second);
    };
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
        // The info must be dated within the row's own move, from its creation to the record of that
        // move, not to its last change: a later record (taken for gone) would let in an info
        // another disk's clean wrote since.
        HistoryItem moved = item;
        if (item.status != ItemStatus::pending) {
            const auto recorded = moveRecordedBy(item);
            if (!recorded)
                continue;
            moved.updatedAt = *recorded;
        }
        if (TrashCopyTie::holds(moved, locator.environment) && (!candidate.forMark || isAsWritten(item)))
            proven.push_back(&candidate);
    }
    // An info two rows' proofs hold for cannot tell whose it is: neither takes it.
    std::map<std::pair<std::string, std::string>, int> proofs;
    for (const Candidate* candidate : proven)
        ++proofs[placeOf(*candidate)];
    std::erase_if(proven, [&](const Candidate* candidate) { return proofs[placeOf(*candidate)] > 1; });
    std::vector<VolumeUpdate> updates;
    for (const Candidate* candidate : proven) {
        // A disk not marked yet is marked now, as the identity its items were given.
        const auto marked = VolumeIdentity::identityToRecordAt(candidate->item->originalPath, candidate->now);
        if (marked && *marked == candidate->now && (!candidate->forMark || predatesMark(*candidate->item)))
            updates.push_back({candidate->item->id, candidate->now});
    }
    if (auto recorded = store.recordVolumes(updates); !recorded)
        return std::unexpected(recorded.error());
    return updates.size();
}

} // namespace kelvarin
