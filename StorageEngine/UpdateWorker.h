#pragma once

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "FileSystemPrimitives/DirectoryReading.h"
#include "StorageEngine/ListJob.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/SmallFileAggregate.h"
#include "StorageEngine/UpdateOutput.h"
#include "StorageEngine/UpdateSignals.h"
#include "StorageEngine/UpdateWork.h"
#include "StorageEngine/WorkQueue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

// The disk work of one update round: pops items until the queue is drained and lists folders, or
// confirms groups of sibling folders through their parent, into its own scratch fragment. It never
// touches the tree; the updater merges its output after the round.
class UpdateWorker final {
public:
    // `configuration` is the base scan's: its small-file threshold and the mount points it enters.
    UpdateWorker(WorkQueue<UpdateWork>& queue, UpdateSignals& signals, const ScanConfiguration& configuration,
                 std::unique_ptr<DirectoryReading> reader, std::uint32_t scratchFragment);

    void run();
    void list(const ListJob& job, const std::optional<DirectoryEntry>& entry);
    void probe(std::string_view parentPath, const std::vector<ListJob>& members);

    UpdateOutput& output() { return output_; }

    // mountPoint, firmlink and dataless, as a listing's entry shows them.
    static NodeFlags natureOf(const DirectoryEntry& entry);

private:
    struct Listing {
        NodeID folder;
        NodeID firstChild;
        const ListJob* job = nullptr;
        SmallFileAggregate aggregate;
        std::vector<UpdateWork> subfolders;
    };

    void visit(const DirectoryEntry& entry, std::string_view name);
    // The entry as the scan that made the tree saw it: a mount point it entered is a firmlink.
    DirectoryEntry asScanned(const DirectoryEntry& entry, std::string_view path) const;

    WorkQueue<UpdateWork>& queue_;
    UpdateSignals& signals_;
    ScanConfiguration configuration_;
    std::unique_ptr<DirectoryReading> reader_;
    UpdateOutput output_;
    Listing listing_;
};

} // namespace kelvarin
