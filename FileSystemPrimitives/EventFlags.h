/*
 * Wraps a 32-bit mask as a set of event flags with set operations that work directly on the bits.
 * The named constants are single bits, plus two masks that group them for tests with intersects.
 * Equality and the hash both rest on the raw value alone, so unnamed bits count in comparisons and
 * lookups too.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace kelvarin {

// The flags of one file-system event, as the event service delivers them. Bits without a name here
// are kept as they came.
struct EventFlags {
    std::uint32_t rawValue = 0;

    constexpr EventFlags() = default;
    constexpr explicit EventFlags(std::uint32_t raw) : rawValue(raw) {}
    // Braces around several flags give their union: mustScanSubDirs and kernelDropped make 0x5.
    constexpr EventFlags(std::initializer_list<EventFlags> members) {
        for (EventFlags member : members)
            rawValue |= member.rawValue;
    }

    // Only declared here, because the type is still incomplete inside its own body; the constexpr
    // values follow after the class.
    static const EventFlags mustScanSubDirs;
    static const EventFlags userDropped;
    static const EventFlags kernelDropped;
    static const EventFlags eventIDsWrapped;
    static const EventFlags historyDone;
    static const EventFlags rootChanged;
    static const EventFlags mount;
    static const EventFlags unmount;
    // The three that ask for a rescan below the event's folder.
    static const EventFlags needsScan;
    // History done, root changed, mount and unmount.
    static const EventFlags notices;

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Needs every bit of `other`, where intersects needs just one: 0x5 intersects needsScan (0x7)
    // but does not contain it. An empty `other` is contained in any set and intersects none.
    constexpr bool contains(EventFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool intersects(EventFlags other) const { return (rawValue & other.rawValue) != 0; }
    constexpr void insert(EventFlags other) { rawValue |= other.rawValue; }
    constexpr void remove(EventFlags other) { rawValue &= ~other.rawValue; }

    friend constexpr EventFlags operator|(EventFlags a, EventFlags b) {
        return EventFlags(a.rawValue | b.rawValue);
    }
    friend constexpr EventFlags operator&(EventFlags a, EventFlags b) {
        return EventFlags(a.rawValue & b.rawValue);
    }
    friend constexpr EventFlags operator^(EventFlags a, EventFlags b) {
        return EventFlags(a.rawValue ^ b.rawValue);
    }
    // Set difference: 0x7 minus 0x2 leaves 0x5, and bits found only in `b` change nothing.
    friend constexpr EventFlags operator-(EventFlags a, EventFlags b) {
        return EventFlags(a.rawValue & ~b.rawValue);
    }
    constexpr EventFlags& operator|=(EventFlags other) {
        rawValue |= other.rawValue;
        return *this;
    }
    friend constexpr bool operator==(EventFlags, EventFlags) = default;
};

inline constexpr EventFlags EventFlags::mustScanSubDirs(0x1u);
inline constexpr EventFlags EventFlags::userDropped(0x2u);
inline constexpr EventFlags EventFlags::kernelDropped(0x4u);
inline constexpr EventFlags EventFlags::eventIDsWrapped(0x8u);
inline constexpr EventFlags EventFlags::historyDone(0x10u);
inline constexpr EventFlags EventFlags::rootChanged(0x20u);
inline constexpr EventFlags EventFlags::mount(0x40u);
inline constexpr EventFlags EventFlags::unmount(0x80u);
// 0x7 is 0x1, 0x2 and 0x4 together, and 0xF0 is 0x10 through 0x80. A new member of either group
// must be added to its mask by hand; eventIDsWrapped (0x8) belongs to neither.
inline constexpr EventFlags EventFlags::needsScan(0x7u);
inline constexpr EventFlags EventFlags::notices(0xF0u);

} // namespace kelvarin

template <> struct std::hash<kelvarin::EventFlags> {
    std::size_t operator()(kelvarin::EventFlags flags) const noexcept {
        return std::hash<std::uint32_t>{}(flags.rawValue);
    }
};
