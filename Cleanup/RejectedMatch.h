#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "FileSystemPrimitives/JsonDecodeError.h"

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

template <>
inline constexpr auto enumNames<RejectedMatch::Reason::Kind> = nameTable<RejectedMatch::Reason::Kind>({
    {RejectedMatch::Reason::Kind::removeDownloadNotSupported, "removeDownloadNotSupported"},
    {RejectedMatch::Reason::Kind::analysisOnly, "analysisOnly"},
    {RejectedMatch::Reason::Kind::protected_, "protected"},
    {RejectedMatch::Reason::Kind::smallFilesGroup, "smallFilesGroup"},
    {RejectedMatch::Reason::Kind::cloudItem, "cloudItem"},
    {RejectedMatch::Reason::Kind::missing, "missing"},
    {RejectedMatch::Reason::Kind::unreadable, "unreadable"},
    {RejectedMatch::Reason::Kind::projectNotInactive, "projectNotInactive"},
    {RejectedMatch::Reason::Kind::ignoredFolder, "ignoredFolder"},
    {RejectedMatch::Reason::Kind::recentlyChanged, "recentlyChanged"},
    {RejectedMatch::Reason::Kind::inUse, "inUse"},
    {RejectedMatch::Reason::Kind::inUseUnknown, "inUseUnknown"},
    {RejectedMatch::Reason::Kind::requiredFileMissing, "requiredFileMissing"},
    {RejectedMatch::Reason::Kind::imageInUse, "imageInUse"},
    {RejectedMatch::Reason::Kind::notThisRulesObject, "notThisRulesObject"},
});

// Text of the single-key form's failure, shared by every one-key enumeration object.
inline constexpr const char* oneKeyExpected = "Invalid number of keys found, expected one.";

} // namespace kelvarin

template <> struct std::hash<kelvarin::RejectedMatch::Reason> {
    std::size_t operator()(const kelvarin::RejectedMatch::Reason& reason) const noexcept;
};
template <> struct std::hash<kelvarin::RejectedMatch> {
    std::size_t operator()(const kelvarin::RejectedMatch& rejected) const noexcept;
};
