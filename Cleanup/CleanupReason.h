#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// Why the cleanup did not do what was asked for an item, or cannot confirm that it did. Stored in
// the history's reason column as its text form: the code's name, then ": " and the detail.
struct CleanupReason {
    enum class Code {
        missing,
        changedVolume,
        changedInode,
        changedSize,
        changedModificationDate,
        changedCloudState,
        unreadable,
        appRunning,
        projectChanged,
        recentlyChanged,
        inUse,
        inUseUnknown,
        appInstalled,
        keptCopyChanged,
        requiredFileMissing,
        imageInUse,
        companionChanged,
        notCleanable,
        cancelled,
        trashFailed,
        trashLocationUnknown,
        interruptedNotMoved,
        interruptedFoundInTrash,
        interruptedCheckTrash,
        trashCopyMissing,
        trashCopyChanged,
        notTrashed,
        outsideTrash,
        deleteFailed,
        interruptedNotDeleted,
        toolNotFound,
        toolUnsupportedVersion,
        toolOtherFolder,
        toolCheckFailed,
        toolFailed,
        toolTimedOut,
        toolCouldNotRun,
        interruptedToolCommand,
        toolNotRunning,
        toolObjectGone,
        toolObjectBlocked,
        toolObjectChanged,
    };

    Code code = Code::missing;
    std::optional<std::string> detail; // an empty detail is not an absent one

    // The code's name alone, or the name, ": " and the detail.
    std::string description() const;
    // The inverse of description(): split at the first ':', the code read exactly, at most one
    // leading space dropped from the detail. None for an unknown code or an empty text.
    static std::optional<CleanupReason> parse(std::string_view text);

    friend bool operator==(const CleanupReason&, const CleanupReason&) = default;
};

// Every code in declaration order.
extern const std::array<CleanupReason::Code, 42> allCleanupReasonCodes;

// The stored text of a code, and the code of a text (exactly one of the 42 names, else none).
std::string_view name(CleanupReason::Code code);
std::optional<CleanupReason::Code> parseCleanupReasonCode(std::string_view text);

} // namespace kelvarin

template <> struct std::hash<kelvarin::CleanupReason> {
    std::size_t operator()(const kelvarin::CleanupReason& reason) const noexcept;
};
