#pragma once

#include "FileSystemPrimitives/FakeDirectoryReader.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/Scanner.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::test {

// Files over one 4 KiB block get nodes of their own, so fixtures stay small.
inline constexpr std::int64_t fixtureThreshold = 5'000;

inline ScanConfiguration fixtureConfiguration(const std::string& root, std::int64_t concurrency = 2) {
    return ScanConfiguration(root, fixtureThreshold, concurrency, ScanConfiguration::Priority::userInitiated);
}

inline ScanResult scanFolder(const std::string& root, std::int64_t concurrency = 2) {
    return Scanner{}.scan(fixtureConfiguration(root, concurrency));
}

inline Scanner::ReaderFactory fakeReaders(std::shared_ptr<FakeDirectoryReader> fake) {
    return [fake] { return std::make_unique<FakeDirectoryReader>(*fake); };
}

// Every live node by path, with what a fresh scan must agree on. Which link of a multiply-linked
// file carries its bytes may differ between scans; `ignoreLinkOwnership` leaves those facts out
// for files and aggregates (folder totals are always compared).
inline std::map<std::string, std::string> describeTree(const ScanTree& tree, bool ignoreLinkOwnership = false) {
    std::map<std::string, std::string> facts;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        NodeFlags flags = tree.flags(node);
        const bool folder = flags.isDirectory();
        std::string key = tree.path(node);
        if (flags.contains(NodeFlags::aggregate)) key += " [aggregate]";
        std::string value = std::string(nodeKindName(flags.kind())) + " items=" + std::to_string(tree.itemCount(node)) +
                            " time=" + std::to_string(tree.modificationSeconds(node));
        if (folder || !ignoreLinkOwnership) {
            value += " allocated=" + std::to_string(tree.allocatedSize(node)) +
                     " logical=" + std::to_string(tree.logicalSize(node));
        } else {
            flags.remove(NodeFlags::hardLinkDuplicate);
        }
        value += " flags=" + std::to_string(flags.rawValue);
        facts[key] = value;
        for (const NodeID child : tree.children(node)) stack.push_back(child);
    }
    return facts;
}

// The multiset of (device, file) sightings of an index: node ids differ between scans, files do not.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> indexedFiles(const HardLinkIndex& index) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> files;
    for (std::size_t k = 0; k < index.fileIDs.size(); ++k) files.emplace_back(index.devices[k], index.fileIDs[k]);
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::string> inaccessiblePaths(const ScanResult& result) {
    std::vector<std::string> paths;
    for (const auto& item : result.inaccessible) paths.push_back(item.path + " " + describe(item.reason));
    return paths;
}

inline UpdateOptions fixtureOptions() { return UpdateOptions{50'000, std::nullopt, ScanConfiguration::Priority::utility}; }

}  // namespace kelvarin::test
