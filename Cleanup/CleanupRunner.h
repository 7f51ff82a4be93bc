#pragma once

#include "Cleanup/CleanupResult.h"
#include "Cleanup/GroupPace.h"
#include "Cleanup/Revalidator.h"
#include "Cleanup/ReviewItem.h"
#include "Cleanup/ToolCommand.h"
#include "Cleanup/TrashLocator.h"
#include "Cleanup/TrashMover.h"
#include "Persistence/HistoryStore.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin {

// Carries out one clean run: checks every selected item again, and only when nothing changed
// records and acts on each in a fixed order. Every item's history row is committed before its
// move and its outcome after, so a run stopped anywhere is settled later from the disk. Items are
// moved in groups that share those two commits (a sync each), so a run costs about what its moves
// cost; a group holds no item whose re-check an earlier move of the group could change. A group's
// outcomes share their commit with the next group's intents.
struct CleanupRunner {
    HistoryStore& store;
    TrashMover& mover;
    Revalidator revalidator;
    TrashLocator locator;
    ToolCommandPerforming* tools = nullptr; // may be absent
    std::function<std::optional<std::int64_t>(const std::string&)> freeSpace;
    std::string source = "review";
    std::function<double()> now; // seconds since 2001-01-01 UTC

    // The most items one group of moves holds: a group is closed by its time, and this count only
    // bounds what one commit carries. On a disk each commit waits for several syncs, so groups as
    // long as the time allows keep their number, and the syncs, few.
    static constexpr std::size_t moveGroupItems = 1024;

    using RunningApplications = std::function<std::vector<RunningApplication>()>;
    using Progress = std::function<void(const CleanupProgress&)>;
    using FreeingProgress = std::function<void(const Uuid&, std::int64_t)>;

    // Runs on the caller's (background) thread; the callbacks are called from it. A stop request
    // is noticed before each item, and ends a tool's command under way: the rest are recorded as
    // skipped, cancelled, and the session is finished.
    CleanupRunResult run(const std::vector<ReviewItem>& items, const RunningApplications& runningApplications,
                         const Progress& progress, const FreeingProgress& freeingProgress,
                         std::stop_token stop = {});

    static std::vector<ReviewItem> order(const std::vector<ReviewItem>& items);
    // The same order, pointing into `items`, which must outlive it.
    static std::vector<const ReviewItem*> orderedItems(const std::vector<ReviewItem>& items);
    static std::vector<ReviewItem> orderToolItems(std::vector<ReviewItem> items);
    static NewHistoryItem newHistoryItem(const ReviewItem& item);

    HistoryResult<ItemResult> recordWithoutActing(const ReviewItem& item, UnprocessedStatus status,
                                                  const CleanupReason& reason, const HistorySession& session);
    // Within `group`, the check shares what the tool told the group's earlier checks.
    ToolReadiness toolReadiness(const ReviewItem& item, ToolCheckGroup* group = nullptr);
    // A stop request while the tool runs ends its command (the program is quitting): the item is
    // then recorded unknown, interrupted, since the tool may have done part of its work, unless the
    // tool had already ended, whose outcome is recorded.
    HistoryResult<ItemResult> cleanWithTool(const ReviewItem& item, const HistorySession& session,
                                            const RunningApplications& runningApplications,
                                            const FreeingProgress& freeingProgress,
                                            const std::stop_token& stop = {},
                                            ToolCheckGroup* group = nullptr);
    ToolCleanOutcome runPrepared(const ReviewItem& item, const PreparedToolCommand& prepared,
                                 const FreeingProgress& freeingProgress, const std::stop_token& stop = {});
    // The space the item's folder takes, as a scan counts it (AllocatedTally): read right before its
    // tool runs and again right after, so what the clean freed compares one measure at two moments,
    // never a figure of the scan with one of now. None for an object its tool sizes, or unreadable.
    std::optional<std::int64_t> toolFolderBytes(const ReviewItem& item) const;
    // What the tool freed: an object's size as its tool told it, else `before` less the folder now.
    std::optional<std::int64_t> toolFreedBytes(const ReviewItem& item,
                                               std::optional<std::int64_t> before) const;

private:
    using Deliver = std::function<void(ItemResult)>;
    struct MovedGroup;
    // A moved item whose companion follows it, with the companion's stamp from before the re-check.
    struct CompanionMove {
        const ReviewItem* item;
        HistoryItem stored;
        std::optional<CheckedStamp> stamp;
    };
    // Re-checks, records and moves the plain items from `next` on that fit one group, advancing
    // `next` past them. Their intents share one commit with the outcomes of the group `moved`
    // before, whose results are then delivered; this group's outcomes wait in `moved` for the next
    // commit, unless companions have to follow them at once.
    HistoryResult<void> moveGroup(const std::vector<const ReviewItem*>& ordered, std::size_t& next,
                                  const HistorySession& session,
                                  const RunningApplications& runningApplications, const std::stop_token& stop,
                                  const Deliver& deliver, GroupPace& pace, std::optional<MovedGroup>& moved);
    // The results of a moved group whose outcomes the history could not write: what moved is
    // reported as it happened, beside the history's failure, and the next load settles the rows.
    void deliverUnrecorded(MovedGroup& group, const Deliver& deliver);
    // The pending rows of a moved group's outcomes, in their order: the history makes the rows
    // after from them instead of reading each back.
    static std::vector<HistoryItem> heldRows(const MovedGroup& group);
    // Commits the outcomes of a moved group on their own and delivers its results.
    HistoryResult<void> recordMoved(std::optional<MovedGroup>& moved, const Deliver& deliver);
    // With its outcomes written as `recorded`: moves its companions and delivers its results in order.
    HistoryResult<void> finishGroup(MovedGroup& group, std::vector<HistoryItem> recorded,
                                    const Deliver& deliver);
    // Records the items from `next` on as skipped, cancelled.
    HistoryResult<void> recordCancelled(const std::vector<const ReviewItem*>& ordered, std::size_t& next,
                                        const HistorySession& session, const Deliver& deliver);
    // Moves the companions of the group's trashed items, each after its item, with its own intent
    // and outcome.
    HistoryResult<void> moveCompanions(const std::vector<CompanionMove>& owners);
    // The outcome of asking the mover, with the reason the result carries. A place in the Trash
    // other than the one `itemID`'s intent recorded is written to the history before the mover
    // writes anything there; the time those writes take is added to `recording`.
    std::pair<ItemOutcome, std::optional<CleanupReason>>
    trash(const std::string& path, const FileIdentity& identity, const std::optional<CheckedStamp>& stamp,
          const Uuid& itemID, std::optional<std::string> place,
          std::chrono::steady_clock::duration& recording);
};

} // namespace kelvarin
