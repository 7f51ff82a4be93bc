#pragma once

#include "Cleanup/CleanupReason.h"
#include "Features/Review/ItemLabel.h"
#include "FileSystemPrimitives/EnumText.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/HistoryItem.h"
#include "Persistence/HistorySession.h"
#include "Persistence/HistoryStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// One line of a session's item list: the items that share a rule (or a path), a state and a tool
// object.
struct RecoveryRow {
    enum class State { inTrash, checkTrash, putBack, trashEmptied, deleted, burned, checkFolder, notMoved };

    std::string id; // the grouping key
    ItemLabel label;
    State state = State::inTrash;
    std::int64_t bytes = 0; // freed sizes
    std::vector<Uuid> itemIDs;
    std::vector<Uuid> restorableIDs;
    std::vector<std::string> paths;
    // Its items' copies in the Trash cannot be told from a look-alike (TrashCopyTie::untold).
    bool untold = false;
    std::optional<CleanupReason::Code> reason;
    std::optional<std::string> objectName;
    // The tool that holds the row's object in a folder the user cannot open: checkFolder points there.
    std::optional<std::string> holdingTool;

    static State stateOf(const HistoryItem& item);
    // Groups in the order their keys first appear. Labels come from `rules`; `facts` stand in for
    // the disk in tests. The items in `untold` are shown as to be checked in the Trash, never as
    // ones that can go back, whatever their status; so are those in `changedInTrash`, recorded
    // gone because their copy changed while its bytes still lie in the Trash.
    static std::vector<RecoveryRow> rows(const std::vector<HistoryItem>& items,
                                         const RulesByID& rules = ItemLabel::builtInRules(),
                                         const LabelFacts& facts = {}, const std::vector<Uuid>& untold = {},
                                         const std::vector<Uuid>& changedInTrash = {});

    friend bool operator==(const RecoveryRow&, const RecoveryRow&) = default;
};

template <>
inline constexpr auto enumNames<RecoveryRow::State> = nameTable<RecoveryRow::State>({
    {RecoveryRow::State::inTrash, "inTrash"},
    {RecoveryRow::State::checkTrash, "checkTrash"},
    {RecoveryRow::State::putBack, "putBack"},
    {RecoveryRow::State::trashEmptied, "trashEmptied"},
    {RecoveryRow::State::deleted, "deleted"},
    {RecoveryRow::State::burned, "burned"},
    {RecoveryRow::State::checkFolder, "checkFolder"},
    {RecoveryRow::State::notMoved, "notMoved"},
});

// One history session with the items of it that stay visible.
struct RecoveryEntry {
    enum class Node { inTrash, partly, done };
    enum class Outcome { checkTrash, deleted, trashEmptied, putBack, cleanedByTool, nothingMoved };

    HistorySession session;
    std::vector<HistoryItem> items; // the store's order
    // Its items whose copy in the Trash the last check could not tell from a look-alike of the
    // user's (TrashCopyTie::untold): their rows keep their status, but no put back of them can happen.
    std::vector<Uuid> untold;
    // Its items recorded gone because their copy changed in the Trash (trashCopyChanged) whose bytes
    // the last look still found there: shown as to be checked in the Trash, not as emptied.
    std::vector<Uuid> changedInTrash;

    // Restorable: a restorable status and a Trash path.
    static bool isRestorable(const HistoryItem& item);
    // Restorable, and not untold (PutBackRule, as every "can be put back" counts).
    bool canPutBack(const HistoryItem& item) const;
    // The statuses of items that reached the Trash at some point.
    static bool wasMoved(const HistoryItem& item);
    // freedBytes, else allocatedSize, else the identity's size.
    static std::int64_t freedSize(const HistoryItem& item);

    std::vector<HistoryItem> restorableItems() const;
    std::vector<HistoryItem> movedItems() const;
    std::int64_t movedBytes() const;
    std::vector<HistoryItem> toolItems() const;
    std::int64_t toolBytes() const;
    std::int64_t restorableBytes() const;
    std::size_t restoredCount() const;
    Outcome outcome() const;
    // The first three ecosystems of the moved items' labels, then the tool-cleaned items'.
    std::vector<std::string> ecosystems(const RulesByID& rules = ItemLabel::builtInRules(),
                                        const LabelFacts& facts = {}) const;
    Node node() const;

    // One entry per session that keeps a visible item, in the order given, each with the items of
    // `untold` and of `changedInTrash` it holds. A store error ends the whole build.
    static HistoryResult<std::vector<RecoveryEntry>> entries(const std::vector<HistorySession>& sessions,
                                                             HistoryStore& store,
                                                             const std::vector<Uuid>& untold = {},
                                                             const std::vector<Uuid>& changedInTrash = {});
    // The items of one session that stay visible: companions hide behind their main item unless it
    // lies in another session, or was put back while the companion stayed in the Trash.
    static std::vector<HistoryItem> visibleItems(const std::vector<HistoryItem>& items);

    friend bool operator==(const RecoveryEntry&, const RecoveryEntry&) = default;
};

template <>
inline constexpr auto enumNames<RecoveryEntry::Node> = nameTable<RecoveryEntry::Node>({
    {RecoveryEntry::Node::inTrash, "inTrash"},
    {RecoveryEntry::Node::partly, "partly"},
    {RecoveryEntry::Node::done, "done"},
});

template <>
inline constexpr auto enumNames<RecoveryEntry::Outcome> = nameTable<RecoveryEntry::Outcome>({
    {RecoveryEntry::Outcome::checkTrash, "checkTrash"},
    {RecoveryEntry::Outcome::deleted, "deleted"},
    {RecoveryEntry::Outcome::trashEmptied, "trashEmptied"},
    {RecoveryEntry::Outcome::putBack, "putBack"},
    {RecoveryEntry::Outcome::cleanedByTool, "cleanedByTool"},
    {RecoveryEntry::Outcome::nothingMoved, "nothingMoved"},
});

} // namespace kelvarin
