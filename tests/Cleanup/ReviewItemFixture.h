#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ReviewItem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelvarin::test {

// A selectable item at `path` on volume "VOL" with its own inode; fields a test cares about are
// set on the returned value.
inline ReviewItem itemAt(std::string path, std::uint64_t inode, std::int64_t bytes = 100) {
    ReviewItem item;
    item.id = Uuid::random();
    item.url = FileURL::fromPath(std::move(path));
    item.fileIdentity = FileIdentity{"VOL", inode, bytes, 10.5};
    item.source = ModuleID::systemCleanup;
    item.allocatedSize = bytes;
    item.estimatedReclaim = bytes;
    item.risk = Risk::low;
    item.confidence = Confidence::high;
    item.action = RuleAction::moveToTrash;
    item.evidence = {"A cache."};
    item.scannedAt = 1000.25;
    return ReviewItem::make(std::move(item));
}

// A selected hand-picked file that goes to the Trash, measured on disk as the Large Files section
// measures it.
inline ReviewItem measuredItem(const std::filesystem::path& path) {
    const auto measured = FileIdentityReader{}.measure(path.string());
    if (!measured || !*measured)
        throw std::runtime_error("cannot measure " + path.string());
    ReviewItem item;
    item.id = Uuid::random();
    item.url = FileURL::fromPath(path.string());
    item.fileIdentity = (*measured)->identity;
    item.changeTime = (*measured)->changeTime;
    item.allocatedSize = (*measured)->identity.size;
    item.source = ModuleID::largeFiles;
    item.risk = Risk::low;
    item.confidence = Confidence::high;
    item.action = RuleAction::moveToTrash;
    return ReviewItem::make(std::move(item), true);
}

} // namespace kelvarin::test
