#include "Cleanup/PendingResolver.h"

#include "Cleanup/CleanupReason.h"
#include "Cleanup/GroupPace.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/VolumeAdoption.h"
#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <filesystem>
#include <set>
#include <variant>

namespace kelvarin {

namespace {

// Where the disk numbers each name on its own: whether a file in the item's Trash folders looks like
// its copy, at its recorded place or under another name, though nothing the program wrote ties it
// to the row. It may be the copy: the row is not given up on from a look at it.
bool mayLieInTrash(const HistoryItem& item, const TrashLocator& locator, const FileIdentityReader& reader) {
    if (!item.trashPath ||
        !TrashLocator::numbersEachName(std::filesystem::path(*item.trashPath).parent_path().string()))
        return false;
    const auto there = reader.measure(*item.trashPath);
    if (there && *there &&
        TrashCopyTie::atRecordedPath(item, (*there)->identity, locator.environment) ==
            TrashCopyTie::Verdict::untold)
        return true;
    using Found = RenamedCopies::Found::Kind;
    const auto found = RenamedCopies(locator, reader).find(item).kind;
    return found == Found::renamed || found == Found::untold;
}

// Where each name has its own number: whether the folder measured as `found` at a `deleting` row's
// recorded Trash path may be what the row's removal left there: the info the program wrote ties it
// to the row, and it lies on the row's volume holding no more than the folder did. Its own date is
// told right before the rest goes (removeFolderRemainsIn).
bool mayBeFolderRemains(const HistoryItem& item, const ItemMeasurement& found,
                        const TrashEnvironment& environment) {
    return found.identity.volumeUUID == item.identity.volumeUUID &&
           found.identity.size <= item.identity.size && TrashCopyTie::holds(item, environment);
}

} // namespace

std::optional<ItemOutcome> PendingResolver::outcome(const HistoryItem& item) const {
    using Code = CleanupReason::Code;
    if (!locator.isMounted(item.identity.volumeUUID))
        return std::nullopt;
    if (item.action == "toolCommand")
        return ItemOutcome::unknown(std::string(name(Code::interruptedToolCommand)));
    const auto there = reader.measure(item.originalPath);
    if (there && *there && TrashLocator::isRecordedFile(item.identity, (*there)->identity, item.originalPath))
        return ItemOutcome::skipped(std::string(name(Code::interruptedNotMoved)));
    if (auto found = locator.findInTrash(item))
        return ItemOutcome::unknown(CleanupReason{Code::interruptedFoundInTrash, *found}.description(),
                                    *found);
    // Left pending, its session open, until what lies there can be told.
    if (mayLieInTrash(item, locator, reader))
        return std::nullopt;
    return ItemOutcome::unknown(std::string(name(Code::interruptedCheckTrash)));
}

bool PendingResolver::finishRemoval(const HistoryItem& item) const {
    const std::string trashPath = normalizedPath(*item.trashPath);
    if (!locator.isInTrash(trashPath))
        return false;
    const std::filesystem::path copy(trashPath);
    const UniqueFd folder = openFolderWithoutLinks(copy.parent_path().string());
    if (!folder)
        return false;
    // Removed only while the name still holds the very folder the deletion had begun on.
    auto removed =
        removeFolderRemainsIn(folder.get(), copy.filename().string(), item, copy, locator.environment);
    // Another file at the name is refused as such: it stays, with nothing to tell.
    if (!removed && removed.error().code != EEXIST)
        logError("trash", "the rest of a deletion could not be removed from " + trashPath + ": " +
                              removed.error().message);
    return removed.has_value();
}

ItemOutcome PendingResolver::withoutSecondName(const HistoryItem& item, ItemOutcome notMoved) const {
    // A move without exclusive renames stopped between its link and its unlink: the item is still
    // where it was and has a second name at its place in the Trash. It was not moved, so that name
    // goes with its info, while both are still the one file the history recorded.
    auto dropped = SystemTrash::dropSecondName(*item.trashPath, item.originalPath, item.identity.inode,
                                               locator.environment);
    // Stopped a step later, the Trash name had moved on to its hidden retiring name.
    if (dropped && !*dropped)
        dropped = SystemTrash::dropRetiredTrashName(*item.trashPath, item.originalPath, item.identity.inode,
                                                    item.id.text(), locator.environment);
    if (dropped)
        return notMoved;
    logError("trash", "a second name of " + item.originalPath +
                          " stayed in the Trash: " + systemErrorText(dropped.error()));
    // Still in the Trash as well: recorded there, so its put back finishes it.
    return ItemOutcome::unknown(
        CleanupReason{CleanupReason::Code::interruptedFoundInTrash, *item.trashPath}.description(),
        *item.trashPath);
}

void PendingResolver::dropRetiredName(const HistoryItem& item) const {
    // Moved, but stopped before the hidden name its old name passed through was removed: the file
    // keeps its name in the Trash alone.
    const auto dropped = SystemTrash::dropRetiredName(item.originalPath, *item.trashPath, item.identity.inode,
                                                      item.id.text(), locator.environment);
    if (!dropped)
        logError("trash", "a hidden second name of " + *item.trashPath + " stayed beside " +
                              item.originalPath + ": " + systemErrorText(dropped.error()));
}

HistoryResult<std::vector<HistoryItem>> PendingResolver::finishPutBacks(double now) {
    std::vector<HistoryItem> finished;
    auto inTrash = store.itemsInTrash();
    if (!inTrash)
        return std::unexpected(inTrash.error());
    GroupPace pace;
    for (std::size_t next = 0; next < inTrash->size();) {
        std::vector<RestoredUpdate> restored;
        next = pace.decideGroup(next, inTrash->size(), [&](std::size_t i) {
            const HistoryItem& item = (*inTrash)[i];
            if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID))
                return;
            const auto place = finishStoppedPutBack(item, *item.trashPath, store, locator.environment);
            if (!place)
                logError("trash", "a put back of " + item.originalPath +
                                      " could not be finished: " + systemErrorText(place.error()));
            else if (*place)
                restored.push_back({item.id, **place});
        });
        auto marked = store.markRestored(restored, now);
        if (!marked)
            return std::unexpected(marked.error());
        finished.insert(finished.end(), std::make_move_iterator(marked->begin()),
                        std::make_move_iterator(marked->end()));
    }
    return finished;
}

HistoryResult<PendingResolver::Resolution> PendingResolver::resolve(double now) {
    Resolution resolution;
    std::set<Uuid> waiting;
    GroupPace pace;
    if (auto adopted = VolumeAdoption{store, locator}.adopt(); !adopted)
        return std::unexpected(adopted.error());

    // Outcomes are written per group as they are decided, so a pass that fails half-way keeps
    // every group it finished.
    auto pending = store.pendingItems();
    if (!pending)
        return std::unexpected(pending.error());
    for (std::size_t next = 0; next < pending->size();) {
        std::vector<OutcomeUpdate> outcomes;
        next = pace.decideGroup(next, pending->size(), [&](std::size_t i) {
            const HistoryItem& item = (*pending)[i];
            if (auto outcome = this->outcome(item)) {
                if (item.trashPath) {
                    // A folder's move stopped after it made its placeholder in the Trash.
                    if (std::holds_alternative<ItemOutcome::Skipped>(outcome->value))
                        static_cast<void>(dropTrashPlaceholder(*item.trashPath, locator.environment));
                    if (std::holds_alternative<ItemOutcome::Skipped>(outcome->value))
                        outcome = withoutSecondName(item, std::move(*outcome));
                    else
                        dropRetiredName(item);
                    // A stop between writing the info and the rename leaves an info without its item.
                    TrashCopyTie::removeOrphanInfo(item, locator.environment);
                }
                outcomes.push_back({item.id, std::move(*outcome)});
            } else {
                waiting.insert(item.sessionID);
                resolution.unresolved.push_back(item);
            }
        });
        auto recorded = store.recordOutcomes(outcomes, now);
        if (!recorded)
            return std::unexpected(recorded.error());
        resolution.resolved.insert(resolution.resolved.end(), std::make_move_iterator(recorded->begin()),
                                   std::make_move_iterator(recorded->end()));
    }

    auto deleting = store.deletingItems();
    if (!deleting)
        return std::unexpected(deleting.error());
    for (std::size_t next = 0; next < deleting->size();) {
        RenamedCopies renamed(locator, reader);
        std::vector<ReasonUpdate> notDeleted;
        std::vector<Uuid> deleted;
        std::vector<bool> wasDeleted;
        next = pace.decideGroup(next, deleting->size(), [&](std::size_t i) {
            const HistoryItem& item = (*deleting)[i];
            if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID)) {
                resolution.unresolved.push_back(item);
                return;
            }
            const auto copy = reader.measure(*item.trashPath);
            if (!copy) {
                resolution.unresolved.push_back(item);
                return;
            }
            // A deletion takes a copy renamed inside the Trash from where it lies: while it lies
            // there unchanged, the deletion did not happen. A file alike that nothing ties to the
            // item may be its copy: the row stays as it is.
            using Verdict = TrashCopyTie::Verdict;
            const Verdict atPlace =
                *copy ? TrashCopyTie::atRecordedPath(item, (*copy)->identity, locator.environment)
                      : Verdict::other;
            bool stillThere = atPlace == Verdict::item;
            bool untold = atPlace == Verdict::untold;
            if (!stillThere && !untold) {
                const auto found = renamed.find(item).kind;
                stillThere = found == RenamedCopies::Found::Kind::renamed;
                untold = found == RenamedCopies::Found::Kind::untold;
            }
            if (untold) {
                resolution.unresolved.push_back(item);
                return;
            }
            // A folder's removal stopped half-way leaves the same folder, partly emptied. Where
            // each name has its own number, only the info the program wrote ties a folder there
            // to the row: one nothing ties stays, and so does the row, as for one the rest of the
            // removal cannot take.
            const bool byTie =
                !stillThere && *copy && (*copy)->isDirectory &&
                TrashLocator::numbersEachName(std::filesystem::path(*item.trashPath).parent_path().string());
            if (byTie && !(mayBeFolderRemains(item, **copy, locator.environment) && finishRemoval(item))) {
                resolution.unresolved.push_back(item);
                return;
            }
            if (stillThere) {
                notDeleted.push_back(
                    {item.id, std::string(name(CleanupReason::Code::interruptedNotDeleted))});
            } else {
                deleted.push_back(item.id);
                // A removal stopped before the info's.
                if (!*copy)
                    TrashCopyTie::removeOrphanInfo(item, locator.environment);
                // A folder's removal stopped half-way: the same folder, partly emptied. The
                // history holds it as deleted, so the rest goes as the deletion would have taken
                // it, with its info; the Trash would otherwise list a husk nobody asked to keep.
                else if (!byTie && (*copy)->isDirectory && (*copy)->identity.isSameFile(item.identity))
                    finishRemoval(item);
            }
            wasDeleted.push_back(!stillThere);
        });
        auto trashed = store.markTrashed(notDeleted, now);
        if (!trashed)
            return std::unexpected(trashed.error());
        auto removed = store.markDeleted(deleted, now);
        if (!removed)
            return std::unexpected(removed.error());
        for (std::size_t i = 0, t = 0, d = 0; i < wasDeleted.size(); ++i)
            resolution.resolved.push_back(wasDeleted[i] ? std::move((*removed)[d++])
                                                        : std::move((*trashed)[t++]));
    }

    auto finished = finishPutBacks(now);
    if (!finished)
        return std::unexpected(finished.error());
    resolution.resolved.insert(resolution.resolved.end(), std::make_move_iterator(finished->begin()),
                               std::make_move_iterator(finished->end()));

    auto open = store.unfinishedSessions();
    if (!open)
        return std::unexpected(open.error());
    for (const auto& session : *open) {
        if (waiting.contains(session.id))
            continue;
        // A session holding a row this version cannot read cannot be counted: it stays open, and
        // the rest of the history still loads.
        auto closed = store.finishSession(session.id, now, true);
        if (!closed) {
            logError("history", "a session was left open: " + describe(closed.error()));
            continue;
        }
        resolution.closedSessions.push_back(std::move(*closed));
    }
    return resolution;
}

} // namespace kelvarin
