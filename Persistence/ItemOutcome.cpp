#include "Persistence/ItemOutcome.h"

#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

#include <nlohmann/json.hpp>

#include <array>

namespace kelvarin {

namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

constexpr std::array<std::string_view, 6> caseNames{"trashed",     "failed",  "skipped",
                                                    "needsReview", "unknown", "cleanedByTool"};

} // namespace

ItemStatus ItemOutcome::status() const {
    return std::visit(Overloaded{
                          [](const Trashed&) { return ItemStatus::trashed; },
                          [](const Failed&) { return ItemStatus::failed; },
                          [](const Skipped&) { return ItemStatus::skipped; },
                          [](const NeedsReview&) { return ItemStatus::needsReview; },
                          [](const Unknown&) { return ItemStatus::unknown; },
                          [](const CleanedByTool&) { return ItemStatus::cleanedByTool; },
                      },
                      value);
}

std::optional<std::string> ItemOutcome::reason() const {
    return std::visit(Overloaded{
                          [](const Trashed&) -> std::optional<std::string> { return std::nullopt; },
                          [](const Failed& c) -> std::optional<std::string> { return c.reason; },
                          [](const Skipped& c) -> std::optional<std::string> { return c.reason; },
                          [](const NeedsReview& c) -> std::optional<std::string> { return c.reason; },
                          [](const Unknown& c) -> std::optional<std::string> { return c.reason; },
                          [](const CleanedByTool&) -> std::optional<std::string> { return std::nullopt; },
                      },
                      value);
}

std::optional<std::string> ItemOutcome::trashPath() const {
    if (const auto* c = std::get_if<Trashed>(&value))
        return c->trashPath;
    if (const auto* c = std::get_if<Unknown>(&value))
        return c->trashPath;
    return std::nullopt;
}

std::optional<std::int64_t> ItemOutcome::freedBytes() const {
    if (const auto* c = std::get_if<CleanedByTool>(&value))
        return c->freedBytes;
    return std::nullopt;
}

nlohmann::json ItemOutcome::toJson() const {
    auto inner = nlohmann::json::object();
    if (const auto r = reason())
        inner["reason"] = *r;
    if (const auto t = trashPath())
        inner["trashPath"] = *t;
    if (const auto f = freedBytes())
        inner["freedBytes"] = *f;
    return nlohmann::json{{caseNames[value.index()], inner}};
}

std::expected<ItemOutcome, JsonDecodeError> ItemOutcome::fromJson(const nlohmann::json& json) {
    const JsonDecodeError keyCount{JsonDecodeError::Kind::typeMismatch,
                                   "Invalid number of keys found, expected one."};
    if (!json.is_object())
        return std::unexpected(json::typeMismatch(""));
    std::size_t found = caseNames.size();
    int count = 0;
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        if (json.contains(caseNames[i])) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        return std::unexpected(keyCount);
    const auto& inner = json.at(caseNames[found]);
    if (!inner.is_object())
        return std::unexpected(json::typeMismatch(caseNames[found]));
    if (found == 5) {
        auto bytes = json::optionalInteger(inner, "freedBytes");
        if (!bytes)
            return std::unexpected(bytes.error());
        return cleanedByTool(*bytes);
    }
    if (found == 0) {
        auto path = json::text(inner, "trashPath");
        if (!path)
            return std::unexpected(path.error());
        return trashed(std::move(*path));
    }
    auto r = json::text(inner, "reason");
    if (!r)
        return std::unexpected(r.error());
    switch (found) {
    case 1:
        return failed(std::move(*r));
    case 2:
        return skipped(std::move(*r));
    case 3:
        return needsReview(std::move(*r));
    default: {
        auto t = json::optionalText(inner, "trashPath");
        if (!t)
            return std::unexpected(t.error());
        return unknown(std::move(*r), std::move(*t));
    }
    }
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::ItemOutcome>::operator()(const kelvarin::ItemOutcome& outcome) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, outcome.value.index());
    kelvarin::hashCombine(seed, outcome.reason());
    kelvarin::hashCombine(seed, outcome.trashPath());
    kelvarin::hashCombine(seed, outcome.freedBytes());
    return seed;
}
