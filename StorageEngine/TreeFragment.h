#pragma once

#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One thread's share of a scan tree: parallel arrays, one element per node, and one pool of
// name bytes. Only its owning thread appends to it while a scan or update builds it.
struct TreeFragment {
    static constexpr std::uint32_t maxNodes = 0x7FFFFFFu; // indices 0 ... 0x7FFFFFE
    static constexpr std::uint64_t maxNameBytes = 0xFFFFFFFFull;
    static constexpr std::uint32_t maxFragments = 32;

    std::int32_t id = 0;
    std::vector<NodeID> parent;
    std::vector<NodeID> childStart;
    std::vector<std::uint32_t> childCount;
    std::vector<std::int64_t> allocated;
    std::vector<std::int64_t> logical;
    std::vector<std::uint32_t> itemCount;
    std::vector<std::uint32_t> modified;
    std::vector<std::uint32_t> nameOffset;
    std::vector<std::uint16_t> nameLength;
    std::vector<NodeFlags> flags;
    // Names as the file system returned them: raw bytes, no separators, no terminators.
    std::string names;

    TreeFragment() = default;
    explicit TreeFragment(std::int32_t fragmentID) : id(fragmentID) {}

    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(parent.size()); }
    // Whether one more node with a name of `nameBytes` bytes fits the identifier layout. Asked
    // for every listed entry, so it stays inline.
    bool hasRoomFor(std::size_t nodes = 1, std::size_t nameBytes = 0) const {
        if (id < 0 || static_cast<std::uint32_t>(id) >= maxFragments)
            return false;
        if (nodeCount() + static_cast<std::uint64_t>(nodes) > maxNodes)
            return false;
        return names.size() + static_cast<std::uint64_t>(nameBytes) <= maxNameBytes;
    }

    // Appends a node without children. Returns NodeID::none() and appends nothing when the fragment
    // is full or its id is outside 0...31; callers check hasRoomFor first.
    NodeID append(NodeID parentID, NodeFlags nodeFlags, std::int64_t allocatedBytes,
                  std::int64_t logicalBytes, std::uint32_t items, std::int64_t modificationSeconds,
                  std::string_view name);
    NodeID copyNode(std::uint32_t sourceIndex, const TreeFragment& source, NodeID newParent);
    // Appends every node of `source`, rewriting ids of folded fragments (at or above
    // `firstFolded`) through `starts` into this fragment, numbered `destination`.
    void appendRemapped(const TreeFragment& source, std::uint32_t firstFolded,
                        std::span<const std::uint32_t> starts, std::uint32_t destination);

    bool nameEquals(std::uint32_t index, std::string_view text) const { return nameBytes(index) == text; }
    std::string_view nameBytes(std::uint32_t index) const {
        return std::string_view(names).substr(nameOffset[index], nameLength[index]);
    }
    void reserve(std::size_t nodes, std::size_t nameBytes);
    // Bytes reserved by the eleven arrays (capacity times element width).
    std::int64_t storageBytes() const;

    friend bool operator==(const TreeFragment&, const TreeFragment&) = default;
};

} // namespace kelvarin
