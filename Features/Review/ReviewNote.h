#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/CleanupResult.h"
#include "Features/Review/ReviewGroup.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// The one line a group shows after a run stopped on changed items, or while an application that
// must be closed runs.
struct ReviewNote {
    struct Close {
        std::string app;
        friend bool operator==(const Close&, const Close&) = default;
    };
    struct Changed {
        CleanupReason::Code code = CleanupReason::Code::changedSize;
        friend bool operator==(const Changed&, const Changed&) = default;
    };
    std::variant<Close, Changed> value;

    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }

    static std::optional<ReviewNote> forGroup(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                              const std::vector<RunningApplication>& running);
    // Changed for any reason but a changed project or an installed application.
    bool canReviewAgain() const;

    friend bool operator==(const ReviewNote&, const ReviewNote&) = default;
};

} // namespace kelvarin
