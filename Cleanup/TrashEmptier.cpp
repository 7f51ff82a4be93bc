#include "Cleanup/TrashEmptier.h"

#include "Cleanup/GroupPace.h"
#include "Cleanup/GroupWork.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErase.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace kelvarin {

using Code = CleanupReason::Code;

std::expected<void, FileManagerError> SystemTrashEraser::erase(const std::string& path,
                                                               const FileIdentity& expected) {
    const std::filesystem::path item(path);
    const std::string name = item.filename().string();
    if (!item.is_absolute() || name.empty() || name == "." || name == "..")
        return std::unexpected(FileManagerError::fromErrno(EINVAL));
    const UniqueFd folder = openFolderWithoutLinks(item.parent_path().string());
    if (!folder)
        return std::unexpected(FileManagerError::fromErrno(errno != 0 ? errno : ENOENT));
    return removeTrashCopyIn(folder.get(), name, expected, item, environment_);
}

namespace {

// The change time of the trash info of `item` (directly in a files/ folder), a file on `device`,
// read through its info folder without following a link.
std::expected<double, int> infoChangeTime(const std::filesystem::path& item, dev_t device) {
    const UniqueFd info = openFolderWithoutLinks((item.parent_path().parent_path() / "info").string());
    if (!info)
        return std::unexpected(errno != 0 ? errno : ENOENT);
    struct stat facts {};
    const std::string name = item.filename().string() + ".trashinfo";
    if (::fstatat(info.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    if (!S_ISREG(facts.st_mode) || facts.st_dev != device)
        return std::unexpected(EEXIST);
    return ItemDate::fromTimespec(facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec);
}

} // namespace

std::expected<void, FileManagerError> removeFolderRemainsIn(int folder, const std::string& name,
                                                            const HistoryItem& row,
                                                            const std::filesystem::path& item,
                                                            const TrashEnvironment& environment) {
    struct stat held {};
    if (::fstat(folder, &held) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    const dev_t device = held.st_dev;
    const bool byFacts = mayNumberEachName(folder, name.c_str());
    const FileIdentity& recorded = row.identity;
    // The removal began after the item's trash info was written, which is still there: its change
    // time, on the disk's own clock as the folder's date is, bounds the removal's start from below
    // (a server's clock may lag this computer's, so the history's dates are never compared with
    // the disk's). Two seconds' leeway for a disk that keeps coarse times.
    double removalBegan = 0;
    if (byFacts) {
        const auto written = infoChangeTime(item, device);
        if (!written)
            return std::unexpected(FileManagerError::fromErrno(written.error()));
        removalBegan = *written - 2;
    }
    return SystemErase::removeItemIn(
        folder, name,
        [&recorded, device, byFacts, removalBegan](const struct stat& facts) {
            if (facts.st_dev != device)
                return false;
            if (!byFacts)
                return facts.st_ino == recorded.inode;
            const double date = ItemDate::fromTimespec(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec);
            return S_ISDIR(facts.st_mode) && (date <= recorded.modificationDate || date >= removalBegan);
        },
        item, environment);
}

std::expected<void, FileManagerError> removeTrashCopyIn(int folder, const std::string& name,
                                                        const FileIdentity& expected,
                                                        const std::filesystem::path& item,
                                                        const TrashEnvironment& environment) {
    struct stat held {};
    if (::fstat(folder, &held) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    const dev_t device = held.st_dev;
    const bool byFacts = mayNumberEachName(folder, name.c_str());
    return SystemErase::removeItemIn(
        folder, name,
        [&expected, device, byFacts](const struct stat& facts) {
            if (facts.st_dev != device)
                return false;
            if (facts.st_ino == expected.inode)
                return true;
            if (!byFacts)
                return false;
            const double date = ItemDate::fromTimespec(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec);
            if (S_ISDIR(facts.st_mode))
                return date <= expected.modificationDate;
            return (S_ISREG(facts.st_mode) ? facts.st_size : 0) == expected.size &&
                   date == expected.modificationDate;
        },
        item, environment);
}

CleanupReason TrashEmptier::removalRefused(const FileManagerError& error) {
    // A disk mounted inside is a reason the person can act on, said as a clean says it.
    if (error.message == SystemErase::mountedInside)
        return CleanupReason{Code::mountedInside, std::nullopt};
    return CleanupReason{Code::deleteFailed, error.message};
}

bool TrashEmptier::isInTrash(const std::string& trashPath) const {
    return locator.isInTrash(trashPath);
}

TrashEmptier::Checked TrashEmptier::check(const Uuid& id, const HistoryResult<HistoryItem>& loaded,
                                          double now, RenamedCopies& renamed) const {
    const auto kept = [&](std::optional<HistoryItem> item, Code code,
                          std::optional<std::string> detail = {}) {
        return Checked{TrashDeletionReport::Kept{id, std::move(item), CleanupReason{code, std::move(detail)}},
                       {}};
    };
    if (!loaded)
        return kept(std::nullopt, Code::notTrashed);
    const HistoryItem& item = *loaded;
    // Only a move the history confirmed: an unknown item can still be put back, never deleted here.
    if (item.status != ItemStatus::trashed || !item.trashPath)
        return kept(item, Code::notTrashed);
    if (!locator.isMounted(item.identity.volumeUUID))
        return kept(item, Code::trashCopyMissing);
    // Older rows kept the Trash path as the environment spelled it ("//", "/./"): the same path.
    const std::string trashPath = normalizedPath(*item.trashPath);
    if (!isInTrash(trashPath))
        return kept(item, Code::outsideTrash, trashPath);
    const auto copy = checkTrashCopy(item, trashPath, reader, locator.environment);
    // A file alike that nothing ties to the item is kept as one that could not be checked.
    if (copy.kind == TrashCopyCheck::Kind::unreadable || copy.kind == TrashCopyCheck::Kind::untold)
        return kept(item, Code::unreadable, copy.message);
    if (copy.kind == TrashCopyCheck::Kind::present)
        return finishedPutBack(item, trashPath, now).value_or(Checked{item, trashPath});
    if (copy.reason->code == Code::trashCopyMissing) {
        if (auto finished = finishedPutBack(item, trashPath, now))
            return std::move(*finished);
    }
    // Renamed inside the Trash: found as a put back finds it, and removed from where it lies. One
    // renamed and changed since is still there, kept as changed.
    using Found = RenamedCopies::Found::Kind;
    const auto found = renamed.find(item);
    if (found.kind == Found::renamed && isInTrash(found.path))
        return Checked{item, found.path};
    if (found.kind == Found::untold)
        return kept(item, Code::unreadable, TrashCopyTie::untold);
    if (copy.reason->code == Code::trashCopyMissing && found.kind == Found::changed)
        return kept(item, Code::trashCopyChanged);
    return kept(item, copy.reason->code);
}

std::optional<TrashEmptier::Checked>
TrashEmptier::finishedPutBack(const HistoryItem& item, const std::string& trashPath, double now) const {
    const auto kept = [&](HistoryItem row, Code code, std::optional<std::string> detail = {}) {
        const Uuid id = row.id;
        return Checked{TrashDeletionReport::Kept{id, std::move(row), CleanupReason{code, std::move(detail)}},
                       {}};
    };
    // A put back stopped half-way left the file under its name where it went back too (the Trash
    // name perhaps already moved on to its hidden retiring name): nothing is deleted, the put back
    // is finished and recorded, and the item is no longer in the Trash.
    const auto finished = finishStoppedPutBack(item, trashPath, store, locator.environment);
    if (!finished)
        return kept(item, Code::deleteFailed, systemErrorText(finished.error()));
    if (!*finished) {
        // The item goes for good, so no later put back names what a stopped one left at its place:
        // that place is forgotten, and nothing made there later is taken for the put back's.
        if (item.restoredPath) {
            if (auto forgotten = store.forgetPutBackDestinations(std::span(&item.id, 1)); !forgotten)
                return kept(item, Code::deleteFailed, describe(forgotten.error()));
        }
        return std::nullopt;
    }
    auto restored = store.markRestored(item.id, **finished, now);
    return kept(restored ? std::move(*restored) : item, Code::notTrashed);
}

// One call of deleteForGood: every outcome keeps its slot, so the history rows of a group's
// removals, written only with the next group's marks, still reach the report.
struct TrashEmptier::Run {
    // What the last group's removals still have to write: each slot's item deleted, or back to
    // trashed with its removal's message.
    struct Unwritten {
        std::vector<std::size_t> erasedAt;
        std::vector<Uuid> erased;
        std::vector<std::size_t> refusedAt;
        std::vector<ReasonUpdate> refused;
        std::set<Uuid> ids;
        bool empty() const { return erased.empty() && refused.empty(); }
    };

    const TrashEmptier& emptier;
    double now;
    GroupPace pace;
    std::vector<Outcome> slots;
    // Where each slot's copy is removed from: its recorded place, or the name it has in the Trash.
    std::vector<std::string> lyingAt;
    Unwritten unwritten;

    // Takes the rows the history gave back for written outcomes; a failed write leaves the rows
    // as loaded, and the items deleting until the next settling.
    void settle(const Unwritten& written, const std::vector<HistoryItem>* deleted,
                const std::vector<HistoryItem>* trashed) {
        for (std::size_t d = 0; deleted && d < written.erasedAt.size(); ++d)
            slots[written.erasedAt[d]] = (*deleted)[d];
        for (std::size_t r = 0; trashed && r < written.refusedAt.size(); ++r)
            std::get<TrashDeletionReport::Kept>(slots[written.refusedAt[r]]).item = (*trashed)[r];
    }

    void writeAlone(const Unwritten& written) {
        const auto deleted = emptier.store.markDeleted(written.erased, now);
        const auto trashed = emptier.store.markTrashed(written.refused, now);
        settle(written, deleted ? &*deleted : nullptr, trashed ? &*trashed : nullptr);
    }

    void flush() {
        if (!unwritten.empty())
            writeAlone(std::exchange(unwritten, {}));
    }

    // Marks `removing` deleting, together with the last group's outcomes when there are any.
    bool markDeleting(const std::vector<Uuid>& removing) {
        if (removing.empty())
            return true;
        if (unwritten.empty())
            return emptier.store.markDeleting(removing, now).has_value();
        const Unwritten last = std::exchange(unwritten, {});
        if (auto marks = emptier.store.markRemovalsAndDeleting(last.erased, last.refused, removing, now)) {
            settle(last, &marks->deleted, &marks->trashed);
            return true;
        }
        // Written apart, a failure of one part keeps what the part alone decides.
        writeAlone(last);
        return emptier.store.markDeleting(removing, now).has_value();
    }

    // Deletes the ids from `next` on that fit one group, advancing `next` past them, and answers
    // their slots.
    std::vector<std::size_t> group(std::span<const Uuid> ids, std::size_t& next) {
        VolumeIdentity::Scope volumes;
        const SystemTrash::HeldFolders trashFolders;
        // The Trash folders are listed for renamed copies once a group, before any of it goes.
        RenamedCopies renamed(emptier.locator, emptier.reader);
        // An item whose outcome waits to be written is read again only after the write.
        if (next < ids.size() && unwritten.ids.contains(ids[next]))
            flush();
        pace.start();
        std::vector<std::size_t> taken;
        std::vector<Uuid> removing;
        std::set<Uuid> seenIDs;
        std::set<std::string> seenPaths;
        // The rows the group may need, read in one go; when that fails each id reads its own. The
        // group never reaches past what was read, and holds one item at least, as the pace admits.
        const std::size_t first = next;
        const std::size_t end =
            first + std::min(ids.size() - first, std::max<std::size_t>(pace.itemLimit(), 1));
        const auto known = emptier.store.itemsAndCompanions(ids.subspan(first, end - first));
        while (next < end && !pace.full(taken.size(), removing.size())) {
            // The same item, or the same Trash entry, a second time waits for the first one's outcome.
            if (seenIDs.contains(ids[next]) || unwritten.ids.contains(ids[next]))
                break;
            Checked checked = emptier.check(
                ids[next], known ? (*known)[next - first].item : emptier.store.item(ids[next]), now, renamed);
            if (const auto* item = std::get_if<HistoryItem>(&checked.outcome)) {
                // A renamed copy's recorded name may be another item's place, and the other way round.
                if (seenPaths.contains(*item->trashPath) || seenPaths.contains(checked.lyingAt))
                    break;
                seenPaths.insert(*item->trashPath);
                seenPaths.insert(checked.lyingAt);
                removing.push_back(item->id);
            }
            seenIDs.insert(ids[next]);
            slots.push_back(std::move(checked.outcome));
            lyingAt.push_back(std::move(checked.lyingAt));
            taken.push_back(slots.size() - 1);
            ++next;
        }

        const auto keep = [&](std::size_t slot, CleanupReason reason) {
            HistoryItem item = std::get<HistoryItem>(std::move(slots[slot]));
            const Uuid id = item.id;
            slots[slot] = TrashDeletionReport::Kept{id, std::move(item), std::move(reason)};
        };
        // Every item is marked deleting before any is removed; a refusal removes none.
        if (!markDeleting(removing)) {
            for (const std::size_t slot : taken) {
                if (std::holds_alternative<HistoryItem>(slots[slot]))
                    keep(slot, CleanupReason{Code::deleteFailed, historyRefused});
            }
            return taken;
        }
        if (removing.empty())
            return taken;
        // The group's entries are distinct and each is examined again as it is removed.
        std::vector<std::optional<CleanupReason>> failures(taken.size());
        const auto erasesStarted = std::chrono::steady_clock::now();
        GroupWork::forEach(taken.size(), emptier.eraser.takesConcurrentCalls(), [&](std::size_t i) {
            if (const auto* item = std::get_if<HistoryItem>(&slots[taken[i]])) {
                const std::string& copy = lyingAt[taken[i]];
                if (auto removed = emptier.eraser.erase(copy, item->identity); !removed)
                    failures[i] = removalRefused(removed.error());
                // A copy renamed inside the Trash left its info under the recorded name.
                else if (copy != normalizedPath(*item->trashPath))
                    SystemTrash::removeOrphanInfo(*item->trashPath, emptier.locator.environment);
            }
        });
        pace.acted(erasesStarted, removing.size());
        // The outcomes go with the next group's marks; a failed removal is reported kept now.
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const auto* item = std::get_if<HistoryItem>(&slots[taken[i]]);
            if (item == nullptr)
                continue;
            unwritten.ids.insert(item->id);
            if (failures[i]) {
                unwritten.refused.push_back({item->id, failures[i]->description()});
                unwritten.refusedAt.push_back(taken[i]);
                keep(taken[i], std::move(*failures[i]));
            } else {
                unwritten.erased.push_back(item->id);
                unwritten.erasedAt.push_back(taken[i]);
            }
        }
        return taken;
    }

    std::vector<std::size_t> all(std::span<const Uuid> ids) {
        std::vector<std::size_t> taken;
        std::size_t next = 0;
        while (next < ids.size()) {
            const auto part = group(ids, next);
            taken.insert(taken.end(), part.begin(), part.end());
        }
        return taken;
    }
};

TrashDeletionReport TrashEmptier::deleteForGood(const std::vector<Uuid>& ids, double now) {
    Run run{*this, now, GroupPace(groupItemLimit), {}, {}, {}};
    const std::set<Uuid> requested(ids.begin(), ids.end());
    // Slots in report order: a requested item, then the companions removed with it.
    struct Entry {
        std::size_t slot;
        bool companion;
    };
    std::vector<Entry> order;
    std::size_t next = 0;
    while (next < ids.size()) {
        const auto taken = run.group(ids, next);
        // The companions of the group's deleted items go next, each listed after its item.
        std::vector<Uuid> deletedIDs;
        for (const std::size_t slot : taken) {
            if (const auto* item = std::get_if<HistoryItem>(&run.slots[slot]))
                deletedIDs.push_back(item->id);
        }
        const auto known = store.itemsAndCompanions(deletedIDs);
        std::vector<Uuid> companionIDs;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0, d = 0; i < taken.size(); ++i) {
            const auto* item = std::get_if<HistoryItem>(&run.slots[taken[i]]);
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
        const auto companionSlots = run.all(companionIDs);
        for (std::size_t i = 0, c = 0; i < taken.size(); ++i) {
            order.push_back({taken[i], false});
            for (; c < owners.size() && owners[c] == i; ++c)
                order.push_back({companionSlots[c], true});
        }
    }
    run.flush();

    TrashDeletionReport report;
    for (const auto& entry : order) {
        auto& outcome = run.slots[entry.slot];
        if (auto* deleted = std::get_if<HistoryItem>(&outcome))
            report.deleted.push_back(std::move(*deleted));
        else if (!entry.companion) // kept companions go unreported
            report.kept.push_back(std::get<TrashDeletionReport::Kept>(std::move(outcome)));
    }
    return report;
}

} // namespace kelvarin
