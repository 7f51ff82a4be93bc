#pragma once

#include "StorageEngine/FolderChanges.h"
#include "StorageEngine/ScanTree.h"
#include "StorageEngine/WatchScope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The streams that together watch a scope. Stream 0 watches the whole scan root; a split plan
// carves the largest subtrees of a finished scan into streams of their own, so losing one stream's
// events costs a rescan of its region only.
struct WatchPlan {
    struct Stream {
        std::string root;       // as seen from "/"
        std::string devicePath; // relative to the device's root; empty for the device's root
        std::optional<std::int64_t> parent;
        friend bool operator==(const Stream&, const Stream&) = default;
    };

    WatchScope scope;
    // A stream's position is its number: its event stream's tag.
    std::vector<Stream> streams;

    static WatchPlan single(const WatchScope& scope);
    static WatchPlan split(const WatchScope& scope, const ScanTree& tree, std::int64_t maxStreams,
                           std::int64_t minFiles);

    bool hasStream(std::int64_t number) const {
        return number >= 0 && number < static_cast<std::int64_t>(streams.size());
    }
    std::vector<std::string> childRoots(std::int64_t number) const;
    // What makes up for a stream whose events were lost; `subfolderNames` are the names of the
    // stream root's subfolders as listed now, or none when they could not be listed.
    FolderChanges lostStreamChanges(std::int64_t number, bool deliveryLoss,
                                    const std::optional<std::vector<std::string>>& subfolderNames) const;

    friend bool operator==(const WatchPlan&, const WatchPlan&) = default;
};

} // namespace kelvarin
