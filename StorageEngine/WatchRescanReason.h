/*
 * Holds one reason for a full rescan as a plain tagged value: kind selects the case, and at most
 * one of gap, loss and folders means something for it. The static functions build the values, text
 * renders them, and equality looks only at the field that belongs to the kind. The two enumNames
 * tables hold the case names, so a new case needs a row there as well as an enumerator.
 */
#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <cstdint>
#include <string>

namespace kelvarin {

// Where events were lost in a way that hides which folders changed.
enum class EventLoss { kernel, rootDelivery, rootMerged, aboveScanRoot, unknownStream };

template <>
inline constexpr auto enumNames<EventLoss> = nameTable<EventLoss>({
    {EventLoss::kernel, "kernel"},
    {EventLoss::rootDelivery, "rootDelivery"},
    {EventLoss::rootMerged, "rootMerged"},
    {EventLoss::aboveScanRoot, "aboveScanRoot"},
    {EventLoss::unknownStream, "unknownStream"},
});

// Why a watcher or a replay cannot say which folders changed, so only a full rescan is safe.
// Three cases carry a value; the others compare by case alone.
struct WatchRescanReason {
    // A new case that carries a value also needs its own branch in operator== and in text(); both
    // would otherwise reach default and ignore the value.
    enum class Kind {
        gapTooLarge,
        eventsDropped,
        tooManyChanges,
        historyUnavailable,
        historyReplaced,
        savedEventAhead,
        eventIDsWrapped,
        replayTimedOut,
        readerFellBehind,
        streamUnavailable,
    };

    Kind kind = Kind::historyUnavailable;
    std::uint64_t gap = 0;              // gapTooLarge
    EventLoss loss = EventLoss::kernel; // eventsDropped
    std::int64_t folders = 0;           // tooManyChanges

    // The braces fill the fields in declaration order, so reordering the members changes what
    // these calls set. The empty {} for loss gives the enumerator with value 0, kernel.
    static WatchRescanReason gapTooLarge(std::uint64_t gap) { return {Kind::gapTooLarge, gap, {}, 0}; }
    static WatchRescanReason eventsDropped(EventLoss loss) { return {Kind::eventsDropped, 0, loss, 0}; }
    static WatchRescanReason tooManyChanges(std::int64_t folders) {
        return {Kind::tooManyChanges, 0, {}, folders};
    }
    // Only the kind is given from here on; the other fields keep their member initialisers.
    static WatchRescanReason historyUnavailable() { return {Kind::historyUnavailable}; }
    static WatchRescanReason historyReplaced() { return {Kind::historyReplaced}; }
    static WatchRescanReason savedEventAhead() { return {Kind::savedEventAhead}; }
    static WatchRescanReason eventIDsWrapped() { return {Kind::eventIDsWrapped}; }
    static WatchRescanReason replayTimedOut() { return {Kind::replayTimedOut}; }
    static WatchRescanReason readerFellBehind() { return {Kind::readerFellBehind}; }
    static WatchRescanReason streamUnavailable() { return {Kind::streamUnavailable}; }

    // The case name, with its value in parentheses: "gapTooLarge(4000001)", "eventsDropped(kernel)".
    std::string text() const;

    // gapTooLarge(5) and gapTooLarge(6) differ, while two historyReplaced values are equal
    // whatever their other fields hold.
    friend bool operator==(const WatchRescanReason& a, const WatchRescanReason& b) {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::gapTooLarge:
            return a.gap == b.gap;
        case Kind::eventsDropped:
            return a.loss == b.loss;
        case Kind::tooManyChanges:
            return a.folders == b.folders;
        default:
            return true;
        }
    }
};

// This table follows the struct because Kind is nested in it, and a namespace-scope template
// cannot be specialized inside the class.
template <>
inline constexpr auto enumNames<WatchRescanReason::Kind> = nameTable<WatchRescanReason::Kind>({
    {WatchRescanReason::Kind::gapTooLarge, "gapTooLarge"},
    {WatchRescanReason::Kind::eventsDropped, "eventsDropped"},
    {WatchRescanReason::Kind::tooManyChanges, "tooManyChanges"},
    {WatchRescanReason::Kind::historyUnavailable, "historyUnavailable"},
    {WatchRescanReason::Kind::historyReplaced, "historyReplaced"},
    {WatchRescanReason::Kind::savedEventAhead, "savedEventAhead"},
    {WatchRescanReason::Kind::eventIDsWrapped, "eventIDsWrapped"},
    {WatchRescanReason::Kind::replayTimedOut, "replayTimedOut"},
    {WatchRescanReason::Kind::readerFellBehind, "readerFellBehind"},
    {WatchRescanReason::Kind::streamUnavailable, "streamUnavailable"},
});

} // namespace kelvarin
