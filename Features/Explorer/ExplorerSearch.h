#pragma once

#include "Features/Explorer/ExplorerFilter.h"
#include "Features/Explorer/ExplorerOrder.h"
#include "Features/Explorer/FoldedText.h"
#include "Rules/LargeFileKind.h"
#include "Rules/LargePackage.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// A search text with "/": names of consecutive folders, the first matched at its end, the middle
// ones whole and the last at its start.
struct PathQuery {
    std::vector<FoldedText> components;

    // None without a "/" or with more than 63 pieces.
    static std::optional<PathQuery> make(std::string_view query);
    // The path state of a node from the state its parent handed down: bit 0, the whole path
    // matched at or above it; bit k, pieces 0 to k - 1 matched ending at the parent.
    std::uint64_t advance(std::uint64_t state, std::string_view name) const;

    friend bool operator==(const PathQuery&, const PathQuery&) = default;
};

// Kinds of files and package folders, looked up once per extension for one search.
class KindLookup {
public:
    explicit KindLookup(const FileTypeLookup& types) : types_(types) {}

    LargeFileKind kind(std::string_view fileName);
    bool isPackage(std::string_view folderName);
    static std::optional<std::string_view> fileExtension(std::string_view name);

private:
    const FileTypeLookup& types_;
    std::unordered_map<std::string, LargeFileKind> kinds_;
    LargePackage::Cache packages_;
};

// The items below a folder that satisfy a filter: the first 2,000 in the Explorer's order and the
// count of all. Reads only its inputs: any thread.
namespace ExplorerSearch {

inline constexpr std::size_t limit = 2'000;

struct Result {
    std::vector<NodeID> nodes;
    std::int64_t total = 0;
    friend bool operator==(const Result&, const Result&) = default;
};

// `cancelled` is asked before the first node and every 4,096 nodes; a cancelled search returns
// what it had, which the caller drops.
Result run(const ScanTree& tree, NodeID root, const ExplorerFilter& filter, const ExplorerOrder& order,
           std::chrono::system_clock::time_point now, const std::function<bool()>& cancelled,
           const FileTypeLookup& types);

} // namespace ExplorerSearch

// What the Explorer shows of its search: the last result, and whether a newer one is on its way.
struct ExplorerSearchState {
    ExplorerSearch::Result result;
    bool isRunning = false;
    friend bool operator==(const ExplorerSearchState&, const ExplorerSearchState&) = default;
};

} // namespace kelvarin
