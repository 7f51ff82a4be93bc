#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "Persistence/FileIdentity.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

// Whether an item is (or holds) cloud-only content. Nothing on Linux is ever dataless, so the
// measurement always reports false; the field stays so the re-check compares like with like.
struct CloudState {
    bool hasDatalessContent = false;
    std::optional<std::string> downloadingStatus;

    // "hasDatalessContent" always; "downloadingStatus" only when present.
    nlohmann::json toJson() const;
    static std::expected<CloudState, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const CloudState&, const CloudState&) = default;
};

// An item read afresh on the disk: identity (a folder's size and date cover its whole contents),
// whether it is a folder, whether it holds hard-linked files, its cloud state and change time.
struct ItemMeasurement {
    FileIdentity identity;
    bool isDirectory = false;
    bool hasHardLinks = false;
    CloudState cloudState;
    // The item's own status-change time (seconds since 2001-01-01 UTC), not its contents': an edit
    // that keeps size and modification date still moves it, and nothing can set it back.
    double changeTime = 0;

    nlohmann::json toJson() const;
    // "changeTime" may be absent (written before it was kept): it reads as 0.
    static std::expected<ItemMeasurement, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ItemMeasurement&, const ItemMeasurement&) = default;
};

// The item exists but could not be measured; the text is a short sentence for the user.
struct MeasurementError {
    std::string unreadable;
    friend bool operator==(const MeasurementError&, const MeasurementError&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::CloudState> {
    std::size_t operator()(const kelvarin::CloudState& state) const noexcept;
};
template <> struct std::hash<kelvarin::ItemMeasurement> {
    std::size_t operator()(const kelvarin::ItemMeasurement& measurement) const noexcept;
};
