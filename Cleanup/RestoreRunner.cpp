#include "Cleanup/RestoreRunner.h"

#include "Cleanup/GroupPace.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <fcntl.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <tuple>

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

// The copy itself under a second name at the destination, where a put back stopped between the
// link and the unlink of a move without exclusive renames: the move back finishes it. Both looks
// are fresh ones, and where each name has a number of its own, the link count tells.
bool isSecondNameOf(const std::string& copy, const std::string& destination) {
    struct stat trashed {
    }, there{};
    return lookAfresh(AT_FDCWD, copy.c_str(), trashed) && lookAfresh(AT_FDCWD, destination.c_str(), there) &&
           twoNamesOfOneFile(trashed, there,
                             trashed.st_ino != there.st_ino && mayNumberEachName(AT_FDCWD, copy.c_str()));
}

struct PlannedCompanion {
    HistoryItem item;
    std::string trashPath;
    std::string destination;
    std::optional<CheckedStamp> stamp;
};

// A row whose copy left the Trash without us, found back at one of its own places.
struct FoundBack {
    HistoryItem item;
    std::string place; // nothing lies at its Trash name, so no other file's info lies there
};

// Where another program put the item back: the very file recorded, at the place a put back recorded
// first, then where it was. All four fields of its identity, as the availability check asks: where
// the disk numbers each name on its own, a copy of the user's has the volume, size and date too.
std::optional<std::string> placeFoundBack(const HistoryItem& item, const FileIdentityReader& reader,
                                          std::vector<std::string>& reads) {
    for (const std::string* place : {item.restoredPath ? &*item.restoredPath : nullptr, &item.originalPath}) {
        if (place == nullptr)
            continue;
        const std::string path = withoutTrailingSlash(*place);
        reads.push_back(path);
        const auto there = reader.measure(path);
        if (there && *there && (*there)->identity == item.identity)
            return path;
    }
    return std::nullopt;
}

// A put back records its place before it moves anything there, and where it must make an empty
// folder there first to move a folder over it, that place again before it makes it, then what the
// disk showed of it right after. One that did not finish may have left that empty folder: it goes
// while the disk still shows exactly that (dropLeftPlaceholder), never by its rights, which a disk
// may drop; one made but not yet recorded cannot be told from a folder the user made there since,
// and stays. A row recorded before those facts were kept holds only the time right before the
// folder was made: there the folder's own times must show it made right after and untouched since.
// Then the place is forgotten, so nothing made there later is taken for the put back's; only an
// empty folder that cannot be told is kept in mind, for the next put back to name. A copy that is a
// file made no folder: its place is only forgotten.
void settleRecordedPlace(const HistoryItem& item, HistoryStore& store, bool copyIsFile) {
    if (!item.restoredPath)
        return;
    const std::string place = withoutTrailingSlash(*item.restoredPath);
    bool kept = false;
    if (!copyIsFile) {
        std::expected<bool, int> dropped = false;
        if (!item.placeholder)
            dropped = dropLeftPlaceholder(place, ItemDate::toTimePoint(item.updatedAt));
        else if (const auto made = PlaceholderFacts::parse(*item.placeholder))
            dropped = dropLeftPlaceholder(place, *made);
        if (!dropped)
            logError("trash", "the empty folder a put back left at " + place +
                                  " could not be removed: " + systemErrorText(dropped.error()));
        kept = !dropped || (!*dropped && holdsEmptyFolder(place));
    }
    if (kept)
        return;
    const Uuid id = item.id;
    if (auto forgotten = store.forgetPutBackDestinations(std::span(&id, 1)); !forgotten)
        logError("trash", "the place a put back of " + item.originalPath +
                              " went to is still recorded: " + describe(forgotten.error()));
}

} // namespace

TrashCopyCheck checkTrashCopy(const HistoryItem& item, const std::string& trashPath,
                              const FileIdentityReader& reader, const TrashEnvironment& environment) {
    using Code = CleanupReason::Code;
    const auto measured = reader.measure(trashPath);
    if (!measured)
        return {TrashCopyCheck::Kind::unreadable, std::nullopt, measured.error().unreadable};
    if (!*measured)
        return {TrashCopyCheck::Kind::unavailable, CleanupReason{Code::trashCopyMissing, std::nullopt}, {}};
    switch (TrashCopyTie::atRecordedPath(item, (*measured)->identity, environment)) {
    case TrashCopyTie::Verdict::item:
        return {TrashCopyCheck::Kind::present, std::nullopt, {}};
    case TrashCopyTie::Verdict::untold:
        return {TrashCopyCheck::Kind::untold, std::nullopt, TrashCopyTie::untold};
    case TrashCopyTie::Verdict::other:
        break;
    }
    return {TrashCopyCheck::Kind::unavailable, CleanupReason{Code::trashCopyChanged, std::nullopt}, {}};
}

std::expected<std::optional<std::string>, int> finishStoppedPutBack(const HistoryItem& item,
                                                                    const std::string& trashPath,
                                                                    HistoryStore& store,
                                                                    const TrashEnvironment& environment) {
    std::vector<std::string> places;
    if (item.restoredPath)
        places.push_back(withoutTrailingSlash(*item.restoredPath));
    places.push_back(withoutTrailingSlash(item.originalPath));
    if (item.companionOf) {
        if (const auto owner = store.item(*item.companionOf))
            places.push_back((fs::path(folderOf(owner->restoredPath.value_or(owner->originalPath))) /
                              nameOf(item.originalPath))
                                 .string());
    }
    // Only a file with more names than one can have one at a put back's place; the count is the
    // file system's own, not one cached from before the other name came.
    const std::string mark = item.id.text();
    struct stat copy {};
    if (!lookAfresh(AT_FDCWD, trashPath.c_str(), copy)) {
        if (errno != ENOENT)
            return std::nullopt;
        // The Trash name went as far as its hidden retiring name: the put back is finished where
        // the file has its other name.
        for (const auto& place : places) {
            const auto dropped =
                SystemTrash::dropRetiredTrashName(trashPath, place, item.identity.inode, mark, environment);
            if (!dropped)
                return std::unexpected(dropped.error());
            if (*dropped)
                return place;
        }
        // Stopped after the rename and before the history heard of it: the item is where it went,
        // and only its info stayed in the Trash. Where the disk numbers each name on its own, a file
        // alike at the place is the item only while that info is still the one written for it.
        const bool byFacts = TrashLocator::numbersEachName(folderOf(trashPath));
        for (const auto& place : places) {
            const auto there = FileIdentityReader{}.measure(place);
            if (there && *there && TrashLocator::isRecordedItem(item.identity, (*there)->identity, place) &&
                ((*there)->identity == item.identity || !byFacts || TrashCopyTie::holds(item, environment))) {
                SystemTrash::removeOrphanInfo(trashPath, environment);
                return place;
            }
        }
        settleRecordedPlace(item, store, false);
        return std::nullopt;
    }
    // A folder's put back stopped after it made its placeholder at the place: the folder stays.
    if (S_ISDIR(copy.st_mode)) {
        settleRecordedPlace(item, store, false);
        return std::nullopt;
    }
    if (copy.st_nlink < 2) {
        settleRecordedPlace(item, store, true);
        return std::nullopt;
    }
    for (const auto& place : places) {
        const auto dropped = SystemTrash::dropSecondName(trashPath, place, item.identity.inode, environment);
        if (!dropped)
            return std::unexpected(dropped.error());
        if (*dropped)
            return place;
        // The name made at the place was being taken away again: the put back did not happen, and
        // the hidden name it passed through goes while the Trash name holds the file.
        const auto retired =
            SystemTrash::dropRetiredName(place, trashPath, item.identity.inode, mark, environment);
        if (!retired)
            return std::unexpected(retired.error());
    }
    settleRecordedPlace(item, store, true);
    return std::nullopt;
}

namespace {

// The copy at its recorded path, else the same copy renamed inside the Trash, which goes back from
// where it lies: the availability check and the Trash page keep it as ours too. One renamed there
// and changed since is still in the Trash: changed, not emptied. A file alike that nothing ties to
// the item leaves it untold. Where the disk numbers each name on its own, the copy's stamp is read
// as its look begins, for the move to tell it by; elsewhere the copy's own number tells it.
std::tuple<TrashCopyCheck, std::string, std::optional<CheckedStamp>>
findCopy(const HistoryItem& item, const TrashLocator& locator, const FileIdentityReader& reader,
         RenamedCopies& renamed) {
    const std::string& recorded = *item.trashPath;
    const bool byStamp = TrashLocator::numbersEachName(recorded, locator.environment);
    const auto stampOf = [byStamp](const std::string& path) {
        return byStamp ? CheckedStamp::readAfresh(path) : std::nullopt;
    };
    const auto stamp = stampOf(recorded);
    TrashCopyCheck copy = checkTrashCopy(item, recorded, reader, locator.environment);
    if (copy.kind != TrashCopyCheck::Kind::unavailable)
        return {std::move(copy), recorded, stamp};
    const auto found = renamed.find(item);
    using Kind = RenamedCopies::Found::Kind;
    if (found.kind == Kind::renamed && locator.isInTrash(found.path))
        return {TrashCopyCheck{}, found.path, stampOf(found.path)};
    if (found.kind == Kind::untold)
        return {
            TrashCopyCheck{TrashCopyCheck::Kind::untold, std::nullopt, TrashCopyTie::untold}, recorded, {}};
    if (copy.reason->code == CleanupReason::Code::trashCopyMissing && found.kind == Kind::changed)
        copy.reason = CleanupReason{CleanupReason::Code::trashCopyChanged, std::nullopt};
    return {std::move(copy), recorded, {}};
}

} // namespace

// One request's checks, made before anything of its group moves: either its result, or a plan to
// move. Both may wait on companions that planning found missing or changed, to be marked
// unavailable first.
struct RestoreRunner::Attempt {
    std::optional<RestoreResult> result;
    std::vector<ReasonUpdate> unavailable;
    std::optional<HistoryItem> item;
    std::string trashPath;
    std::string destination;
    std::optional<CheckedStamp> stamp;
    std::vector<PlannedCompanion> plan;
    // Rows found put back by another program, recorded back in the group's commit.
    std::vector<FoundBack> back;
    // What the checks read, for telling whether an earlier move of the group could change them.
    std::vector<std::string> reads;
    std::optional<std::string> folder;

    bool moves() const { return !result && item; }
    bool reaches(const PathFootprint& moved) const {
        if (folder && moved.covers(*folder))
            return true;
        for (const auto& path : reads) {
            if (moved.touches(path))
                return true;
        }
        return false;
    }
};

RestoreRunner::Attempt RestoreRunner::prepare(const RestoreRequest& request,
                                              const HistoryStore::ItemAndCompanions* known,
                                              RenamedCopies& renamed) const {
    Attempt attempt;
    const auto decided = [&](RestoreResult result) {
        attempt.result = std::move(result);
        return std::move(attempt);
    };
    const auto loaded = known ? known->item : store.item(request.id);
    if (!loaded)
        return decided(RestoreResult::failed(describe(loaded.error())));
    const HistoryItem& item = *loaded;
    if (!isRestorable(item.status) || !item.trashPath)
        return decided(RestoreResult::notRestorable(item.status));
    if (!locator.isMounted(item.identity.volumeUUID))
        return decided(RestoreResult::volumeNotConnected());

    attempt.reads.push_back(*item.trashPath);
    // The history is a file any program of the user can write: a Trash path that names a file
    // outside the Trash must never move it.
    if (!locator.isInTrash(*item.trashPath))
        return decided(RestoreResult::failed(notInTrash));
    const auto [copy, trashPath, stamp] = findCopy(item, locator, reader, renamed);
    attempt.reads.push_back(trashPath);
    // A file alike elsewhere in the Trash that nothing ties to the item says nothing of its own
    // place, where another program may have put it back: that place is looked at first.
    if (copy.kind == TrashCopyCheck::Kind::untold && !TrashLocator::itemExists(*item.trashPath)) {
        if (const auto place = placeFoundBack(item, reader, attempt.reads))
            attempt.back.push_back({item, *place});
    }
    // Neither a put back nor a verdict for good from a look that may be at another file.
    if (copy.kind == TrashCopyCheck::Kind::unreadable ||
        (copy.kind == TrashCopyCheck::Kind::untold && attempt.back.empty()))
        return decided(RestoreResult::failed(copy.message));
    // A copy missing is back where another program put it, else gone from the Trash. One changed
    // still lies in the Trash: a file at its place is another, even with its freed file number.
    const auto settleUnavailable = [&](const HistoryItem& row, const TrashCopyCheck& check) {
        const bool missing = check.reason->code == CleanupReason::Code::trashCopyMissing;
        if (const auto place = missing ? placeFoundBack(row, reader, attempt.reads) : std::nullopt)
            attempt.back.push_back({row, *place});
        else
            attempt.unavailable.push_back({row.id, std::string(name(check.reason->code))});
    };
    const auto readCompanions = [&] {
        return known ? HistoryResult<std::vector<HistoryItem>>(known->companions)
                     : store.companions(request.id);
    };
    if (copy.kind != TrashCopyCheck::Kind::present) {
        if (copy.kind == TrashCopyCheck::Kind::unavailable)
            settleUnavailable(item, copy);
        if (attempt.back.empty())
            return decided(RestoreResult::unavailable(*copy.reason));
        // Nothing moves. Companions it left in the Trash stay there, each shown to go back on its
        // own; those that left it are settled by the same rule.
        const auto companions = readCompanions();
        if (companions) {
            for (const auto& companion : *companions) {
                if (!isRestorable(companion.status) || !companion.trashPath ||
                    !locator.isInTrash(*companion.trashPath))
                    continue;
                attempt.reads.push_back(*companion.trashPath);
                const auto [check, companionPath, companionStamp] =
                    findCopy(companion, locator, reader, renamed);
                attempt.reads.push_back(companionPath);
                if (check.kind == TrashCopyCheck::Kind::unavailable)
                    settleUnavailable(companion, check);
            }
        }
        return decided(RestoreResult::foundBack(attempt.back.front().place));
    }

    const std::string destination = withoutTrailingSlash(request.destination.value_or(item.originalPath));
    attempt.reads.push_back(destination);
    if (TrashLocator::itemExists(destination) && !isSecondNameOf(trashPath, destination))
        return decided(RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, destination}));
    const std::string folder = folderOf(destination);
    attempt.folder = folder;
    if (!isFolder(folder))
        return decided(RestoreResult::conflicted({RestoreConflict::Kind::folderMissing, destination}));

    // Companions are planned, and their places checked, before anything moves.
    const auto companions = readCompanions();
    if (!companions)
        return decided(RestoreResult::failed(describe(companions.error())));
    for (const auto& companion : *companions) {
        if (!isRestorable(companion.status) || !companion.trashPath ||
            !locator.isInTrash(*companion.trashPath))
            continue;
        attempt.reads.push_back(*companion.trashPath);
        const auto [check, companionPath, companionStamp] = findCopy(companion, locator, reader, renamed);
        attempt.reads.push_back(companionPath);
        if (check.kind == TrashCopyCheck::Kind::unreadable || check.kind == TrashCopyCheck::Kind::untold)
            continue;
        if (check.kind == TrashCopyCheck::Kind::unavailable) {
            settleUnavailable(companion, check);
            continue;
        }
        attempt.plan.push_back({companion, companionPath,
                                (fs::path(folder) / nameOf(companion.originalPath)).string(),
                                companionStamp});
        attempt.reads.push_back(attempt.plan.back().destination);
    }
    for (const auto& planned : attempt.plan) {
        if (TrashLocator::itemExists(planned.destination) &&
            !isSecondNameOf(planned.trashPath, planned.destination))
            return decided(
                RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, planned.destination}));
    }
    attempt.item = item;
    attempt.trashPath = trashPath;
    attempt.destination = destination;
    attempt.stamp = stamp;
    return attempt;
}

RestoreResult RestoreRunner::putBack(const Uuid& id, const std::optional<std::string>& destination,
                                     double now) {
    const RestoreRequest request{id, destination};
    return putBack(std::span(&request, 1), now).front();
}

std::vector<RestoreResult> RestoreRunner::putBack(std::span<const RestoreRequest> requests, double now) {
    std::vector<RestoreResult> results;
    results.reserve(requests.size());
    std::size_t next = 0;
    while (next < requests.size()) {
        VolumeIdentity::Scope volumes;
        const SystemTrash::HeldFolders trashFolders;
        RenamedCopies renamed(locator, reader);
        std::vector<Attempt> group;
        PathFootprint footprint;
        // The rows the group may need, read in one go; when that fails each request reads its own.
        const std::size_t first = next;
        std::vector<Uuid> ids;
        for (std::size_t i = first; i < requests.size() && ids.size() < putBackGroupItems; ++i)
            ids.push_back(requests[i].id);
        const auto known = store.itemsAndCompanions(ids);
        while (next < requests.size() && group.size() < putBackGroupItems) {
            Attempt attempt = prepare(requests[next], known ? &(*known)[next - first] : nullptr, renamed);
            // The place is taken by an empty folder a stopped put back of the item may have left,
            // which settling could not tell as its own: the conflict says why it stays.
            if (attempt.result && attempt.result->conflict &&
                attempt.result->conflict->kind == RestoreConflict::Kind::destinationExists) {
                const auto row = known ? (*known)[next - first].item : store.item(requests[next].id);
                if (row && row->restoredPath &&
                    withoutTrailingSlash(*row->restoredPath) == attempt.result->conflict->path &&
                    holdsEmptyFolder(attempt.result->conflict->path))
                    attempt.result->conflict->why = placeholderKept;
            }
            // Checks an earlier move of the group could change wait for the next group.
            if (!group.empty() && attempt.reaches(footprint))
                break;
            if (attempt.moves()) {
                footprint.add(attempt.trashPath);
                footprint.add(attempt.destination);
                for (const auto& planned : attempt.plan) {
                    footprint.add(planned.trashPath);
                    footprint.add(planned.destination);
                }
            }
            group.push_back(std::move(attempt));
            ++next;
        }

        // Companions planning found missing or changed are marked before anything moves.
        std::vector<ReasonUpdate> unavailable;
        for (const auto& attempt : group)
            unavailable.insert(unavailable.end(), attempt.unavailable.begin(), attempt.unavailable.end());
        if (auto marked = store.markUnavailable(unavailable, now); !marked) {
            for (auto& attempt : group) {
                if (!attempt.unavailable.empty())
                    attempt.result = RestoreResult::failed(describe(marked.error()));
            }
        }

        // A chosen place is recorded before the item goes there, so the item is never lost to the
        // history: if this write fails nothing moves.
        std::vector<RestoredUpdate> chosen;
        for (const auto& attempt : group) {
            if (attempt.moves() && attempt.destination != attempt.item->originalPath)
                chosen.push_back({attempt.item->id, attempt.destination});
        }
        if (auto recorded = store.recordPutBackDestinations(chosen, now); !recorded) {
            for (auto& attempt : group) {
                if (attempt.moves() && attempt.destination != attempt.item->originalPath)
                    attempt.result = RestoreResult::failed(describe(recorded.error()));
            }
        }

        std::vector<RestoredUpdate> restored;
        std::vector<Attempt*> moved;
        // Rows another program put back go into the same commit, unless a write above failed.
        for (auto& attempt : group) {
            const bool foundBack = !attempt.moves() && !attempt.back.empty() && attempt.result &&
                                   attempt.result->kind == RestoreResult::Kind::restored;
            if (!foundBack && !attempt.moves())
                continue;
            for (const FoundBack& found : attempt.back)
                restored.push_back({found.item.id, found.place});
            if (foundBack)
                moved.push_back(&attempt);
        }
        // Rows whose place was recorded for a put back that did not happen: the place goes again
        // once the group is done, so nothing made there later is taken for what it left.
        std::vector<Uuid> unmoved;
        // A name a stop leaves hidden is marked with the item's row, so settling knows it as ours.
        // Where a folder moves over an empty folder made at its place, the place and the time right
        // before are recorded first, and what the disk shows of that folder right after it is made,
        // before anything moves over it, so an empty folder a stop leaves there is told as the put
        // back's by what the program saw of it (settleRecordedPlace); where the first record fails
        // nothing is made, and where the second fails the folder goes again.
        const auto putBackMarked =
            [&](const HistoryItem& item, const std::string& from, const std::string& to,
                const std::optional<CheckedStamp>& stamp) -> std::expected<void, PutBackError> {
            const RetiringMark mark(item.id.text());
            bool recorded = false;
            std::optional<HistoryStoreError> unrecorded;
            const auto told = [&](HistoryResult<void> written) {
                if (!written)
                    unrecorded = written.error();
                return written.has_value();
            };
            const PlaceholderRecord record(
                [&](std::chrono::system_clock::time_point madeAfter) {
                    const bool written =
                        told(store.recordPutBackBegun(item.id, to, ItemDate::fromTimePoint(madeAfter)));
                    recorded = recorded || written;
                    return written;
                },
                [&](const PlaceholderFacts& made) {
                    return told(store.recordPlaceholder(item.id, to, made.text()));
                });
            auto back = mover.putBack(from, to, item.identity, stamp);
            if (!back && recorded)
                unmoved.push_back(item.id);
            if (!back && unrecorded)
                return std::unexpected(PutBackError{PutBackError::Kind::failed, describe(*unrecorded)});
            return back;
        };
        // A copy renamed inside the Trash left its info under the recorded name.
        const auto dropRecordedInfo = [&](const std::string& from, const HistoryItem& item) {
            if (from != *item.trashPath)
                SystemTrash::removeOrphanInfo(*item.trashPath, locator.environment);
        };
        for (auto& attempt : group) {
            if (!attempt.moves())
                continue;
            if (auto back =
                    putBackMarked(*attempt.item, attempt.trashPath, attempt.destination, attempt.stamp);
                !back) {
                if (attempt.destination != attempt.item->originalPath)
                    unmoved.push_back(attempt.item->id);
                switch (back.error().kind) {
                case PutBackError::Kind::destinationExists:
                    attempt.result = RestoreResult::conflicted(
                        {RestoreConflict::Kind::destinationExists, attempt.destination});
                    break;
                case PutBackError::Kind::otherVolume:
                    attempt.result =
                        RestoreResult::conflicted({RestoreConflict::Kind::otherVolume, attempt.destination});
                    break;
                case PutBackError::Kind::notFound:
                    attempt.result = RestoreResult::failed(disappeared);
                    break;
                case PutBackError::Kind::failed:
                    attempt.result = RestoreResult::failed(back.error().message);
                    break;
                }
                continue;
            }
            restored.push_back({attempt.item->id, attempt.destination});
            dropRecordedInfo(attempt.trashPath, *attempt.item);
            for (const auto& planned : attempt.plan) {
                if (putBackMarked(planned.item, planned.trashPath, planned.destination, planned.stamp)) {
                    restored.push_back({planned.item.id, planned.destination});
                    dropRecordedInfo(planned.trashPath, planned.item);
                }
                // A companion that cannot move stays in the Trash with its status.
            }
            attempt.result = RestoreResult::restored(attempt.destination);
            moved.push_back(&attempt);
        }
        if (auto marked = store.markRestored(restored, now); !marked) {
            // Back on disk while the history still says Trash: the availability check settles it.
            for (auto* attempt : moved)
                attempt->result = RestoreResult::failed(describe(marked.error()));
        } else {
            // An info the other program left under the recorded name goes, as nothing lies there.
            for (const auto& attempt : group) {
                for (const FoundBack& found : attempt.back)
                    TrashCopyTie::removeOrphanInfo(found.item, locator.environment);
            }
        }
        if (auto forgotten = store.forgetPutBackDestinations(unmoved); !forgotten)
            logError("trash", "the places of put backs that did not happen are still recorded: " +
                                  describe(forgotten.error()));
        for (auto& attempt : group)
            results.push_back(std::move(*attempt.result));
    }
    return results;
}

} // namespace kelvarin
