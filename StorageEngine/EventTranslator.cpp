/*
 * Sorts each raw event of a batch into a plain change, a drop, a notice or a replay end, and
 * collects the results in one Output. The highest event id carries over from batch to batch, while
 * everything else starts fresh. Drops go through a separate path that decides between a lost
 * stream, a deep change and a full rescan.
 */
#include "StorageEngine/EventTranslator.h"

#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>
#include <string_view>

namespace kelvarin {

namespace {

void addOnce(std::vector<std::int64_t>& list, std::int64_t value) {
    if (std::ranges::find(list, value) == list.end())
        list.push_back(value);
}

} // namespace

EventTranslator::Output EventTranslator::translate(const EventBatch& batch) {
    Output out;
    out.mark = batch.mark;
    // Recorded before the events are read, so this reason wins over an id wrap in the same batch.
    if (batch.overflowed)
        out.changes.requestFullRescan(WatchRescanReason::readerFellBehind());
    const std::string* previous = nullptr;
    for (const RawEvent& event : batch.events) {
        if (event.flags.contains(EventFlags::eventIDsWrapped) && !out.changes.fullRescan)
            out.changes.fullRescan = WatchRescanReason::eventIDsWrapped();
        // Handled before the id is counted, so the id of a replay's end never raises
        // highestEventID. Ids of notices and drops do count.
        if (event.flags.contains(EventFlags::historyDone)) {
            addOnce(out.finishedReplays, batch.stream);
            continue;
        }
        highestEventID = std::max(highestEventID, event.id);
        if (event.flags.intersects(EventFlags::notices))
            continue;
        if (event.flags.intersects(EventFlags::needsScan)) {
            handleDrop(event, batch.stream, out);
            continue;
        }
        // Only a run of equal paths is cut short here: for A, A, B, A the second A is skipped and
        // the last is inserted again, which the folder map absorbs.
        if (previous != nullptr && *previous == event.path)
            continue;
        previous = &event.path;
        if (const auto folder = plan.scope.scanPath(event.path))
            out.changes.insert(*folder, FolderChanges::Depth::shallow);
    }
    out.changes.highestEventID = highestEventID;
    return out;
}

void EventTranslator::handleDrop(const RawEvent& event, std::int64_t stream, Output& out) const {
    const std::string_view trimmed = trimSlashes(event.path);
    const bool kernel = event.flags.contains(EventFlags::kernelDropped);
    // hasStream comes first because the stream number is used as an index. A match means the drop
    // hit the stream's own root.
    if (plan.hasStream(stream) && trimmed == plan.streams[static_cast<std::size_t>(stream)].devicePath) {
        if (kernel) {
            out.changes.requestFullRescan(WatchRescanReason::eventsDropped(EventLoss::kernel));
            return;
        }
        // A root drop without the kernel flag marks the stream as lost rather than asking for a
        // rescan. With userDropped on stream 1, both lists gain 1.
        addOnce(out.lostStreams, stream);
        if (event.flags.contains(EventFlags::userDropped))
            addOnce(out.deliveryLosses, stream);
        return;
    }
    // A path that does not map into the scan keeps its device form with a leading slash, so
    // watchedPaths can still relate it to the scope.
    const std::string folder = plan.scope.scanPath(event.path).value_or("/" + std::string(trimmed));
    for (const auto& watched : plan.scope.watchedPaths(folder)) {
        if (watched == plan.scope.scanRoot) {
            out.changes.requestFullRescan(
                WatchRescanReason::eventsDropped(kernel ? EventLoss::kernel : EventLoss::aboveScanRoot));
        } else {
            out.changes.insert(watched, FolderChanges::Depth::deep);
        }
    }
}

} // namespace kelvarin
