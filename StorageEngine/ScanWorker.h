#pragma once

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "FileSystemPrimitives/DirectoryReading.h"
#include "StorageEngine/DirectoryJob.h"
#include "StorageEngine/ScanShared.h"
#include "StorageEngine/SmallFileAggregate.h"
#include "StorageEngine/WorkerOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvarin {

// One worker thread of a full scan: takes folders from the shared queue, lists each with its own
// reader into its own fragment (small files folded per folder, multiply-linked files counted
// once), reports every listing to the preview and queues the subfolders it finds.
class ScanWorker final {
public:
    ScanWorker(ScanShared& shared, std::unique_ptr<DirectoryReading> reader, std::int32_t index);

    // Runs until the queue is drained; then output() holds everything this worker produced.
    void run();
    WorkerOutput& output() { return output_; }

    // The folder's bytes, then "/" unless empty or already ending in one, then the name.
    static std::string joinPath(std::string_view folder, std::string_view name);

private:
    struct Accumulator {
        NodeID folder;
        std::int64_t files = 0;
        std::int64_t filesShared = 0; // of `files`, those already added to the scan's count
        std::int64_t folders = 0;
        std::int64_t allocated = 0;
        bool hasUnreadableEntries = false;
        SmallFileAggregate aggregate;
        // The fragment ran out of room: the rest of the listing is dropped.
        bool full = false;
    };

    void list(DirectoryJob& job);
    void recordNotListed(const DirectoryJob& job);
    void visit(const DirectoryJob& job, const DirectoryEntry& entry, std::string_view name);
    // Adds the files counted so far to the scan's count, every few hundred of a large folder, so
    // the counter moves before the first large folder is done.
    void shareFiles(bool folderDone);

    ScanShared& shared_;
    std::unique_ptr<DirectoryReading> reader_;
    WorkerOutput output_;
    // State of the listing in progress.
    Accumulator accumulator_;
    NodeID firstChild_;
    bool reportsFolders_ = false;
    std::vector<DirectoryJob> newJobs_;
    PreviewUpdate update_;
};

} // namespace kelvarin
