/*
 * Holds the result of acting on one item as a variant with one alternative per kind of result,
 * each carrying just the data that kind has. Callers build one through the named factories, then
 * read it through accessors that flatten it into a status and optional values, or carry it as
 * JSON. Equality and the hash let outcomes be compared and used as keys in unordered containers.
 */
#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "Persistence/ItemStatus.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kelvarin {

// What a cleanup run reports for an item it acted on.
struct ItemOutcome {
    struct Trashed {
        std::string trashPath;
        friend bool operator==(const Trashed&, const Trashed&) = default;
    };
    struct Failed {
        std::string reason;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Skipped {
        std::string reason;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    struct NeedsReview {
        std::string reason;
        friend bool operator==(const NeedsReview&, const NeedsReview&) = default;
    };
    struct Unknown {
        std::string reason;
        // Empty when it is not known where the item would lie in the Trash.
        std::optional<std::string> trashPath;
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    struct CleanedByTool {
        std::optional<std::int64_t> freedBytes;
        friend bool operator==(const CleanedByTool&, const CleanedByTool&) = default;
    };

    // The order matters: the index picks the JSON key in ItemOutcome.cpp. A default-made outcome
    // holds the first alternative, Trashed with an empty path.
    std::variant<Trashed, Failed, Skipped, NeedsReview, Unknown, CleanedByTool> value;

    static ItemOutcome trashed(std::string trashPath) { return {Trashed{std::move(trashPath)}}; }
    static ItemOutcome failed(std::string reason) { return {Failed{std::move(reason)}}; }
    static ItemOutcome skipped(std::string reason) { return {Skipped{std::move(reason)}}; }
    static ItemOutcome needsReview(std::string reason) { return {NeedsReview{std::move(reason)}}; }
    static ItemOutcome unknown(std::string reason, std::optional<std::string> trashPath = {}) {
        return {Unknown{std::move(reason), std::move(trashPath)}};
    }
    static ItemOutcome cleanedByTool(std::optional<std::int64_t> freedBytes = {}) {
        return {CleanedByTool{freedBytes}};
    }

    ItemStatus status() const;
    // The values the history row takes for this outcome.
    std::optional<std::string> reason() const;
    // Given for trashed, and for unknown when it holds a path; nullopt otherwise.
    std::optional<std::string> trashPath() const;
    std::optional<std::int64_t> freedBytes() const;

    // One key, the case name, over an object of the case's data; absent optionals left out.
    nlohmann::json toJson() const;
    // Reads what toJson writes; input of another shape comes back as an error.
    static std::expected<ItemOutcome, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ItemOutcome&, const ItemOutcome&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ItemOutcome> {
    std::size_t operator()(const kelvarin::ItemOutcome& outcome) const noexcept;
};
