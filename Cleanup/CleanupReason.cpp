#include "Cleanup/CleanupReason.h"

#include <utility>

namespace kelvarin {

std::string CleanupReason::description() const {
    std::string text(kelvarin::name(code));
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
    const auto code = kelvarin::parse<Code>(first);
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

std::size_t
std::hash<kelvarin::CleanupReason>::operator()(const kelvarin::CleanupReason& reason) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(reason.code));
    seed = seed * 31 + (reason.detail ? std::hash<std::string>{}(*reason.detail) + 1 : 0);
    return seed;
}
