#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Who signed a bundle and which application groups it may share data with. Linux has no
// code-signing service: the facts are read from the bundle's own files where they are in a form
// we can read, and are otherwise absent.
struct CodeSignature {
    std::optional<std::string> teamID;
    std::optional<std::string> certificateSummary;
    std::vector<std::string> appGroups;

    friend bool operator==(const CodeSignature&, const CodeSignature&) = default;

    // None when the path is not code: missing, or a folder without bundle information. An
    // unsigned bundle reads as a signature with no team, no summary and no groups.
    static std::optional<CodeSignature> read(std::string_view path);
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::CodeSignature> {
    std::size_t operator()(const kelvarin::CodeSignature& signature) const noexcept {
        std::size_t h = std::hash<std::optional<std::string>>{}(signature.teamID);
        h = h * 31 + std::hash<std::optional<std::string>>{}(signature.certificateSummary);
        for (const auto& group : signature.appGroups)
            h = h * 31 + std::hash<std::string>{}(group);
        return h;
    }
};
