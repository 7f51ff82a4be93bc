#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/CleanupResult.h"
#include "Features/Review/ReviewGroup.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kelvarin {

// The one line a group shows after a run stopped on changed items, while an application that must
// be closed runs, or while a folder of it cannot move on its disk.
struct ReviewNote {
    struct Close {
        std::string app;
        friend bool operator==(const Close&, const Close&) = default;
    };
    struct Changed {
        CleanupReason::Code code = CleanupReason::Code::changedSize;
        friend bool operator==(const Changed&, const Changed&) = default;
    };
    // A folder of the group cannot move to the Trash of its disk without the risk of replacing
    // another (SystemTrash::folderNeedsExclusiveRename), as the disk answered before the press.
    struct CannotMove {
        friend bool operator==(const CannotMove&, const CannotMove&) = default;
    };
    std::variant<Close, Changed, CannotMove> value;

    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }

    // `cannotMove`: the listed items whose folder cannot move. A stopped run's checks come first,
    // then a folder that cannot move, then a running application.
    static std::optional<ReviewNote> forGroup(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                              const std::vector<RunningApplication>& running,
                                              const std::unordered_set<Uuid>& cannotMove = {});
    // Changed for any reason but a changed project or an installed application.
    bool canReviewAgain() const;

    friend bool operator==(const ReviewNote&, const ReviewNote&) = default;
};

} // namespace kelvarin
