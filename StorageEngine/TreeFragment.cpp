/*
 * Stores tree nodes as parallel arrays, where one index describes one node in all of them, and
 * keeps the names in a single byte pool addressed by offset and length. New and copied nodes go
 * through append(), while appendRemapped() takes over a whole fragment in bulk and rewrites its
 * ids and name offsets. Each of these must grow the arrays equally, because nodeCount() looks at
 * `parent` alone.
 */
#include "StorageEngine/TreeFragment.h"

#include <algorithm>
#include <limits>

namespace kelvarin {

namespace {

// Times before 1970 become 0 and those beyond 32 bits stop at the maximum instead of wrapping.
std::uint32_t clampSeconds(std::int64_t seconds) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Ids below `firstFolded` and none stay as they are. With firstFolded 5 and starts {100, 250},
// node 7 of fragment 6 becomes node 257 of `destination`.
NodeID remap(NodeID id, std::uint32_t firstFolded, std::span<const std::uint32_t> starts,
             std::uint32_t destination) {
    if (id.isNone() || id.fragment() < firstFolded)
        return id;
    return NodeID::make(destination, starts[id.fragment() - firstFolded] + id.index());
}

} // namespace

NodeID TreeFragment::append(NodeID parentID, NodeFlags nodeFlags, std::int64_t allocatedBytes,
                            std::int64_t logicalBytes, std::uint32_t items, std::int64_t modificationSeconds,
                            std::string_view name) {
    // The offset must stay addressable; the name itself may run past it, as long names are clipped.
    if (id < 0 || static_cast<std::uint32_t>(id) >= maxFragments || nodeCount() >= maxNodes ||
        names.size() >= maxNameBytes) {
        return NodeID::none();
    }
    // Read before the first push_back, which already raises nodeCount().
    const std::uint32_t index = nodeCount();
    parent.push_back(parentID);
    childStart.push_back(NodeID::none());
    childCount.push_back(0);
    allocated.push_back(allocatedBytes);
    logical.push_back(logicalBytes);
    itemCount.push_back(items);
    modified.push_back(clampSeconds(modificationSeconds));
    // The pool's size before the name is added is the name's offset.
    nameOffset.push_back(static_cast<std::uint32_t>(names.size()));
    // The length has 16 bits: a name of 70000 bytes reads back as its first 65535. All its bytes
    // still enter the pool, and the next offset follows from the pool's size, so later names are
    // unaffected.
    nameLength.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF)));
    flags.push_back(nodeFlags);
    names.append(name);
    return NodeID::make(static_cast<std::uint32_t>(id), index);
}

// The copy starts with no children, because the source's range refers to old ids; the caller sets
// the new range once the children are copied.
NodeID TreeFragment::copyNode(std::uint32_t sourceIndex, const TreeFragment& source, NodeID newParent) {
    return append(newParent, source.flags[sourceIndex], source.allocated[sourceIndex],
                  source.logical[sourceIndex], source.itemCount[sourceIndex], source.modified[sourceIndex],
                  source.nameBytes(sourceIndex));
}

// Limits are not checked here, so the caller makes sure that nodes and names fit. `starts` needs
// an entry for each folded fragment that is referred to, and the one for `source` must equal
// nodeCount() at the time of this call, or ids will point at the wrong nodes.
void TreeFragment::appendRemapped(const TreeFragment& source, std::uint32_t firstFolded,
                                  std::span<const std::uint32_t> starts, std::uint32_t destination) {
    // Taken before the names are appended: with 500 bytes in the pool, a source offset of 10
    // becomes 510.
    const auto nameBase = static_cast<std::uint32_t>(names.size());
    const std::size_t count = source.parent.size();
    parent.reserve(parent.size() + count);
    childStart.reserve(childStart.size() + count);
    nameOffset.reserve(nameOffset.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        parent.push_back(remap(source.parent[i], firstFolded, starts, destination));
        childStart.push_back(remap(source.childStart[i], firstFolded, starts, destination));
        nameOffset.push_back(source.nameOffset[i] + nameBase);
    }
    // These columns hold no ids or offsets and are copied unchanged, in the same order as the loop
    // above.
    childCount.insert(childCount.end(), source.childCount.begin(), source.childCount.end());
    allocated.insert(allocated.end(), source.allocated.begin(), source.allocated.end());
    logical.insert(logical.end(), source.logical.begin(), source.logical.end());
    itemCount.insert(itemCount.end(), source.itemCount.begin(), source.itemCount.end());
    modified.insert(modified.end(), source.modified.begin(), source.modified.end());
    nameLength.insert(nameLength.end(), source.nameLength.begin(), source.nameLength.end());
    flags.insert(flags.end(), source.flags.begin(), source.flags.end());
    names.append(source.names);
}

void TreeFragment::reserve(std::size_t nodes, std::size_t nameBytes) {
    parent.reserve(nodes);
    childStart.reserve(nodes);
    childCount.reserve(nodes);
    allocated.reserve(nodes);
    logical.reserve(nodes);
    itemCount.reserve(nodes);
    modified.reserve(nodes);
    nameOffset.reserve(nodes);
    nameLength.reserve(nodes);
    flags.reserve(nodes);
    names.reserve(nameBytes);
}

// Counts capacity, so spare room is included. Arrays are grouped by element width: room for 100
// nodes in each takes 2400 + 1600 + 400 = 4400 bytes, plus the name pool.
std::int64_t TreeFragment::storageBytes() const {
    const auto four = parent.capacity() + childStart.capacity() + childCount.capacity() +
                      itemCount.capacity() + modified.capacity() + nameOffset.capacity();
    const auto eight = allocated.capacity() + logical.capacity();
    const auto two = nameLength.capacity() + flags.capacity();
    return static_cast<std::int64_t>(four * 4 + eight * 8 + two * 2 + names.capacity());
}

} // namespace kelvarin
