/*
 * Pairs a rescan case with a number that only tooManyChanges uses, and turns the pair into text
 * through the enum name table. The named constructors set the count to 0 for the other cases. Both
 * equality and describe() read the count only for tooManyChanges, so a count left in another case
 * neither shows in the text nor affects a comparison.
 */
#pragma once

#include "FileSystemPrimitives/EnumText.h"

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

    // tooManyChanges(5) and tooManyChanges(6) differ, while two rootChanged values are equal even
    // if their counts were set to 5 and 6.
    friend bool operator==(const FullRescanReason& a, const FullRescanReason& b) {
        return a.kind == b.kind && (a.kind != Kind::tooManyChanges || a.count == b.count);
    }
};

// describe() takes its words from this table, so a new Kind needs a row here as well.
template <>
inline constexpr auto enumNames<FullRescanReason::Kind> = nameTable<FullRescanReason::Kind>(
    {{FullRescanReason::Kind::tooManyChanges, "tooManyChanges"},
     {FullRescanReason::Kind::rootChanged, "rootChanged"},
     {FullRescanReason::Kind::hardLinkIndexMissing, "hardLinkIndexMissing"},
     {FullRescanReason::Kind::untrackedHardLink, "untrackedHardLink"},
     {FullRescanReason::Kind::noRoomForChanges, "noRoomForChanges"},
     {FullRescanReason::Kind::changedWhileUpdating, "changedWhileUpdating"}});

// The case name, with the count for tooManyChanges: "tooManyChanges(50001)".
inline std::string describe(const FullRescanReason& reason) {
    std::string text(name(reason.kind));
    if (reason.kind == FullRescanReason::Kind::tooManyChanges)
        text += "(" + std::to_string(reason.count) + ")";
    return text;
}

} // namespace kelvarin
