#include "Cleanup/CleanupReason.h"

#include <utility>

namespace kelvarin {

namespace {

using Code = CleanupReason::Code;

constexpr std::pair<Code, std::string_view> codeNames[] = {
    {Code::missing, "missing"},
    {Code::changedVolume, "changedVolume"},
    {Code::changedInode, "changedInode"},
    {Code::changedSize, "changedSize"},
    {Code::changedModificationDate, "changedModificationDate"},
    {Code::changedCloudState, "changedCloudState"},
    {Code::unreadable, "unreadable"},
    {Code::appRunning, "appRunning"},
    {Code::projectChanged, "projectChanged"},
    {Code::recentlyChanged, "recentlyChanged"},
    {Code::inUse, "inUse"},
    {Code::inUseUnknown, "inUseUnknown"},
    {Code::appInstalled, "appInstalled"},
    {Code::keptCopyChanged, "keptCopyChanged"},
    {Code::requiredFileMissing, "requiredFileMissing"},
    {Code::imageInUse, "imageInUse"},
    {Code::companionChanged, "companionChanged"},
    {Code::notCleanable, "notCleanable"},
    {Code::cancelled, "cancelled"},
    {Code::trashFailed, "trashFailed"},
    {Code::trashLocationUnknown, "trashLocationUnknown"},
    {Code::interruptedNotMoved, "interruptedNotMoved"},
    {Code::interruptedFoundInTrash, "interruptedFoundInTrash"},
    {Code::interruptedCheckTrash, "interruptedCheckTrash"},
    {Code::trashCopyMissing, "trashCopyMissing"},
    {Code::trashCopyChanged, "trashCopyChanged"},
    {Code::notTrashed, "notTrashed"},
    {Code::outsideTrash, "outsideTrash"},
    {Code::deleteFailed, "deleteFailed"},
    {Code::interruptedNotDeleted, "interruptedNotDeleted"},
    {Code::toolNotFound, "toolNotFound"},
    {Code::toolUnsupportedVersion, "toolUnsupportedVersion"},
    {Code::toolOtherFolder, "toolOtherFolder"},
    {Code::toolCheckFailed, "toolCheckFailed"},
    {Code::toolFailed, "toolFailed"},
    {Code::toolTimedOut, "toolTimedOut"},
    {Code::toolCouldNotRun, "toolCouldNotRun"},
    {Code::interruptedToolCommand, "interruptedToolCommand"},
    {Code::toolNotRunning, "toolNotRunning"},
    {Code::toolObjectGone, "toolObjectGone"},
    {Code::toolObjectBlocked, "toolObjectBlocked"},
    {Code::toolObjectChanged, "toolObjectChanged"},
};

static_assert(std::size(codeNames) == 42);

} // namespace

const std::array<CleanupReason::Code, 42> allCleanupReasonCodes = [] {
    std::array<Code, 42> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = codeNames[i].first;
    return codes;
}();

std::string_view name(CleanupReason::Code code) {
    return codeNames[static_cast<std::size_t>(code)].second;
}

std::optional<CleanupReason::Code> parseCleanupReasonCode(std::string_view text) {
    for (const auto& [code, stored] : codeNames) {
        if (stored == text)
            return code;
    }
    return std::nullopt;
}

std::string CleanupReason::description() const {
    std::string text(name(code));
    if (detail) {
        text += ": ";
        text += *detail;
    }
    return text;
}

std::optional<CleanupReason> CleanupReason::parse(std::string_view text) {
    // Split at the first colon; empty pieces are dropped, so "code:" has no detail but "code: "
    // has an empty one, and a text starting with a colon reads its detail as the code.
    const std::size_t colon = text.find(':');
    std::string_view first = text.substr(0, colon);
    std::optional<std::string_view> second;
    if (colon != std::string_view::npos && colon + 1 < text.size())
        second = text.substr(colon + 1);
    if (first.empty()) {
        if (!second)
            return std::nullopt;
        first = *second;
        second.reset();
    }
    const auto code = parseCleanupReasonCode(first);
    if (!code)
        return std::nullopt;
    CleanupReason reason{*code, std::nullopt};
    if (second) {
        std::string_view detail = *second;
        if (detail.starts_with(' '))
            detail.remove_prefix(1);
        reason.detail = std::string(detail);
    }
    return reason;
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::CleanupReason>::operator()(const kelvarin::CleanupReason& reason) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(reason.code));
    seed = seed * 31 + (reason.detail ? std::hash<std::string>{}(*reason.detail) + 1 : 0);
    return seed;
}
