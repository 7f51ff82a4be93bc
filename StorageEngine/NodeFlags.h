/*
 * Packs a node's kind and its flags into one 16-bit value that is tested and combined with set
 * operations. The kind is a number in the low two bits, while each named constant owns a single
 * bit above them. The set operations work on the raw bits and treat the kind bits like the others,
 * so a value should receive its kind once, from `ofKind`, and then be joined with constants.
 */
#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace kelvarin {

// What a node is; held in the low two bits of its flags.
enum class NodeKind : std::uint16_t { file = 0, directory = 1, symbolicLink = 2, other = 3 };

// Lets a raw number be checked before the cast; a value such as 4 gives none instead of an
// enumerator that does not exist.
constexpr std::optional<NodeKind> nodeKindFromRaw(std::uint16_t raw) {
    if (raw > 3)
        return std::nullopt;
    return static_cast<NodeKind>(raw);
}

// The four kinds use up both bits, so a fifth would need a wider mask in `kind()` as well as a row
// here.
template <>
inline constexpr auto enumNames<NodeKind> = nameTable<NodeKind>({
    {NodeKind::file, "file"},
    {NodeKind::directory, "directory"},
    {NodeKind::symbolicLink, "symbolicLink"},
    {NodeKind::other, "other"},
});

// The kind (bits 0-1) and the flags of one scan-tree node. Bits 0x4000 and 0x8000 stay 0.
struct NodeFlags {
    std::uint16_t rawValue = 0;

    constexpr NodeFlags() = default;
    constexpr explicit NodeFlags(std::uint16_t raw) : rawValue(raw) {}
    // Members are ORed, so repeats change nothing, but two kinds in one list blend: directory (1)
    // with symbolicLink (2) reads back as other (3).
    constexpr NodeFlags(std::initializer_list<NodeFlags> members) {
        for (NodeFlags member : members)
            rawValue |= member.rawValue;
    }
    static constexpr NodeFlags ofKind(NodeKind kind) { return NodeFlags(static_cast<std::uint16_t>(kind)); }

    // Only declared here, since a constant of the struct's own type cannot be initialized until
    // the struct is complete; the definitions follow it.
    static const NodeFlags aggregate;
    static const NodeFlags hardLinkDuplicate;
    static const NodeFlags mayShareBlocks;
    static const NodeFlags dataless;
    static const NodeFlags sparse;
    static const NodeFlags unreadable;
    static const NodeFlags mountPoint;
    static const NodeFlags firmlink;
    static const NodeFlags interrupted;
    static const NodeFlags compressed;
    static const NodeFlags purgeable;
    static const NodeFlags subtreeIncomplete;

    // For example 0x0101, a directory with `mountPoint`, masks to 1.
    constexpr NodeKind kind() const { return static_cast<NodeKind>(rawValue & 3); }
    constexpr bool isDirectory() const { return kind() == NodeKind::directory; }
    // Since the kind file is 0, this holds for a plain file without flags and not for a directory
    // without flags.
    constexpr bool isEmpty() const { return rawValue == 0; }
    // True when every bit of `other` is set here.
    constexpr bool contains(NodeFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    // One shared bit is enough, and an empty operand gives false, whereas `contains` is true for
    // an empty argument.
    constexpr bool intersects(NodeFlags other) const { return (rawValue & other.rawValue) != 0; }
    constexpr bool isSubset(NodeFlags of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isDisjoint(NodeFlags with) const { return (rawValue & with.rawValue) == 0; }
    constexpr void insert(NodeFlags other) { rawValue |= other.rawValue; }
    // The complement is computed as an int with its high bits set; the cast brings it back to 16
    // bits.
    constexpr void remove(NodeFlags other) { rawValue &= static_cast<std::uint16_t>(~other.rawValue); }

    friend constexpr NodeFlags operator|(NodeFlags a, NodeFlags b) {
        return NodeFlags(static_cast<std::uint16_t>(a.rawValue | b.rawValue));
    }
    friend constexpr NodeFlags operator&(NodeFlags a, NodeFlags b) {
        return NodeFlags(static_cast<std::uint16_t>(a.rawValue & b.rawValue));
    }
    friend constexpr NodeFlags operator^(NodeFlags a, NodeFlags b) {
        return NodeFlags(static_cast<std::uint16_t>(a.rawValue ^ b.rawValue));
    }
    // Set difference, not arithmetic: 0x0105 - 0x0100 is 0x0005, and taking 0x0100 away again
    // changes nothing.
    friend constexpr NodeFlags operator-(NodeFlags a, NodeFlags b) {
        return NodeFlags(static_cast<std::uint16_t>(a.rawValue & ~b.rawValue));
    }
    constexpr NodeFlags& operator|=(NodeFlags other) {
        rawValue |= other.rawValue;
        return *this;
    }
    friend constexpr bool operator==(NodeFlags, NodeFlags) = default;
};

// Each constant is one distinct bit outside the kind mask, so joining constants to a value leaves
// its `kind()` as it was.
inline constexpr NodeFlags NodeFlags::aggregate(std::uint16_t{0x0004});
inline constexpr NodeFlags NodeFlags::hardLinkDuplicate(std::uint16_t{0x0008});
inline constexpr NodeFlags NodeFlags::mayShareBlocks(std::uint16_t{0x0010});
inline constexpr NodeFlags NodeFlags::dataless(std::uint16_t{0x0020});
inline constexpr NodeFlags NodeFlags::sparse(std::uint16_t{0x0040});
inline constexpr NodeFlags NodeFlags::unreadable(std::uint16_t{0x0080});
inline constexpr NodeFlags NodeFlags::mountPoint(std::uint16_t{0x0100});
inline constexpr NodeFlags NodeFlags::firmlink(std::uint16_t{0x0200});
inline constexpr NodeFlags NodeFlags::interrupted(std::uint16_t{0x0400});
inline constexpr NodeFlags NodeFlags::compressed(std::uint16_t{0x0800});
inline constexpr NodeFlags NodeFlags::purgeable(std::uint16_t{0x1000});
inline constexpr NodeFlags NodeFlags::subtreeIncomplete(std::uint16_t{0x2000});

} // namespace kelvarin
