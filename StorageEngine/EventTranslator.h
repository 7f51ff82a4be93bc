#pragma once

#include "FileSystemPrimitives/EventBatch.h"
#include "StorageEngine/FolderChanges.h"
#include "StorageEngine/WatchPlan.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarin {

// Turns one batch of raw events into folder changes: plain events become shallow changes of their
// folder, drops become deep changes or lost streams, notices are ignored. One translator belongs
// to one consumer.
struct EventTranslator {
    struct Output {
        // highestEventID is the translator's after the batch; no safe id, no lost streams.
        FolderChanges changes;
        // Streams whose root received a drop (not a kernel drop), in order of first appearance.
        std::vector<std::int64_t> lostStreams;
        // Those of lostStreams whose root drop was a delivery loss.
        std::vector<std::int64_t> deliveryLosses;
        std::vector<std::int64_t> finishedReplays;
        std::optional<std::uint64_t> mark;

        friend bool operator==(const Output&, const Output&) = default;
    };

    WatchPlan plan;
    std::uint64_t highestEventID = 0;

    explicit EventTranslator(WatchPlan plan) : plan(std::move(plan)) {}

    Output translate(const EventBatch& batch);

private:
    void handleDrop(const RawEvent& event, std::int64_t stream, Output& out) const;
};

} // namespace kelvarin
