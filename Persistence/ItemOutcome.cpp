/*
 * Turns an outcome into the values a history row stores, into a keyed JSON object and into a hash,
 * and reads it back from JSON. The status, reason, trash path and freed bytes come from whichever
 * alternative the variant holds; toJson and the hash are built on those same accessors, so a
 * change to one of them reaches both. The table of cases ties an alternative's position to its
 * JSON key and decoder, and serves writing by index and reading by key.
 */
#include "Persistence/ItemOutcome.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <array>

namespace kelvarin {

namespace {

// Merges several lambdas into one callable whose overloads std::visit picks from by the
// alternative's type.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

using Decoded = std::expected<ItemOutcome, JsonDecodeError>;

// Serves the alternatives whose only data is a required `reason`; the template argument alone
// decides which of them the text becomes.
template <class Alternative> Decoded withReason(const nlohmann::json& inner) {
    Alternative outcome;
    json::Reader read;
    read.take(json::text(inner, "reason"), outcome.reason);
    return read.result(ItemOutcome{std::move(outcome)});
}

Decoded trashedCase(const nlohmann::json& inner) {
    ItemOutcome::Trashed outcome;
    json::Reader read;
    read.take(json::text(inner, "trashPath"), outcome.trashPath);
    return read.result(ItemOutcome{std::move(outcome)});
}

// An unknown outcome must carry a reason but may lack a path, so {"reason": "x"} decodes with
// trashPath empty.
Decoded unknownCase(const nlohmann::json& inner) {
    ItemOutcome::Unknown outcome;
    json::Reader read;
    read.take(json::text(inner, "reason"), outcome.reason);
    read.take(json::optionalText(inner, "trashPath"), outcome.trashPath);
    return read.result(ItemOutcome{std::move(outcome)});
}

Decoded cleanedByToolCase(const nlohmann::json& inner) {
    ItemOutcome::CleanedByTool outcome;
    json::Reader read;
    read.take(json::optionalInteger(inner, "freedBytes"), outcome.freedBytes);
    return read.result(ItemOutcome{std::move(outcome)});
}

// Each case's key and the reader of its inner object, in the order of the variant's alternatives.
struct Case {
    std::string_view name;
    Decoded (*decode)(const nlohmann::json& inner);
};
// toJson indexes this table with value.index(), so the order is part of the format: swapping two
// rows would write one case under the other's key.
constexpr std::array<Case, 6> cases{{
    {"trashed", trashedCase},
    {"failed", withReason<ItemOutcome::Failed>},
    {"skipped", withReason<ItemOutcome::Skipped>},
    {"needsReview", withReason<ItemOutcome::NeedsReview>},
    {"unknown", unknownCase},
    {"cleanedByTool", cleanedByToolCase},
}};
// Compares only the sizes. A new alternative without a row stops the build, but a row in the wrong
// place does not.
static_assert(cases.size() == std::variant_size_v<decltype(ItemOutcome::value)>);

} // namespace

// There is no catch-all lambda, so adding an alternative to the variant fails to compile until it
// is given a status here.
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

// An empty reason still comes back as a present, empty string; nullopt means the case has no
// reason at all.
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

// Unlike the visits above, this falls through to nullopt, so a new alternative that carries a path
// compiles without being handled and must be added by hand.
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

// Example: cleanedByTool(42) has index 5, which gives {"cleanedByTool": {"freedBytes": 42}}.
nlohmann::json ItemOutcome::toJson() const {
    auto inner = nlohmann::json::object();
    // These conditions test whether a value is present, not what it is: an empty reason or 0 freed
    // bytes is still written. The decoders need that for `reason`, which they require.
    if (const auto r = reason())
        inner["reason"] = *r;
    if (const auto t = trashPath())
        inner["trashPath"] = *t;
    if (const auto f = freedBytes())
        inner["freedBytes"] = *f;
    return nlohmann::json{{cases[value.index()].name, inner}};
}

// Checks the shape from the outside in: an object, exactly one known case key, an object under
// that key, then the case's own fields. Each failure is returned as an error.
std::expected<ItemOutcome, JsonDecodeError> ItemOutcome::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected(json::typeMismatch(""));
    const Case* found = nullptr;
    int count = 0;
    // Goes through the whole table rather than stopping at the first match, so that a second case
    // key is noticed. Only known names count: {"failed": {}, "skipped": {}} gives 2, {} gives 0,
    // and a key outside the table adds nothing.
    for (const auto& c : cases) {
        if (json.contains(c.name)) {
            found = &c;
            ++count;
        }
    }
    // Past this check `found` is not null, since it is set whenever the count rises.
    if (count != 1)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::typeMismatch,
                                               "Invalid number of keys found, expected one."});
    const auto& inner = json.at(found->name);
    if (!inner.is_object())
        return std::unexpected(json::typeMismatch(found->name));
    return found->decode(inner);
}

} // namespace kelvarin

// Equal outcomes hash equally because the same alternative with the same data feeds in the same
// four values. The index goes in as well, so that failed("x") and skipped("x"), alike in the other
// three, differ in what is hashed.
std::size_t
std::hash<kelvarin::ItemOutcome>::operator()(const kelvarin::ItemOutcome& outcome) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, outcome.value.index());
    kelvarin::hashCombine(seed, outcome.reason());
    kelvarin::hashCombine(seed, outcome.trashPath());
    kelvarin::hashCombine(seed, outcome.freedBytes());
    return seed;
}
