#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "Rules/RawText.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A rule match that was not offered, with the first reason found in the builder's check order.
struct RejectedMatch {
    struct Reason {
        enum class Kind {
            removeDownloadNotSupported,
            analysisOnly,
            protected_,
            smallFilesGroup,
            cloudItem,
            missing,
            unreadable,
            projectNotInactive,
            ignoredFolder,
            recentlyChanged,
            inUse,
            inUseUnknown,
            requiredFileMissing,
            imageInUse,
            notThisRulesObject,
        } kind = Kind::unreadable;
        std::string detail; // unreadable only

        static Reason of(Kind kind) { return Reason{kind, {}}; }
        static Reason unreadable(std::string detail) { return Reason{Kind::unreadable, std::move(detail)}; }

        // An object with exactly one key, the case name; its value {} or, for unreadable, {"_0": detail}.
        nlohmann::json toJson() const;
        static std::expected<Reason, JsonDecodeError> fromJson(const nlohmann::json& json);

        friend bool operator==(const Reason&, const Reason&) = default;
    };

    std::string ruleID;
    std::string path; // the matched node's path as exact bytes
    Reason reason;

    nlohmann::json toJson() const;
    static std::expected<RejectedMatch, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const RejectedMatch&, const RejectedMatch&) = default;
};

std::string_view rawText(RejectedMatch::Reason::Kind kind);
template <>
std::optional<RejectedMatch::Reason::Kind> fromRawText<RejectedMatch::Reason::Kind>(std::string_view text);

// Text of the single-key form's failure, shared by every one-key enumeration object.
inline constexpr const char* oneKeyExpected = "Invalid number of keys found, expected one.";

} // namespace kelvarin

template <> struct std::hash<kelvarin::RejectedMatch::Reason> {
    std::size_t operator()(const kelvarin::RejectedMatch::Reason& reason) const noexcept;
};
template <> struct std::hash<kelvarin::RejectedMatch> {
    std::size_t operator()(const kelvarin::RejectedMatch& rejected) const noexcept;
};
