#pragma once

#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/Scanner.h"
#include "tests/Support/FakeDirectoryReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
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

// Folders holding a link of a multiply-linked file, and all their ancestors, by path.
inline std::set<std::string> linkHolders(const ScanResult& result) {
    std::set<std::string> holders;
    if (!result.hardLinks)
        return holders;
    for (const NodeID site : result.hardLinks->linkSites) {
        if (!result.tree.isLive(site))
            continue;
        for (auto up = result.tree.parent(site); up; up = result.tree.parent(*up))
            holders.insert(result.tree.path(*up));
    }
    return holders;
}

// Every live node by path, with what a fresh scan must agree on. Which link of a multiply-linked
// file carries its bytes may differ between scans, so sizes inside and of the `unsized` folders
// (those holding links) are left out; the root's totals are compared on their own.
inline std::map<std::string, std::string> describeTree(const ScanTree& tree,
                                                       const std::set<std::string>& unsized = {}) {
    std::map<std::string, std::string> facts;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        NodeFlags flags = tree.flags(node);
        const bool folder = flags.isDirectory();
        std::string key = tree.path(node);
        const auto up = tree.parent(node);
        const bool sized = folder ? !unsized.contains(key) : !(up && unsized.contains(tree.path(*up)));
        if (flags.contains(NodeFlags::aggregate))
            key += " [aggregate]";
        std::string value = std::string(name(flags.kind())) +
                            " items=" + std::to_string(tree.itemCount(node)) +
                            " time=" + std::to_string(tree.modificationSeconds(node));
        if (sized) {
            value += " allocated=" + std::to_string(tree.allocatedSize(node)) +
                     " logical=" + std::to_string(tree.logicalSize(node));
        } else {
            flags.remove(NodeFlags::hardLinkDuplicate);
        }
        value += " flags=" + std::to_string(flags.rawValue);
        facts[key] = value;
        for (const NodeID child : tree.children(node))
            stack.push_back(child);
    }
    return facts;
}

// The multiset of (device, file) sightings of an index: node ids differ between scans, files do not.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> indexedFiles(const HardLinkIndex& index) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> files;
    for (std::size_t k = 0; k < index.fileIDs.size(); ++k)
        files.emplace_back(index.devices[k], index.fileIDs[k]);
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::string> inaccessiblePaths(const ScanResult& result) {
    std::vector<std::string> paths;
    for (const auto& item : result.inaccessible)
        paths.push_back(item.path + " " + describe(item.reason));
    return paths;
}

// The updated result must describe the disk exactly as a fresh full scan (by `scanner`) does.
inline void expectSameAsFreshScan(const ScanResult& updated, const Scanner& scanner = Scanner{}) {
    ScanConfiguration configuration = fixtureConfiguration(updated.tree.rootPath);
    configuration.firmlinks = updated.configuration.firmlinks;
    const ScanResult fresh = scanner.scan(configuration);
    std::set<std::string> unsized = linkHolders(updated);
    unsized.merge(linkHolders(fresh));
    EXPECT_EQ(describeTree(updated.tree, unsized), describeTree(fresh.tree, unsized));
    EXPECT_EQ(updated.fileCount, fresh.fileCount);
    EXPECT_EQ(updated.directoryCount, fresh.directoryCount);
    EXPECT_EQ(updated.tree.allocatedSize(updated.tree.root), fresh.tree.allocatedSize(fresh.tree.root));
    EXPECT_EQ(updated.tree.logicalSize(updated.tree.root), fresh.tree.logicalSize(fresh.tree.root));
    EXPECT_EQ(updated.tree.itemCount(updated.tree.root), fresh.tree.itemCount(fresh.tree.root));
    EXPECT_EQ(inaccessiblePaths(updated), inaccessiblePaths(fresh));
    EXPECT_EQ(updated.mountPoints, fresh.mountPoints);
    EXPECT_EQ(updated.tree.liveNodeCount(), fresh.tree.nodeCount());
    EXPECT_FALSE(updated.isPartial);
}

inline UpdateOptions fixtureOptions() {
    return UpdateOptions{50'000, std::nullopt, ScanConfiguration::Priority::utility};
}

} // namespace kelvarin::test
