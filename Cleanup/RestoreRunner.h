#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Cleanup/TrashMover.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/HistoryStore.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

class RenamedCopies;

// Whether a history item's Trash copy is still the file that was moved. `untold`: a file alike lies
// there, and nothing the program wrote ties it to the item (TrashCopyTie); it is left alone, and
// the row keeps its status.
struct TrashCopyCheck {
    enum class Kind { present, unavailable, unreadable, untold };
    Kind kind = Kind::present;
    std::optional<CleanupReason> reason; // unavailable: trashCopyMissing or trashCopyChanged
    std::string message;                 // unreadable
    friend bool operator==(const TrashCopyCheck&, const TrashCopyCheck&) = default;
};

// `trashPath` is the item's recorded place in the Trash, as the history or its own spelling of it.
TrashCopyCheck checkTrashCopy(const HistoryItem& item, const std::string& trashPath,
                              const FileIdentityReader& reader, const TrashEnvironment& environment);

// A put back stopped between the link and the unlink of a move without exclusive renames leaves
// the Trash copy under a second name at the place it was going back to (the chosen place, where
// it was, or for a companion its own name in the folder its item went back to). Finishes such a
// put back: the Trash name and its info go, each name looked at again right before. A stop a step
// later leaves the Trash name as its hidden retiring name instead, which goes the same way; or the
// place's own name hidden while the put back was being undone, which goes while the copy keeps its
// Trash name (the put back did not happen). A put back stopped after its move and before its
// history write leaves the item at its place and only its info in the Trash: the info goes. Hidden
// names go only under the mark of the item's row (RetiringMark). A folder's put back stopped after
// the empty folder it moves over was made at the place leaves that folder, which goes only where
// the row records that place and what the disk showed of the folder right after it was made, and
// the disk still shows exactly that (in a row recorded before those facts were kept, the folder's
// own times show it made right after the time recorded before it and untouched since); the place
// recorded is then forgotten. One made but not yet recorded stays, and so does the place. Answers
// the place the item went back to, or none (nothing is removed but such a hidden second name or
// empty folder); an errno when a proven second name could not be removed.
std::expected<std::optional<std::string>, int> finishStoppedPutBack(const HistoryItem& item,
                                                                    const std::string& trashPath,
                                                                    HistoryStore& store,
                                                                    const TrashEnvironment& environment);

struct RestoreConflict {
    enum class Kind { destinationExists, folderMissing, otherVolume };
    Kind kind = Kind::destinationExists;
    std::string path; // the destination that was refused
    std::string why;  // why what is there stays, where the put back knows more than that it is there
    friend bool operator==(const RestoreConflict&, const RestoreConflict&) = default;
};

struct RestoreResult {
    enum class Kind { restored, conflict, unavailable, volumeNotConnected, notRestorable, failed };
    Kind kind = Kind::failed;
    std::string text;                        // restored: the path; failed: the message
    std::optional<RestoreConflict> conflict; // conflict
    std::optional<CleanupReason> reason;     // unavailable
    std::optional<ItemStatus> status;        // notRestorable
    // restored: nothing moved, as another program had put the item back there already.
    bool alreadyBack = false;

    static RestoreResult restored(std::string path) { return {Kind::restored, std::move(path), {}, {}, {}}; }
    static RestoreResult foundBack(std::string path) {
        return {Kind::restored, std::move(path), {}, {}, {}, true};
    }
    static RestoreResult conflicted(RestoreConflict c) { return {Kind::conflict, {}, std::move(c), {}, {}}; }
    static RestoreResult unavailable(CleanupReason r) {
        return {Kind::unavailable, {}, {}, std::move(r), {}};
    }
    static RestoreResult volumeNotConnected() { return {Kind::volumeNotConnected, {}, {}, {}, {}}; }
    static RestoreResult notRestorable(ItemStatus s) { return {Kind::notRestorable, {}, {}, {}, s}; }
    static RestoreResult failed(std::string message) {
        return {Kind::failed, std::move(message), {}, {}, {}};
    }

    friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
};

struct RestoreRequest {
    Uuid id;
    std::optional<std::string> destination; // absent: where the item was
};

// Puts moved items back, each with its companions into the same folder, never replacing anything.
// Items go back in groups whose history changes share one commit; a group holds no item whose
// checks an earlier move of the group could change. An item whose copy left the Trash without us
// is recorded back where the very file recorded lies at one of its own places (the place a put back
// recorded, then where it was), as the availability check records it: another program put it back.
// Only where nothing lies at its Trash name: a copy changed there (an editor's save frees its file
// number for the next file made) is still in the Trash. A file alike elsewhere in the Trash that
// nothing ties to the item does not keep its places from being looked at.
struct RestoreRunner {
    HistoryStore& store;
    TrashMover& mover;
    FileIdentityReader reader;
    TrashLocator locator;

    // A put back shows no progress until it ends, so its groups are bounded by count alone: every
    // group's history changes share one commit, and each commit waits for the disk.
    static constexpr std::size_t putBackGroupItems = 1024;

    static constexpr const char* disappeared = "The item or its destination folder disappeared.";
    static constexpr const char* notInTrash = "The item is no longer in the Trash.";
    // Why an empty folder at the place stays, where the history shows a put back of the item
    // began there but not that it made that folder: the conflict's `why`.
    static constexpr const char* placeholderKept =
        "An empty folder is in its place, perhaps left by a put back that was stopped. It stays, as it "
        "cannot be told from a folder of yours: remove it to put the item back.";

    // `destination` absent: where the item was.
    RestoreResult putBack(const Uuid& id, const std::optional<std::string>& destination, double now);
    // The results in request order.
    std::vector<RestoreResult> putBack(std::span<const RestoreRequest> requests, double now);

    struct Attempt;

private:
    // `known`: the request's item and companions as the group read them, or none to read them now.
    Attempt prepare(const RestoreRequest& request, const HistoryStore::ItemAndCompanions* known,
                    RenamedCopies& renamed) const;
};

} // namespace kelvarin
