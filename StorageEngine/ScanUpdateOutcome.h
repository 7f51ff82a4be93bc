/*
 * Carries the one outcome of an incremental update in a variant, so a new result, a rescan reason
 * and a cancel cannot be held together. The factories choose the alternative, and the accessors
 * answer null or nullopt when another one is held.
 */
#pragma once

#include "StorageEngine/FullRescanReason.h"
#include "StorageEngine/ScanUpdate.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kelvarin {

// The result of every incremental update: a new result, a reason to scan anew, or cancelled.
struct ScanUpdateOutcome {
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };

    std::variant<ScanUpdate, FullRescanReason, Cancelled> value;

    static ScanUpdateOutcome updated(ScanUpdate update) { return {std::move(update)}; }
    static ScanUpdateOutcome needsFullRescan(FullRescanReason reason) { return {reason}; }
    static ScanUpdateOutcome cancelled() { return {Cancelled{}}; }

    bool isUpdated() const { return std::holds_alternative<ScanUpdate>(value); }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(value); }
    // Points into this outcome, so it is valid only while the outcome lives and keeps its value.
    const ScanUpdate* update() const { return std::get_if<ScanUpdate>(&value); }
    ScanUpdate* update() { return std::get_if<ScanUpdate>(&value); }
    std::optional<FullRescanReason> rescanReason() const {
        if (const auto* reason = std::get_if<FullRescanReason>(&value))
            return *reason;
        return std::nullopt;
    }
};

// "updated", "needsFullRescan(<reason>)" or "cancelled", for logs and test messages.
inline std::string describe(const ScanUpdateOutcome& outcome) {
    if (outcome.isUpdated())
        return "updated";
    if (outcome.isCancelled())
        return "cancelled";
    // The two tests above leave only the reason, so the optional holds a value here.
    return "needsFullRescan(" + describe(*outcome.rescanReason()) + ")";
}

} // namespace kelvarin
