#pragma once

#include <cstdint>

namespace kelvarin {

// What the breakdown needs to know about one node of a scan tree or a scan preview.
struct NodeTraits {
    std::uint8_t rawValue = 0;

    static const NodeTraits file;
    static const NodeTraits folder;
    static const NodeTraits aggregate;    // the small files of one folder folded together
    static const NodeTraits link;         // a symbolic link, or a hard link counted at another node
    static const NodeTraits unreadable;   // the folder could not be read
    static const NodeTraits unlisted;     // never listed: the scan was interrupted
    static const NodeTraits unknownBelow; // something below could not be read or was not listed
    static const NodeTraits counting;     // a preview folder whose size still grows

    constexpr bool contains(NodeTraits other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool intersects(NodeTraits other) const { return (rawValue & other.rawValue) != 0; }

    // Its bytes may be short of the truth.
    constexpr bool isLowerBound() const;
    // Never ranked or counted: folded files, links and unreadable folders.
    constexpr bool isPassedOver() const;
    constexpr bool isCounting() const;

    friend constexpr NodeTraits operator|(NodeTraits a, NodeTraits b) {
        return NodeTraits{static_cast<std::uint8_t>(a.rawValue | b.rawValue)};
    }
    constexpr NodeTraits& operator|=(NodeTraits other) {
        rawValue |= other.rawValue;
        return *this;
    }
    friend constexpr bool operator==(NodeTraits, NodeTraits) = default;
};

inline constexpr NodeTraits NodeTraits::file{0x01};
inline constexpr NodeTraits NodeTraits::folder{0x02};
inline constexpr NodeTraits NodeTraits::aggregate{0x04};
inline constexpr NodeTraits NodeTraits::link{0x08};
inline constexpr NodeTraits NodeTraits::unreadable{0x10};
inline constexpr NodeTraits NodeTraits::unlisted{0x20};
inline constexpr NodeTraits NodeTraits::unknownBelow{0x40};
inline constexpr NodeTraits NodeTraits::counting{0x80};

constexpr bool NodeTraits::isLowerBound() const {
    return intersects(unreadable | unlisted | unknownBelow);
}
constexpr bool NodeTraits::isPassedOver() const {
    return intersects(aggregate | link | unreadable);
}
constexpr bool NodeTraits::isCounting() const {
    return intersects(counting);
}

} // namespace kelvarin
