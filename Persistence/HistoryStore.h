#pragma once

#include "Persistence/DatabaseMigrator.h"
#include "Persistence/DatabaseQueue.h"
#include "Persistence/HistoryItem.h"
#include "Persistence/HistoryOpenError.h"
#include "Persistence/HistorySession.h"
#include "Persistence/HistoryStoreError.h"
#include "Persistence/ItemOutcome.h"
#include "Persistence/NewHistoryItem.h"
#include "Persistence/SavedReviewItem.h"
#include "Persistence/UnprocessedStatus.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One row of a batch insert: the intent recorded before acting (pending), or, with a status, an
// item recorded without acting, directly skipped or needsReview with its reason.
struct NewHistoryRow {
    NewHistoryItem item;
    std::optional<UnprocessedStatus> unprocessed;
    std::string reason; // with `unprocessed` only
    // Where an intent's item is to land in the Trash, as far as it is known before the move.
    std::optional<std::string> place;
    // The zone its trash info's date is to be written in, as far as it is known before the move.
    std::optional<std::int64_t> infoZone;
};

// One item's change in a batch of status changes.
struct OutcomeUpdate {
    Uuid itemID;
    ItemOutcome outcome;
};
struct RestoredUpdate {
    Uuid itemID;
    std::string restoredPath;
};
struct ReasonUpdate {
    Uuid itemID;
    std::string reason;
};
struct VolumeUpdate {
    Uuid itemID;
    std::string volumeUUID;
};

// The only reader and writer of "history.sqlite": cleanup sessions, their items with the status
// machine, and the saved Review list. Every call goes through the one database queue, so calls
// from several threads run one after another; each write is one transaction, whole or nothing.
// Dates are seconds since 2001-01-01 00:00:00 UTC and come from the caller.
class HistoryStore final {
public:
    struct Configuration {
        std::chrono::milliseconds busyTimeout{5000};
    };

    // $XDG_DATA_HOME/kelvarin/history.sqlite, $XDG_DATA_HOME defaulting to ~/.local/share.
    static std::expected<std::filesystem::path, HistoryOpenError> defaultPath();
    static std::expected<std::filesystem::path, HistoryOpenError> defaultPath(const char* xdgDataHome,
                                                                              const char* home);

    // Creates the folder when missing, takes the lock file beside the database (one process owns
    // the history at a time), opens or creates the file and runs every migration it has not seen.
    // What stands at the history's name and at its side files' (journal, write-ahead log, shared
    // memory) is looked at first, without following a link or waiting on a pipe: an entry that is
    // no file SQLite may open, or a side file that is not a regular file of the user's, gives a
    // store that refuses every access (see `damage`). The whole file is checked for damage unless
    // it is as it was when the store was last closed sound.
    [[nodiscard]] static std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError>
    open(const std::filesystem::path& path, Configuration configuration);
    [[nodiscard]] static std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError>
    open(const std::filesystem::path& path) {
        return open(path, Configuration{});
    }
    [[nodiscard]] static std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError> open();

    // The named migrations, in order.
    static DatabaseMigrator migrator();

    // Closes the file; when it is sound, notes how it looks now beside it, so the next opening
    // can tell whether anything changed it since.
    ~HistoryStore();

    DatabaseQueue& queue() { return *queue_; }

    // The damage the history file showed, at opening (malformed, no database, or empty) or since
    // (an access failed as malformed): from then on it is read-only, every write is refused with
    // this damage and the file stays as it is until `startAfresh`. None for a sound history.
    // An entry that is no file SQLite may open (a folder, a pipe, a device, a link, a file the
    // user may not read) is kept the same way, with SQLITE_CANTOPEN and what it is as the message
    // ("it is a folder, not a file"; "history.sqlite-journal beside it is a named pipe, not a
    // file"); then every read is refused too.
    std::optional<DatabaseError> damage() const { return queue_->damage(); }
    // For a damaged history only: keeps the entry aside as "history.sqlite.damaged-<UTC time>"
    // (a link as the link itself), its journal and other side files under the same name first,
    // and starts a new, empty history in its place; when one cannot move, those that moved go
    // back. The lock stays held throughout. A sound history is left alone.
    [[nodiscard]] std::expected<void, HistoryOpenError> startAfresh();

    // For tests: whether opening read the whole file to check it.
    bool checkedWholeAtOpening() const { return checkedWhole_; }

    // Reads.
    [[nodiscard]] HistoryResult<HistorySession> session(const Uuid& id);
    [[nodiscard]] HistoryResult<std::vector<HistorySession>> sessions();
    [[nodiscard]] HistoryResult<std::vector<HistorySession>> unfinishedSessions();
    [[nodiscard]] HistoryResult<HistoryItem> item(const Uuid& id);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> items(const Uuid& sessionID);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> companions(const Uuid& itemID);
    // For a group: each id's item (itemNotFound when there is none) and its companions, as item and
    // companions give them, all read in one transaction; a row that cannot be read fails the whole
    // read, so the caller falls back to the single reads.
    struct ItemAndCompanions {
        HistoryResult<HistoryItem> item;
        std::vector<HistoryItem> companions;
    };
    [[nodiscard]] HistoryResult<std::vector<ItemAndCompanions>>
    itemsAndCompanions(std::span<const Uuid> itemIDs);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>>
    itemsWithStatus(std::span<const ItemStatus> statuses);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> itemsInTrash();
    // The items taken for gone because their copy was missing from the Trash ("trashCopyMissing").
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> itemsMissingFromTrash();
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> pendingItems();
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> deletingItems();
    [[nodiscard]] HistoryResult<std::vector<SavedReviewItem>> loadReviewItems();

    // Item rows the lists above left out because they could not be read (a status or UUID text
    // this version does not know), since the store was opened. Each is logged once; a single
    // item's read and a write that reads its rows back still fail on such a row.
    std::size_t unreadableItemCount() const;
    // Session rows `sessions` left out because they could not be read, likewise; lists that start
    // from the sessions (Recovery's) leave their items out too.
    std::size_t unreadableSessionCount() const;
    // Saved Review rows loadReviewItems left out because they could not be read, likewise.
    std::size_t unreadableReviewRowCount() const;

    // Writes. A failed write is rolled back and returned, never dropped here: callers must look.
    [[nodiscard]] HistoryResult<HistorySession> beginSession(std::string_view source, double date);
    [[nodiscard]] HistoryResult<HistoryItem> addItem(const NewHistoryItem& item, const Uuid& sessionID,
                                                     double date);
    [[nodiscard]] HistoryResult<HistoryItem> addUnprocessedItem(const NewHistoryItem& item,
                                                                const Uuid& sessionID,
                                                                UnprocessedStatus status,
                                                                std::string_view reason, double date);
    [[nodiscard]] HistoryResult<HistoryItem> recordOutcome(const ItemOutcome& outcome, const Uuid& itemID,
                                                           double date);
    [[nodiscard]] HistoryResult<HistoryItem> markRestored(const Uuid& itemID, std::string_view restoredPath,
                                                          double date);
    [[nodiscard]] HistoryResult<HistoryItem> markUnavailable(const Uuid& itemID, std::string_view reason,
                                                             double date);
    [[nodiscard]] HistoryResult<HistoryItem> markDeleting(const Uuid& itemID, double date);
    [[nodiscard]] HistoryResult<HistoryItem> markDeleted(const Uuid& itemID, double date);
    [[nodiscard]] HistoryResult<HistoryItem> markTrashed(const Uuid& itemID, std::string_view reason,
                                                         double date);

    // Batch forms: one write transaction holding every row's statements and checks, in the given
    // order; the first row that fails fails the batch and nothing of it is written. An empty batch
    // touches nothing. Each gives the rows as read back, in order; the single forms above are
    // batches of one.
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> addItems(std::span<const NewHistoryRow> rows,
                                                                   const Uuid& sessionID, double date);
    // `held`, when given, is the caller's copy of each row as it was written pending, one per
    // outcome in order: the rows after are then made from it instead of read back.
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>>
    recordOutcomes(std::span<const OutcomeUpdate> outcomes, double date,
                   std::span<const HistoryItem> held = {});
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markRestored(std::span<const RestoredUpdate> items,
                                                                       double date);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markUnavailable(std::span<const ReasonUpdate> items,
                                                                          double date);
    // Where items still in the Trash are about to be put back, when that is not their original
    // place: written before they move, so a put back whose own record then fails is still found
    // where it went. Items no longer in the Trash are left alone.
    [[nodiscard]] HistoryResult<void> recordPutBackDestinations(std::span<const RestoredUpdate> items,
                                                                double date);
    // A put back about to make an empty folder at `place`, where the item goes, so that it can move
    // the item over it: that place, with `date` (the time right before the folder is made) as the
    // row's update time, written first, so settling knows a put back began there; nothing there is
    // taken for its own until recordPlaceholder says what it made. Fails with itemNotFound when the
    // item is not in the Trash: nothing may then be made.
    [[nodiscard]] HistoryResult<void> recordPutBackBegun(const Uuid& itemID, const std::string& place,
                                                         double date);
    // What the disk showed of the empty folder that put back made at `place`, right after it made
    // it and before anything moves over it (HistoryItem::placeholder): settling removes only a folder
    // that still shows exactly that. Fails with itemNotFound when the item is not in the Trash or
    // its recorded place is another: the folder must then go again.
    [[nodiscard]] HistoryResult<void> recordPlaceholder(const Uuid& itemID, const std::string& place,
                                                        const std::string& facts);
    // Items still in the Trash whose put back did not happen, or was settled: the place recorded
    // for it goes, with what was made there, so nothing found there later is taken for what the put
    // back left. The update time stays as it was.
    [[nodiscard]] HistoryResult<void> forgetPutBackDestinations(std::span<const Uuid> itemIDs);
    // A pending item's place in the Trash and the zone its trash info's date is written in, written
    // before anything is written there, so that what a stop leaves there is found again and tied
    // to it. Items no longer pending are left alone.
    [[nodiscard]] HistoryResult<void> recordPlace(const Uuid& itemID, const std::string& place,
                                                  std::optional<std::int64_t> infoZone, double date);
    // The volume identities recorded on items the program may still act on (pending, trashed,
    // unknown, deleting) or find again (unavailable because their copy was missing from the Trash).
    [[nodiscard]] HistoryResult<std::set<std::string>> volumesStillActedOn();
    // The identity items' volume has now, where it was recorded in a form a later mount changed.
    // Only those items take it.
    [[nodiscard]] HistoryResult<void> recordVolumes(std::span<const VolumeUpdate> items);
    // Items taken for gone because their copy was missing from the Trash ("trashCopyMissing"),
    // whose copy is there again: trashed once more, with no reason. Any other row fails the batch.
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markFoundAgain(std::span<const Uuid> itemIDs,
                                                                         double date);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markDeleting(std::span<const Uuid> itemIDs,
                                                                       double date);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markDeleted(std::span<const Uuid> itemIDs,
                                                                      double date);
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> markTrashed(std::span<const ReasonUpdate> items,
                                                                      double date);
    // The outcomes of one group of moves and the rows of the next group in one write transaction,
    // the outcomes first, each part as its batch form above checks and writes it; a failure of
    // either writes nothing. One commit, and so one wait for the disk, serves both.
    struct OutcomesAndItems {
        std::vector<HistoryItem> recorded;
        std::vector<HistoryItem> added;
    };
    [[nodiscard]] HistoryResult<OutcomesAndItems>
    recordOutcomesAndAddItems(std::span<const OutcomeUpdate> outcomes, std::span<const NewHistoryRow> rows,
                              const Uuid& sessionID, double date, std::span<const HistoryItem> held = {});
    // The outcomes of one group's removals for good (deleted, or back to trashed after a failed
    // removal) and the next group's marks as deleting, in that order, in one write transaction with
    // each row checked as its batch form above checks it; a failure of any row writes nothing.
    struct DeletionMarks {
        std::vector<HistoryItem> deleted;
        std::vector<HistoryItem> trashed;
        std::vector<HistoryItem> deleting;
    };
    [[nodiscard]] HistoryResult<DeletionMarks> markRemovalsAndDeleting(std::span<const Uuid> deleted,
                                                                       std::span<const ReasonUpdate> trashed,
                                                                       std::span<const Uuid> deleting,
                                                                       double date);
    [[nodiscard]] HistoryResult<HistorySession> finishSession(const Uuid& sessionID, double date,
                                                              bool interrupted);
    // Deletes the finished sessions (started strictly before the cutoff, when one is given) that
    // hold no pending, trashed, unknown or deleting item (nor one whose status text is unknown here),
    // keeping any session whose item a companion in a kept session names; gives the number deleted.
    [[nodiscard]] HistoryResult<std::int64_t> pruneSessions(std::optional<double> cutoff);
    [[nodiscard]] HistoryResult<void> saveReviewItems(std::span<const SavedReviewItem> items);
    // Brings the saved list up to date in one transaction: deletes the rows of `removed` and writes
    // each of `written` (new, changed or moved) at its position, replacing its row. The loader orders
    // rows by position, so positions need only rise along the list, gaps allowed.
    [[nodiscard]] HistoryResult<void> updateReviewItems(std::span<const Uuid> removed,
                                                        std::span<const PlacedReviewItem> written);

    // The rows the lists left out, by row number.
    struct UnreadableRows {
        mutable std::mutex mutex;
        std::set<std::int64_t> rows;
    };

private:
    HistoryStore(UniqueFd lock, std::unique_ptr<DatabaseQueue> queue, std::filesystem::path path,
                 bool checkedWhole)
        : lock_(std::move(lock)), queue_(std::move(queue)), path_(std::move(path)),
          checkedWhole_(checkedWhole) {}

    // One checked status change: the row must be in one of `allowedFrom` when its turn comes.
    // `statement` updates the one row and ends in "WHERE id = ?"; the check is added to it.
    struct Transition {
        Uuid itemID;
        std::span<const ItemStatus> allowedFrom;
        ItemStatus target;
        std::string_view statement;
        DatabaseConnection::Arguments arguments;
        // The row after the change, when the caller held the row before it; read back otherwise.
        std::optional<HistoryItem> after = std::nullopt;
    };
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> transitions(std::vector<Transition> changes);
    // The changes inside the caller's write transaction; the rows after that they hold are taken.
    [[nodiscard]] static HistoryResult<std::vector<HistoryItem>>
    applyTransitions(DatabaseConnection& connection, std::span<Transition> changes);
    static Transition outcomeTransition(const OutcomeUpdate& update, double date);
    // The outcomes' changes, each with its row after when `held` gives the rows before.
    static std::vector<Transition> outcomeTransitions(std::span<const OutcomeUpdate> outcomes, double date,
                                                      std::span<const HistoryItem> held);
    static Transition deletingTransition(const Uuid& id, double date);
    static Transition deletedTransition(const Uuid& id, double date);
    static Transition trashedTransition(const ReasonUpdate& update, double date);
    // The batch of one change a row, made by `change`.
    template <class Row, class Change>
    [[nodiscard]] HistoryResult<std::vector<HistoryItem>> transitionsOf(std::span<const Row> rows,
                                                                        Change change);

    UniqueFd lock_; // released after the connection closes
    std::unique_ptr<DatabaseQueue> queue_;
    std::filesystem::path path_;
    bool checkedWhole_ = false;
    UnreadableRows unreadable_;
    UnreadableRows unreadableSessions_;
    UnreadableRows unreadableReviewRows_;
};

} // namespace kelvarin
