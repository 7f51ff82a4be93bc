#pragma once

#include "FileSystemPrimitives/EventChannel.h"
#include "StorageEngine/EventTranslator.h"
#include "StorageEngine/FolderChanges.h"
#include "StorageEngine/WatchPlan.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin {

// The live sequence of folder changes over a watcher's channel. Each iteration translates with a
// translator of its own; the sequence ends when the channel ends.
class ChangeBatches {
public:
    class Iterator {
    public:
        // The next delivered changes; none once the channel has ended (or `stop` was requested).
        std::optional<FolderChanges> next(std::stop_token stop = {});

    private:
        friend class ChangeBatches;
        Iterator(std::shared_ptr<EventChannel> batches, const WatchPlan& plan)
            : batches_(std::move(batches)), translator_(plan) {}

        std::shared_ptr<EventChannel> batches_;
        EventTranslator translator_;
    };

    ChangeBatches(std::shared_ptr<EventChannel> batches, WatchPlan plan)
        : batches_(std::move(batches)), plan_(std::move(plan)) {}

    Iterator iterate() const { return Iterator(batches_, plan_); }
    const WatchPlan& plan() const { return plan_; }

    // The names of the folder's direct subfolders that are not mount points, in listing order;
    // none when it cannot be listed.
    static std::optional<std::vector<std::string>> subfolderNames(const std::string& path);

private:
    std::shared_ptr<EventChannel> batches_;
    WatchPlan plan_;
};

} // namespace kelvarin
