#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kelvarin {

// Names one node of a scan tree: the fragment in the top five bits, the index inside it in the
// low 27. Ordered by raw value, so ids sort by fragment, then index.
struct NodeID {
    static constexpr std::uint32_t indexBits = 27;
    static constexpr std::uint32_t indexMask = 0x7FFFFFFu;
    // No fragment ever holds index 0x7FFFFFF, so this can never name a real node.
    static constexpr std::uint32_t noneRaw = 0xFFFFFFFFu;

    std::uint32_t raw = noneRaw;

    static constexpr NodeID make(std::uint32_t fragment, std::uint32_t index) {
        return NodeID{(fragment << indexBits) | (index & indexMask)};
    }
    static constexpr NodeID none() { return NodeID{noneRaw}; }

    constexpr std::uint32_t fragment() const { return raw >> indexBits; }
    constexpr std::uint32_t index() const { return raw & indexMask; }
    constexpr bool isNone() const { return raw == noneRaw; }

    friend constexpr bool operator==(NodeID, NodeID) = default;
    friend constexpr auto operator<=>(NodeID, NodeID) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::NodeID> {
    std::size_t operator()(kelvarin::NodeID id) const noexcept { return std::hash<std::uint32_t>{}(id.raw); }
};
