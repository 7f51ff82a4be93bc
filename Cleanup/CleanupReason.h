#pragma once

#include "FileSystemPrimitives/EnumText.h"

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
        changedChangeTime,
        mountedInside,
        volumeUntold,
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

// The stored text of each code: its case name.
template <>
inline constexpr auto enumNames<CleanupReason::Code> = nameTable<CleanupReason::Code>({
    {CleanupReason::Code::missing, "missing"},
    {CleanupReason::Code::changedVolume, "changedVolume"},
    {CleanupReason::Code::changedInode, "changedInode"},
    {CleanupReason::Code::changedSize, "changedSize"},
    {CleanupReason::Code::changedModificationDate, "changedModificationDate"},
    {CleanupReason::Code::changedCloudState, "changedCloudState"},
    {CleanupReason::Code::unreadable, "unreadable"},
    {CleanupReason::Code::appRunning, "appRunning"},
    {CleanupReason::Code::projectChanged, "projectChanged"},
    {CleanupReason::Code::recentlyChanged, "recentlyChanged"},
    {CleanupReason::Code::inUse, "inUse"},
    {CleanupReason::Code::inUseUnknown, "inUseUnknown"},
    {CleanupReason::Code::appInstalled, "appInstalled"},
    {CleanupReason::Code::keptCopyChanged, "keptCopyChanged"},
    {CleanupReason::Code::requiredFileMissing, "requiredFileMissing"},
    {CleanupReason::Code::imageInUse, "imageInUse"},
    {CleanupReason::Code::companionChanged, "companionChanged"},
    {CleanupReason::Code::notCleanable, "notCleanable"},
    {CleanupReason::Code::cancelled, "cancelled"},
    {CleanupReason::Code::trashFailed, "trashFailed"},
    {CleanupReason::Code::trashLocationUnknown, "trashLocationUnknown"},
    {CleanupReason::Code::interruptedNotMoved, "interruptedNotMoved"},
    {CleanupReason::Code::interruptedFoundInTrash, "interruptedFoundInTrash"},
    {CleanupReason::Code::interruptedCheckTrash, "interruptedCheckTrash"},
    {CleanupReason::Code::trashCopyMissing, "trashCopyMissing"},
    {CleanupReason::Code::trashCopyChanged, "trashCopyChanged"},
    {CleanupReason::Code::notTrashed, "notTrashed"},
    {CleanupReason::Code::outsideTrash, "outsideTrash"},
    {CleanupReason::Code::deleteFailed, "deleteFailed"},
    {CleanupReason::Code::interruptedNotDeleted, "interruptedNotDeleted"},
    {CleanupReason::Code::toolNotFound, "toolNotFound"},
    {CleanupReason::Code::toolUnsupportedVersion, "toolUnsupportedVersion"},
    {CleanupReason::Code::toolOtherFolder, "toolOtherFolder"},
    {CleanupReason::Code::toolCheckFailed, "toolCheckFailed"},
    {CleanupReason::Code::toolFailed, "toolFailed"},
    {CleanupReason::Code::toolTimedOut, "toolTimedOut"},
    {CleanupReason::Code::toolCouldNotRun, "toolCouldNotRun"},
    {CleanupReason::Code::interruptedToolCommand, "interruptedToolCommand"},
    {CleanupReason::Code::toolNotRunning, "toolNotRunning"},
    {CleanupReason::Code::toolObjectGone, "toolObjectGone"},
    {CleanupReason::Code::toolObjectBlocked, "toolObjectBlocked"},
    {CleanupReason::Code::toolObjectChanged, "toolObjectChanged"},
    {CleanupReason::Code::changedChangeTime, "changedChangeTime"},
    {CleanupReason::Code::mountedInside, "mountedInside"},
    {CleanupReason::Code::volumeUntold, "volumeUntold"},
});

} // namespace kelvarin

template <> struct std::hash<kelvarin::CleanupReason> {
    std::size_t operator()(const kelvarin::CleanupReason& reason) const noexcept;
};
