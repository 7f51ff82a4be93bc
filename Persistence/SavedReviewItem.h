#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace kelvarin {

// One saved Review item as the history keeps it; the format and payload are the Review codec's
// business and opaque here. The row's position is its index in the last saved list, not a field.
struct SavedReviewItem {
    Uuid id;
    std::int64_t format = 1;
    std::vector<std::uint8_t> payload;
    double addedAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    std::string path;
    std::string volumeUUID;

    // The payload is written as base64 text.
    nlohmann::json toJson() const;
    static std::expected<SavedReviewItem, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const SavedReviewItem&, const SavedReviewItem&) = default;
};

// A saved row to write at a position of the list, when only the rows that changed are written.
struct PlacedReviewItem {
    std::int64_t position = 0;
    std::reference_wrapper<const SavedReviewItem> item;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::SavedReviewItem> {
    std::size_t operator()(const kelvarin::SavedReviewItem& item) const noexcept;
};
