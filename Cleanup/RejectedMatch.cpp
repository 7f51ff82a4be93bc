/*
 * Turns rejected matches and their reasons into JSON and back, and hashes them. One table pairs
 * each reason kind with its stored name, and both lookups scan it, so writing and reading use the
 * same names. A match nests its reason under "reason", and that reason is itself an object whose
 * sole key is the kind's name. Reading refuses a reason with no key or several, an unknown name,
 * or a value that is not an object.
 */
#include "Cleanup/RejectedMatch.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace kelvarin {

namespace {

using Kind = RejectedMatch::Reason::Kind;

// These names are the stored form: after renaming one, JSON written earlier no longer decodes.
// `protected_` has its underscore only because the bare word is a C++ keyword. A new kind needs a
// row here, or rawText gives an empty text and toJson writes a key that fromJson refuses.
constexpr std::pair<Kind, std::string_view> kindNames[] = {
    {Kind::removeDownloadNotSupported, "removeDownloadNotSupported"},
    {Kind::analysisOnly, "analysisOnly"},
    {Kind::protected_, "protected"},
    {Kind::smallFilesGroup, "smallFilesGroup"},
    {Kind::cloudItem, "cloudItem"},
    {Kind::missing, "missing"},
    {Kind::unreadable, "unreadable"},
    {Kind::projectNotInactive, "projectNotInactive"},
    {Kind::ignoredFolder, "ignoredFolder"},
    {Kind::recentlyChanged, "recentlyChanged"},
    {Kind::inUse, "inUse"},
    {Kind::inUseUnknown, "inUseUnknown"},
    {Kind::requiredFileMissing, "requiredFileMissing"},
    {Kind::imageInUse, "imageInUse"},
    {Kind::notThisRulesObject, "notThisRulesObject"},
};

} // namespace

std::string_view rawText(Kind kind) {
    for (const auto& [value, text] : kindNames)
        if (value == kind)
            return text;
    return {};
}

// The comparison is exact, letter case included, so "Missing" finds nothing while "missing" gives
// its kind.
template <> std::optional<Kind> fromRawText<Kind>(std::string_view text) {
    for (const auto& [value, name] : kindNames)
        if (name == text)
            return value;
    return std::nullopt;
}

// A missing item becomes {"missing": {}}, an unreadable one {"unreadable": {"_0": "/a"}} for the
// detail "/a". A detail set on another kind is not written, so it would be lost on the way back.
nlohmann::json RejectedMatch::Reason::toJson() const {
    nlohmann::json value = nlohmann::json::object();
    if (kind == Kind::unreadable)
        value["_0"] = detail;
    return nlohmann::json{{std::string(rawText(kind)), std::move(value)}};
}

std::expected<RejectedMatch::Reason, JsonDecodeError>
RejectedMatch::Reason::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected(json::typeMismatch("reason"));
    if (json.size() != 1)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, oneKeyExpected});
    // The size test above guarantees a member here; an empty object would leave begin() with
    // nothing to point at.
    const auto member = json.begin();
    const std::string key = member.key();
    const nlohmann::json& value = member.value();
    const auto kind = fromRawText<Kind>(key);
    if (!kind)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, key});
    if (!value.is_object())
        return std::unexpected(json::typeMismatch(key));
    // For these kinds the value only has to be an object; whatever it holds is ignored.
    if (*kind != Kind::unreadable)
        return Reason::of(*kind);
    auto detail = json::text(value, "_0");
    if (!detail)
        return std::unexpected(detail.error());
    return Reason::unreadable(std::move(*detail));
}

nlohmann::json RejectedMatch::toJson() const {
    return nlohmann::json{{"ruleID", ruleID}, {"path", path}, {"reason", reason.toJson()}};
}

std::expected<RejectedMatch, JsonDecodeError> RejectedMatch::fromJson(const nlohmann::json& json) {
    RejectedMatch rejected;
    json::Reader read;
    read.take(json::text(json, "ruleID"), rejected.ruleID);
    read.take(json::text(json, "path"), rejected.path);
    read.take(json::requiredObject(json, "reason", Reason::fromJson), rejected.reason);
    return read.result(std::move(rejected));
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::RejectedMatch::Reason>::operator()(
    const kelvarin::RejectedMatch::Reason& reason) const noexcept {
    // The detail is mixed in beside the kind because equality compares both: two unreadable
    // reasons with different texts are different reasons.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, static_cast<int>(reason.kind));
    kelvarin::hashCombine(seed, reason.detail);
    return seed;
}

std::size_t
std::hash<kelvarin::RejectedMatch>::operator()(const kelvarin::RejectedMatch& rejected) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, rejected.ruleID);
    kelvarin::hashCombine(seed, rejected.path);
    kelvarin::hashCombine(seed, rejected.reason);
    return seed;
}
