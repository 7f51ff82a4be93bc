#pragma once

#include "StorageEngine/NodeID.h"
#include "StorageEngine/PreviewUpdate.h"
#include "StorageEngine/ScanPreview.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kelvarin {

// Keeps the live picture of a running scan: one entry per shown folder (depth 0 to maxDepth, at
// most maxNodes), updated once per listing. Deeper folders, and every folder met once the
// recorder is full, are counted into their nearest shown ancestor.
class PreviewRecorder final {
public:
    PreviewRecorder(std::int64_t maxDepth, std::int64_t maxNodes);
    PreviewRecorder(const PreviewRecorder&) = delete;
    PreviewRecorder& operator=(const PreviewRecorder&) = delete;

    std::int64_t maxDepth() const { return maxDepth_; }
    std::int64_t maxNodes() const { return maxNodes_; }

    // Names entry 0 before any listing: the resolved root path and the root's node.
    void nameRoot(std::string rootPath, NodeID root);
    // Applies one listing's update and returns one slot per reported pending folder, in order.
    std::vector<std::int32_t> apply(const PreviewUpdate& update);
    ScanPreview snapshot() const;

private:
    struct Entry {
        std::int32_t parent = -1;
        std::string name;
        NodeID node;
        std::uint8_t depth = 0;
        std::int64_t allocated = 0;
        std::int64_t files = 0;
        std::int64_t pending = 0;
        bool unreadable = false;
        bool skipped = false;
        bool unknown = false;
        bool folded = false;
    };

    std::int64_t maxDepth_;
    std::int64_t maxNodes_;
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

} // namespace kelvarin
