#pragma once

#include "Cleanup/ReviewItem.h"

#include <cstdint>
#include <optional>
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

} // namespace kelvarin::test
