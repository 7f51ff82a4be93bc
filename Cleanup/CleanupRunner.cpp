#include "Cleanup/CleanupRunner.h"

#include "Cleanup/AllocatedTally.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/MountWatch.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/ToolObjectID.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace kelvarin {

namespace {

using Code = CleanupReason::Code;

std::size_t components(const std::string& path) {
    std::size_t n = 0;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        n += end > at ? 1 : 0;
        at = end + 1;
    }
    return n;
}

int toolRank(const ReviewItem& item) {
    if (!item.toolObject)
        return 4;
    switch (item.toolObject->kind) {
    case ToolObjectKind::dockerContainer:
        return 0;
    case ToolObjectKind::dockerVolume:
        return 1;
    case ToolObjectKind::dockerImage:
        return 2;
    case ToolObjectKind::dockerBuildCache:
        return 3;
    default:
        return 4;
    }
}

bool isFlatpakApp(const ReviewItem& item) {
    return item.action == RuleAction::toolCommand && item.toolObject &&
           item.toolObject->kind == ToolObjectKind::flatpakApp;
}

// "app/<id>/<arch>/<branch>" → "<id>".
std::string flatpakAppID(const ReviewItem& item) {
    const std::string& ref = item.toolObject->id;
    const auto start = ref.find('/') + 1;
    return ref.substr(start, ref.find('/', start) - start);
}

bool isEngineObject(const ReviewItem& item) {
    return item.toolObject && toolRank(item) < 4;
}

// Why a served home's disk could not be marked before a move into its Trash, in the system's words:
// a full disk says so.
std::string unmarkedText(int error) {
    return error != 0 ? systemErrorText(error) : FileIdentityReader::noVolumeOrFileNumber;
}

ItemResult resultOf(const ReviewItem& item, const HistoryItem& stored, std::optional<CleanupReason> reason,
                    std::optional<std::int64_t> freedBytes = std::nullopt) {
    return ItemResult{item.id,          stored.id,         stored.originalPath, stored.status,
                      stored.trashPath, std::move(reason), freedBytes};
}

// What the moves of a group change on disk: the moved paths with everything inside them, the
// folders holding them, and the moved files themselves. An item whose re-check reads any of that
// waits for the next group, so it is checked after those moves, as it would be one item at a time.
class GroupFootprint {
public:
    void add(const ReviewItem& item) {
        paths_.add(item.path());
        files_.emplace(item.fileIdentity.volumeUUID, item.fileIdentity.inode);
        if (item.companion) {
            paths_.add(item.companion->path);
            files_.emplace(item.companion->identity.volumeUUID, item.companion->identity.inode);
        }
    }

    bool reaches(const ReviewItem& item) const {
        if (paths_.empty())
            return false;
        if (files_.contains({item.fileIdentity.volumeUUID, item.fileIdentity.inode}) ||
            paths_.touches(item.path()) || (item.project && paths_.touches(item.project->path)) ||
            (item.requiresUnusedByAVDs && paths_.touches(*item.requiresUnusedByAVDs)))
            return true;
        for (const auto* copy : {&item.keptCopy, &item.companion}) {
            if (*copy && (files_.contains({(*copy)->identity.volumeUUID, (*copy)->identity.inode}) ||
                          paths_.touches((*copy)->path)))
                return true;
        }
        return false;
    }

private:
    PathFootprint paths_;
    std::set<std::pair<std::string, std::uint64_t>> files_;
};

} // namespace

std::vector<ReviewItem> CleanupRunner::orderToolItems(std::vector<ReviewItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const ReviewItem& a, const ReviewItem& b) { return toolRank(a) < toolRank(b); });
    return items;
}

std::vector<ReviewItem> CleanupRunner::order(const std::vector<ReviewItem>& items) {
    std::vector<ReviewItem> ordered;
    for (const ReviewItem* item : orderedItems(items))
        ordered.push_back(*item);
    return ordered;
}

std::vector<const ReviewItem*> CleanupRunner::orderedItems(const std::vector<ReviewItem>& items) {
    // The order is worked out on positions, so no item is copied, however long the list.
    std::vector<std::size_t> flatpak;
    std::vector<std::size_t> plain;
    std::vector<std::size_t> tool;
    plain.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReviewItem& item = items[i];
        if (!item.isSelected)
            continue;
        if (isFlatpakApp(item))
            flatpak.push_back(i);
        else
            (item.action == RuleAction::toolCommand ? tool : plain).push_back(i);
    }
    // Project-guarded items are re-sorted among their own positions, shallower projects first.
    std::vector<std::size_t> guarded;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        if (items[plain[k]].project)
            guarded.push_back(k);
    }
    std::vector<std::size_t> sorted;
    sorted.reserve(guarded.size());
    for (const auto k : guarded)
        sorted.push_back(plain[k]);
    std::ranges::stable_sort(sorted, {}, [&](std::size_t i) { return components(items[i].project->path); });
    for (std::size_t k = 0; k < guarded.size(); ++k)
        plain[guarded[k]] = sorted[k];
    // Items whose kept copy must stay unchanged go after all others.
    std::ranges::stable_partition(plain, [&](std::size_t i) { return !items[i].keptCopy; });
    std::ranges::stable_sort(tool, {}, [&](std::size_t i) { return toolRank(items[i]); });
    // A Flatpak app goes before everything else: its data waits for it to be gone.
    std::vector<std::size_t> positions = std::move(flatpak);
    positions.reserve(positions.size() + plain.size() + tool.size());
    positions.insert(positions.end(), plain.begin(), plain.end());
    positions.insert(positions.end(), tool.begin(), tool.end());
    std::vector<const ReviewItem*> ordered;
    ordered.reserve(positions.size());
    for (const std::size_t i : positions)
        ordered.push_back(&items[i]);
    return ordered;
}

NewHistoryItem CleanupRunner::newHistoryItem(const ReviewItem& item) {
    NewHistoryItem record;
    record.id = Uuid::random();
    record.originalPath = item.path();
    record.identity = item.fileIdentity;
    record.allocatedSize = item.allocatedSize;
    record.ruleID = item.ruleID;
    record.sourceModule = item.source.rawValue;
    record.action = std::string(name(item.action));
    if (item.toolObject)
        record.object = HistoryObject{std::string(name(item.toolObject->kind)), item.toolObject->id,
                                      item.toolObject->name, item.toolObject->engine()};
    return record;
}

HistoryResult<ItemResult> CleanupRunner::recordWithoutActing(const ReviewItem& item, UnprocessedStatus status,
                                                             const CleanupReason& reason,
                                                             const HistorySession& session) {
    auto stored =
        store.addUnprocessedItem(newHistoryItem(item), session.id, status, reason.description(), now());
    if (!stored)
        return std::unexpected(stored.error());
    ItemResult result = resultOf(item, *stored, reason);
    result.trashPath.reset();
    return result;
}

std::pair<ItemOutcome, std::optional<CleanupReason>>
CleanupRunner::trash(const std::string& path, const FileIdentity& identity,
                     const std::optional<CheckedStamp>& stamp, const Uuid& itemID,
                     std::optional<std::string> place, std::chrono::steady_clock::duration& recording) {
    const auto reserve = [&](const std::string& taken) {
        if (taken == place)
            return true;
        const auto started = std::chrono::steady_clock::now();
        const bool recorded = store.recordPlace(itemID, taken, now()).has_value();
        recording += std::chrono::steady_clock::now() - started;
        if (!recorded)
            return false;
        place = taken;
        return true;
    };
    // A name a stop leaves hidden is marked with the item's row, so settling knows it as ours.
    const RetiringMark mark(itemID.text());
    auto moved = mover.move(path, identity, stamp, reserve);
    if (!moved) {
        const std::string& message = moved.error().message;
        // A disk mounted inside since the re-check: the user reads the same reason as there. One that
        // reached the item while it moved, when it could not go back, left it at its reserved place.
        if (message == SystemTrash::mountedInsideInTrash) {
            const CleanupReason reason{Code::mountedInside, std::nullopt};
            return {ItemOutcome::unknown(reason.description(), std::move(place)), reason};
        }
        const CleanupReason reason = message == SystemTrash::mountedInside
                                         ? CleanupReason{Code::mountedInside, std::nullopt}
                                         : CleanupReason{Code::trashFailed, message};
        return {ItemOutcome::failed(reason.description()), reason};
    }
    if (*moved && TrashLocator::itemExists(**moved))
        return {ItemOutcome::trashed(**moved), std::nullopt};
    if (auto found = locator.findInTrash(identity, path, place))
        return {ItemOutcome::trashed(*found), std::nullopt};
    const CleanupReason reason{Code::trashLocationUnknown, std::nullopt};
    return {ItemOutcome::unknown(reason.description()), reason};
}

HistoryResult<void> CleanupRunner::moveCompanions(const std::vector<CompanionMove>& owners) {
    if (owners.empty())
        return {};
    std::set<std::string> places;
    std::vector<NewHistoryRow> rows;
    std::vector<std::optional<CleanupReason>> unmarked;
    for (const auto& [item, stored, stamp] : owners) {
        const KeptCopy& companion = *item->companion;
        NewHistoryItem record = newHistoryItem(*item);
        record.originalPath = companion.path;
        record.identity = companion.identity;
        const auto volume =
            stamp ? VolumeIdentity::identityToRecord(stamp->device, companion.identity.volumeUUID)
                  : std::expected<std::string, int>(companion.identity.volumeUUID);
        if (volume)
            record.identity.volumeUUID = *volume;
        unmarked.push_back(
            volume ? std::nullopt
                   : std::optional(CleanupReason{Code::trashFailed, unmarkedText(volume.error())}));
        record.allocatedSize.reset();
        record.companionOf = stored.id;
        record.object.reset();
        // Each companion's place goes with its intent, as its item's did.
        auto place = mover.freePlace(companion.path, places);
        if (place)
            places.insert(*place);
        rows.push_back({std::move(record), std::nullopt, {}, std::move(place)});
    }
    auto added = store.addItems(rows, owners.front().stored.sessionID, now());
    if (!added)
        return std::unexpected(added.error());
    std::vector<OutcomeUpdate> outcomes;
    std::chrono::steady_clock::duration recording{};
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const KeptCopy& companion = *owners[i].item->companion;
        if (unmarked[i]) {
            outcomes.push_back({(*added)[i].id, ItemOutcome::failed(unmarked[i]->description())});
            continue;
        }
        outcomes.push_back({(*added)[i].id, trash(companion.path, companion.identity, owners[i].stamp,
                                                  (*added)[i].id, rows[i].place, recording)
                                                .first});
    }
    if (auto recorded = store.recordOutcomes(outcomes, now()); !recorded)
        return std::unexpected(recorded.error());
    return {};
}

HistoryResult<void> CleanupRunner::recordCancelled(const std::vector<const ReviewItem*>& ordered,
                                                   std::size_t& next, const HistorySession& session,
                                                   const Deliver& deliver) {
    const CleanupReason reason{Code::cancelled, std::nullopt};
    // All of them in one commit: a stop is most often the program's end, which waits for it.
    const std::size_t end = ordered.size();
    std::vector<NewHistoryRow> rows;
    rows.reserve(end - next);
    for (std::size_t i = next; i < end; ++i)
        rows.push_back({newHistoryItem(*ordered[i]), UnprocessedStatus::skipped, reason.description()});
    auto stored = store.addItems(rows, session.id, now());
    if (!stored)
        return std::unexpected(stored.error());
    for (std::size_t i = next; i < end; ++i)
        deliver(resultOf(*ordered[i], (*stored)[i - next], reason));
    next = end;
    return {};
}

// A group whose items have moved, with what it needs to record their outcomes and report them.
struct CleanupRunner::MovedGroup {
    struct Turn {
        const ReviewItem* item;
        std::optional<CleanupReason> refused; // the re-check's reason not to act now
        // Read right before the re-check, so the move refuses anything that changed after it.
        std::optional<CheckedStamp> stamp;
        std::optional<CheckedStamp> companionStamp;
        std::optional<std::string> place; // in the Trash, as recorded with the intent
    };
    std::vector<Turn> turns;
    std::vector<HistoryItem> stored; // as added, in the order of `turns`
    std::vector<OutcomeUpdate> outcomes;
    std::vector<std::optional<CleanupReason>> reasons;

    // Whether a moved item takes a companion along, which moves only after its item's outcome is
    // written and before any later item is checked.
    bool movesCompanions() const {
        return std::ranges::any_of(turns,
                                   [](const Turn& turn) { return !turn.refused && turn.item->companion; });
    }
};

HistoryResult<void> CleanupRunner::finishGroup(MovedGroup& group, std::vector<HistoryItem> recorded,
                                               const Deliver& deliver) {
    auto& turns = group.turns;
    auto& stored = group.stored;
    std::vector<CompanionMove> owners;
    for (std::size_t i = 0, k = 0; i < turns.size(); ++i) {
        if (turns[i].refused)
            continue;
        stored[i] = std::move(recorded[k++]);
        if (stored[i].status == ItemStatus::trashed && turns[i].item->companion)
            owners.push_back({turns[i].item, stored[i], turns[i].companionStamp});
    }
    const auto companions = moveCompanions(owners);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        // A failed companion write stops the run before its item's result, as it would have alone.
        if (!companions && turns[i].item == owners.front().item)
            return companions;
        deliver(resultOf(*turns[i].item, stored[i], std::move(group.reasons[i])));
    }
    return {};
}

void CleanupRunner::deliverUnrecorded(MovedGroup& group, const Deliver& deliver) {
    for (std::size_t i = 0, k = 0; i < group.turns.size(); ++i) {
        const ReviewItem& item = *group.turns[i].item;
        if (group.turns[i].refused) {
            deliver(resultOf(item, group.stored[i], std::move(group.reasons[i])));
            continue;
        }
        const ItemOutcome& outcome = group.outcomes[k++].outcome;
        std::optional<std::string> trashPath;
        if (const auto* trashed = std::get_if<ItemOutcome::Trashed>(&outcome.value))
            trashPath = trashed->trashPath;
        else if (const auto* unknown = std::get_if<ItemOutcome::Unknown>(&outcome.value))
            trashPath = unknown->trashPath;
        deliver(ItemResult{item.id, group.stored[i].id, group.stored[i].originalPath, outcome.status(),
                           std::move(trashPath), std::move(group.reasons[i]), std::nullopt});
    }
}

std::vector<HistoryItem> CleanupRunner::heldRows(const MovedGroup& group) {
    std::vector<HistoryItem> held;
    held.reserve(group.outcomes.size());
    for (std::size_t i = 0; i < group.turns.size(); ++i)
        if (!group.turns[i].refused)
            held.push_back(group.stored[i]);
    return held;
}

HistoryResult<void> CleanupRunner::recordMoved(std::optional<MovedGroup>& moved, const Deliver& deliver) {
    if (!moved)
        return {};
    MovedGroup group = std::move(*moved);
    moved.reset();
    auto recorded = store.recordOutcomes(group.outcomes, now(), heldRows(group));
    if (!recorded) {
        deliverUnrecorded(group, deliver);
        return std::unexpected(recorded.error());
    }
    return finishGroup(group, std::move(*recorded), deliver);
}

HistoryResult<void> CleanupRunner::moveGroup(const std::vector<const ReviewItem*>& ordered, std::size_t& next,
                                             const HistorySession& session,
                                             const RunningApplications& runningApplications,
                                             const std::stop_token& stop, const Deliver& deliver,
                                             GroupPace& pace, std::optional<MovedGroup>& moved) {
    // The group reads the volume table, the running list and the open files once, all within the
    // short stretch in which its items are checked, and finds and checks its Trash folders once.
    VolumeIdentity::Scope volumes;
    const SystemTrash::HeldFolders trashFolders;
    Revalidator checker = revalidator;
    std::optional<OpenFilesAnswer> openFiles;
    if (revalidator.usage.openFiles) {
        checker.usage.openFiles = [&] {
            if (!openFiles)
                openFiles = revalidator.usage.openFiles();
            return *openFiles;
        };
    }
    const auto running = runningApplications();

    MovedGroup group;
    auto& turns = group.turns;
    GroupFootprint footprint;
    std::size_t moving = 0;
    pace.start();
    while (next < ordered.size() && ordered[next]->action != RuleAction::toolCommand) {
        const ReviewItem& item = *ordered[next];
        if (pace.full(turns.size(), moving) || footprint.reaches(item))
            break;
        MovedGroup::Turn turn{&item, std::nullopt, CheckedStamp::read(item.path()),
                              item.companion ? CheckedStamp::read(item.companion->path) : std::nullopt};
        turn.refused = checker.check(item, running).reason();
        if (!turn.refused && !turn.stamp)
            turn.refused = Revalidation::of(Revalidation::Kind::missing).reason();
        if (!turn.refused) {
            footprint.add(item);
            ++moving;
        }
        turns.push_back(std::move(turn));
        ++next;
    }

    // The intents, and the items recorded without acting, are committed before anything moves; the
    // outcomes of the group moved before, checked against nothing of this one, share that commit.
    // Each item's place in the Trash goes with its intent, so whatever a stop leaves there is ours
    // to find; the group's items take different places.
    std::set<std::string> places;
    std::vector<NewHistoryRow> rows;
    rows.reserve(turns.size());
    for (auto& turn : turns) {
        // A served home's disk is marked right before the first move into its Trash, and the item is
        // recorded under that mark; a disk that cannot be marked (a full one) has nothing moved there.
        std::expected<std::string, int> volume = turn.item->fileIdentity.volumeUUID;
        if (!turn.refused) {
            volume = VolumeIdentity::identityToRecord(turn.stamp->device, *volume);
            if (!volume)
                turn.refused = CleanupReason{Code::trashFailed, unmarkedText(volume.error())};
        }
        if (turn.refused) {
            rows.push_back(
                {newHistoryItem(*turn.item), UnprocessedStatus::needsReview, turn.refused->description()});
            continue;
        }
        turn.place = mover.freePlace(turn.item->url.path, places);
        if (turn.place)
            places.insert(*turn.place);
        NewHistoryItem record = newHistoryItem(*turn.item);
        record.identity.volumeUUID = std::move(*volume);
        rows.push_back({std::move(record), std::nullopt, {}, turn.place});
    }
    if (moved) {
        MovedGroup previous = std::move(*moved);
        moved.reset();
        auto written =
            store.recordOutcomesAndAddItems(previous.outcomes, rows, session.id, now(), heldRows(previous));
        if (!written) {
            deliverUnrecorded(previous, deliver);
            return std::unexpected(written.error());
        }
        if (auto finished = finishGroup(previous, std::move(written->recorded), deliver); !finished)
            return finished;
        group.stored = std::move(written->added);
    } else {
        auto added = store.addItems(rows, session.id, now());
        if (!added)
            return std::unexpected(added.error());
        group.stored = std::move(*added);
    }

    group.reasons.resize(turns.size());
    const auto movesStarted = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration recording{}; // history writes among the moves
    std::size_t acted = 0;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (turns[i].refused) {
            group.reasons[i] = turns[i].refused;
            continue;
        }
        const ReviewItem& item = *turns[i].item;
        if (stop.stop_requested()) {
            group.reasons[i] = CleanupReason{Code::cancelled, std::nullopt};
            group.outcomes.push_back(
                {group.stored[i].id, ItemOutcome::skipped(group.reasons[i]->description())});
            continue;
        }
        auto [outcome, reason] = trash(item.url.path, item.fileIdentity, turns[i].stamp, group.stored[i].id,
                                       turns[i].place, recording);
        ++acted;
        group.reasons[i] = std::move(reason);
        group.outcomes.push_back({group.stored[i].id, std::move(outcome)});
    }
    pace.acted(std::chrono::steady_clock::now() - movesStarted - recording, acted);
    moved = std::move(group);
    // Companions move right after their items' outcomes are written, before anything else is checked.
    if (moved->movesCompanions())
        return recordMoved(moved, deliver);
    return {};
}

ToolReadiness CleanupRunner::toolReadiness(const ReviewItem& item, ToolCheckGroup* group) {
    if (tools == nullptr || !item.ruleID)
        return ToolReadiness::unavailable(ToolProblem::noCommand());
    return tools->prepare(*item.ruleID, item.path(), item.toolObject, group);
}

namespace {

// Objects other than a simulator's are sized by their tool, not by a folder of the user's.
bool toolSizesIt(const ReviewItem& item) {
    return item.toolObject && item.toolObject->kind != ToolObjectKind::simulatorDevice &&
           item.toolObject->kind != ToolObjectKind::simulatorTestSet;
}

} // namespace

std::optional<std::int64_t> CleanupRunner::toolFolderBytes(const ReviewItem& item) const {
    if (toolSizesIt(item))
        return std::nullopt;
    const auto measured = AllocatedTally::measure(revalidator.reader, item.path());
    if (!measured)
        return std::nullopt;
    return *measured ? (*measured)->allocated : 0;
}

std::optional<std::int64_t> CleanupRunner::toolFreedBytes(const ReviewItem& item,
                                                          std::optional<std::int64_t> before) const {
    if (toolSizesIt(item))
        return item.toolObject->bytes;
    if (!before)
        return std::nullopt;
    const auto after = toolFolderBytes(item);
    if (!after)
        return std::nullopt;
    return std::max<std::int64_t>(0, *before - *after);
}

ToolCleanOutcome CleanupRunner::runPrepared(const ReviewItem& item, const PreparedToolCommand& prepared,
                                            const FreeingProgress& freeingProgress,
                                            const std::stop_token& stop) {
    const std::string folder = item.path();
    std::optional<std::int64_t> before;
    if (!isEngineObject(item) && freeSpace)
        before = freeSpace(folder);
    const std::int64_t expected = item.allocatedSize.value_or(item.fileIdentity.size);

    std::mutex mutex;
    std::condition_variable done;
    std::optional<ToolCleanOutcome> outcome;
    {
        std::jthread command = startThread("Cleanup.toolCommand", [&] {
            ToolCleanOutcome answer = prepared.run ? prepared.run(stop) : ToolCleanOutcome{};
            std::lock_guard lock(mutex);
            outcome = std::move(answer);
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        while (!outcome) {
            if (done.wait_for(lock, std::chrono::milliseconds(500), [&] { return outcome.has_value(); }))
                break;
            if (!before || !freeingProgress)
                continue;
            lock.unlock();
            if (const auto free = freeSpace(folder))
                freeingProgress(item.id, std::clamp<std::int64_t>(*free - *before, 0, expected));
            lock.lock();
        }
    }
    return outcome.value_or(ToolCleanOutcome{ToolCleanOutcome::Kind::couldNotRun, {}});
}

HistoryResult<ItemResult> CleanupRunner::cleanWithTool(const ReviewItem& item, const HistorySession& session,
                                                       const RunningApplications& runningApplications,
                                                       const FreeingProgress& freeingProgress,
                                                       const std::stop_token& stop, ToolCheckGroup* group) {
    if (auto reason = revalidator.check(item, runningApplications()).reason())
        return recordWithoutActing(item, UnprocessedStatus::needsReview, *reason, session);
    ToolReadiness readiness = toolReadiness(item, group);
    if (auto problem = readiness.problem())
        return recordWithoutActing(item, UnprocessedStatus::needsReview, problem->reason(), session);
    const auto& prepared = std::get<PreparedToolCommand>(readiness.value);
    // Asked to stop while the tool was checked: it is not started.
    if (stop.stop_requested())
        return recordWithoutActing(item, UnprocessedStatus::skipped,
                                   CleanupReason{Code::cancelled, std::nullopt}, session);
    auto added = store.addItem(newHistoryItem(item), session.id, now());
    if (!added)
        return std::unexpected(added.error());
    const std::optional<std::int64_t> before = toolFolderBytes(item);
    const ToolCleanOutcome ran = runPrepared(item, prepared, freeingProgress, stop);

    ItemOutcome outcome = ItemOutcome::cleanedByTool();
    std::optional<CleanupReason> reason;
    std::optional<std::int64_t> freed;
    switch (ran.kind) {
    case ToolCleanOutcome::Kind::succeeded:
        freed = toolFreedBytes(item, before);
        outcome = ItemOutcome::cleanedByTool(freed);
        break;
    case ToolCleanOutcome::Kind::failed: {
        const std::string message = withoutURLCredentials(ran.message);
        reason = CleanupReason{Code::toolFailed, message.empty() ? std::nullopt : std::optional(message)};
        outcome = ItemOutcome::failed(reason->description());
        break;
    }
    case ToolCleanOutcome::Kind::timedOut:
        // Ended by the stop, or by its time-out: either way it may have done part of its work. A
        // command the stop cut had begun, as one a kill cut has.
        reason = CleanupReason{stop.stop_requested() ? Code::interruptedToolCommand : Code::toolTimedOut,
                               std::nullopt};
        outcome = ItemOutcome::unknown(reason->description());
        break;
    case ToolCleanOutcome::Kind::couldNotRun:
        reason = CleanupReason{Code::toolCouldNotRun, std::nullopt};
        outcome = ItemOutcome::failed(reason->description());
        break;
    }
    auto recorded = store.recordOutcome(outcome, added->id, now());
    if (!recorded)
        return std::unexpected(recorded.error());
    ItemResult result = resultOf(item, *recorded, std::move(reason), freed);
    result.trashPath.reset();
    return result;
}

CleanupRunResult CleanupRunner::run(const std::vector<ReviewItem>& items,
                                    const RunningApplications& runningApplications, const Progress& progress,
                                    const FreeingProgress& freeingProgress, std::stop_token stop) {
    const std::vector<const ReviewItem*> ordered = orderedItems(items);
    if (ordered.empty())
        return {CleanupRunResult::NothingSelected{}};
    // The mount table is read once for the run and again only after a mount came or went.
    const MountWatch::Scope mounts;

    // Flatpak apps this run removes first: their data's absent-app guard is checked at its own
    // turn, after the removal, and not now, when the app is of course still installed.
    std::set<std::string> removedFirst;
    for (const ReviewItem* item : ordered)
        if (isFlatpakApp(*item))
            removedFirst.insert(flatpakAppID(*item));
    std::vector<ItemCheck> checks;
    const auto running = runningApplications();
    // The tools are asked about all the objects at once: one answer of each engine serves them all.
    const std::unique_ptr<ToolCheckGroup> checking = tools ? tools->beginGroup() : nullptr;
    std::optional<VolumeIdentity::Scope> volumes;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        // The volumes are read once per stretch of items, as the groups read them.
        if (i % GroupPace::defaultItemLimit == 0) {
            volumes.reset();
            volumes.emplace();
        }
        const ReviewItem& item = *ordered[i];
        Revalidation answer = Revalidation::of(Revalidation::Kind::ok);
        if (item.requiresAbsentApp && item.requiresAbsentApp->flatpakOnly &&
            removedFirst.contains(item.requiresAbsentApp->identifier)) {
            ReviewItem waiting = item;
            waiting.requiresAbsentApp.reset();
            answer = revalidator.check(waiting, running);
        } else {
            answer = revalidator.check(item, running);
        }
        if (answer.isOK() && item.action == RuleAction::toolCommand) {
            if (auto problem = toolReadiness(item, checking.get()).problem())
                answer = Revalidation::toolUnavailable(std::move(*problem));
        }
        if (!answer.isOK())
            checks.push_back({item, std::move(answer)});
    }
    volumes.reset(); // each group reads the volumes afresh
    if (!checks.empty())
        return {CleanupRunResult::NeedsReview{std::move(checks)}};

    auto session = store.beginSession(source, now());
    if (!session)
        return {CleanupRunResult::HistoryUnavailable{describe(session.error())}};

    CleanupReport report{*session, {}, std::nullopt};
    const auto total = static_cast<std::int64_t>(ordered.size());
    const Deliver deliver = [&](ItemResult result) {
        report.results.push_back(std::move(result));
        if (progress)
            progress(CleanupProgress{static_cast<std::int64_t>(report.results.size()), total,
                                     report.results.back()});
    };
    GroupPace pace(moveGroupItems);
    std::optional<MovedGroup> moved; // outcomes not yet written
    // Tool objects of one kind are checked again as one group, whose answer is asked once the
    // kinds before them are gone: removing a container changes no other container, but frees the
    // volumes and images it used.
    std::unique_ptr<ToolCheckGroup> acting;
    std::optional<int> actingRank;
    std::size_t next = 0;
    const auto stopped = [&](const HistoryResult<void>& step) {
        if (step)
            return false;
        // The session stays open; the next history load settles it.
        report.historyError = describe(step.error());
        return true;
    };
    while (next < ordered.size()) {
        HistoryResult<void> step;
        if (stop.stop_requested()) {
            step = recordMoved(moved, deliver);
            if (step)
                step = recordCancelled(ordered, next, *session, deliver);
        } else if (ordered[next]->action == RuleAction::toolCommand) {
            // A tool's command is a group of its own: it records and acts alone.
            step = recordMoved(moved, deliver);
            if (actingRank != toolRank(*ordered[next])) {
                actingRank = toolRank(*ordered[next]);
                acting = tools ? tools->beginGroup() : nullptr;
            }
            if (step) {
                auto result = cleanWithTool(*ordered[next], *session, runningApplications, freeingProgress,
                                            stop, acting.get());
                ++next;
                if (result)
                    deliver(std::move(*result));
                else
                    step = std::unexpected(result.error());
            }
        } else {
            step = moveGroup(ordered, next, *session, runningApplications, stop, deliver, pace, moved);
        }
        if (stopped(step))
            return {CleanupRunResult::Finished{std::move(report)}};
    }
    if (stopped(recordMoved(moved, deliver)))
        return {CleanupRunResult::Finished{std::move(report)}};
    auto finished = store.finishSession(session->id, now(), false);
    if (finished)
        report.session = std::move(*finished);
    else // reported, not dropped: the caller must know the session is still open
        report.historyError = describe(finished.error());
    return {CleanupRunResult::Finished{std::move(report)}};
}

} // namespace kelvarin
