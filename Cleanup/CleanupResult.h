/*
 * Carries what a cleanup run tells its caller. CleanupRunner::run appends an ItemResult to the
 * report as each outcome is delivered and passes the same result on in a CleanupProgress. The
 * variant in CleanupRunResult then tells whether the run ended before acting or got as far as a
 * report.
 */
#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/Revalidation.h"
#include "Cleanup/ReviewItem.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/HistorySession.h"
#include "Persistence/ItemStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// The outcome of one Review item in one run, as the history recorded it.
struct ItemResult {
    Uuid reviewItemID;
    std::optional<Uuid> historyItemID;
    std::string path;
    ItemStatus status = ItemStatus::pending;
    std::optional<std::string> trashPath;
    std::optional<CleanupReason> reason;
    // Set only after a tool command succeeded, and still empty if the space could not be measured;
    // moves to the Trash leave it empty.
    std::optional<std::int64_t> freedBytes;
    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

struct CleanupProgress {
    // Counts the results so far, this one included, so skipped and refused items advance it too.
    std::int64_t completed = 0;
    std::int64_t total = 0;
    ItemResult last;
    friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};

struct CleanupReport {
    HistorySession session;
    std::vector<ItemResult> results;
    std::optional<std::string> historyError; // the run stopped early on this history failure

    std::int64_t count(ItemStatus status) const {
        std::int64_t n = 0;
        for (const auto& result : results)
            n += result.status == status ? 1 : 0;
        return n;
    }
    friend bool operator==(const CleanupReport&, const CleanupReport&) = default;
};

// A selected item that must not be cleaned as it was reviewed; `result` is never ok.
struct ItemCheck {
    ReviewItem item;
    Revalidation result;
    friend bool operator==(const ItemCheck&, const ItemCheck&) = default;
};

struct CleanupRunResult {
    struct NothingSelected {
        friend bool operator==(const NothingSelected&, const NothingSelected&) = default;
    };
    // One failing item holds back the whole run: this is returned before a session begins, with
    // only the failing items listed.
    struct NeedsReview {
        std::vector<ItemCheck> checks;
        friend bool operator==(const NeedsReview&, const NeedsReview&) = default;
    };
    struct HistoryUnavailable {
        std::string message;
        friend bool operator==(const HistoryUnavailable&, const HistoryUnavailable&) = default;
    };
    // Also returned when the run was cancelled or a history failure cut it short, so check
    // report.historyError.
    struct Finished {
        CleanupReport report;
        friend bool operator==(const Finished&, const Finished&) = default;
    };

    std::variant<NothingSelected, NeedsReview, HistoryUnavailable, Finished> value;

    // Null when another case is held; the pointer is into this object and must not outlive it.
    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
    friend bool operator==(const CleanupRunResult&, const CleanupRunResult&) = default;
};

} // namespace kelvarin
