#pragma once

#include <cstdint>
#include <string>

namespace kelvarin {

// Why an incremental update cannot be trusted and only a full scan will do.
struct FullRescanReason {
    enum class Kind {
        tooManyChanges,
        rootChanged,
        hardLinkIndexMissing,
        untrackedHardLink,
        noRoomForChanges,
        changedWhileUpdating,
    };

    Kind kind = Kind::rootChanged;
    // The number of changed folders counted, for tooManyChanges only.
    std::int64_t count = 0;

    static FullRescanReason tooManyChanges(std::int64_t count) { return {Kind::tooManyChanges, count}; }
    static FullRescanReason rootChanged() { return {Kind::rootChanged, 0}; }
    static FullRescanReason hardLinkIndexMissing() { return {Kind::hardLinkIndexMissing, 0}; }
    static FullRescanReason untrackedHardLink() { return {Kind::untrackedHardLink, 0}; }
    static FullRescanReason noRoomForChanges() { return {Kind::noRoomForChanges, 0}; }
    static FullRescanReason changedWhileUpdating() { return {Kind::changedWhileUpdating, 0}; }

    friend bool operator==(const FullRescanReason& a, const FullRescanReason& b) {
        return a.kind == b.kind && (a.kind != Kind::tooManyChanges || a.count == b.count);
    }
};

// The case name, with the count for tooManyChanges: "tooManyChanges(50001)".
inline std::string describe(const FullRescanReason& reason) {
    using Kind = FullRescanReason::Kind;
    switch (reason.kind) {
    case Kind::tooManyChanges:
        return "tooManyChanges(" + std::to_string(reason.count) + ")";
    case Kind::rootChanged:
        return "rootChanged";
    case Kind::hardLinkIndexMissing:
        return "hardLinkIndexMissing";
    case Kind::untrackedHardLink:
        return "untrackedHardLink";
    case Kind::noRoomForChanges:
        return "noRoomForChanges";
    case Kind::changedWhileUpdating:
        return "changedWhileUpdating";
    }
    return "unknown";
}

} // namespace kelvarin
