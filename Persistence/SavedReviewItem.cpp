#include "Persistence/SavedReviewItem.h"

#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace kelvarin {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out.push_back(alphabet[(chunk >> 18) & 63]);
        out.push_back(alphabet[(chunk >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? alphabet[chunk & 63] : '=');
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            std::uint32_t value = 0;
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
            } else {
                if (padding > 0)
                    return std::nullopt;
                const auto position = alphabet.find(c);
                if (position == std::string_view::npos)
                    return std::nullopt;
                value = static_cast<std::uint32_t>(position);
            }
            chunk = (chunk << 6) | value;
        }
        out.push_back(static_cast<std::uint8_t>(chunk >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(chunk >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(chunk));
    }
    return out;
}

} // namespace

nlohmann::json SavedReviewItem::toJson() const {
    return nlohmann::json{{"id", id.text()},    {"format", format}, {"payload", base64(payload)},
                          {"addedAt", addedAt}, {"path", path},     {"volumeUUID", volumeUUID}};
}

std::expected<SavedReviewItem, JsonDecodeError> SavedReviewItem::fromJson(const nlohmann::json& json) {
    SavedReviewItem item;
    auto id = json::uuid(json, "id");
    if (!id)
        return std::unexpected(id.error());
    item.id = *id;
    auto format = json::integer(json, "format");
    if (!format)
        return std::unexpected(format.error());
    item.format = *format;
    auto payloadText = json::text(json, "payload");
    if (!payloadText)
        return std::unexpected(payloadText.error());
    auto payload = fromBase64(*payloadText);
    if (!payload)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, "payload"});
    item.payload = std::move(*payload);
    auto added = json::number(json, "addedAt");
    if (!added)
        return std::unexpected(added.error());
    item.addedAt = *added;
    auto path = json::text(json, "path");
    if (!path)
        return std::unexpected(path.error());
    item.path = std::move(*path);
    auto volume = json::text(json, "volumeUUID");
    if (!volume)
        return std::unexpected(volume.error());
    item.volumeUUID = std::move(*volume);
    return item;
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::SavedReviewItem>::operator()(const kelvarin::SavedReviewItem& item) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, item.id);
    kelvarin::hashCombine(seed, item.format);
    kelvarin::hashCombine(
        seed, std::string_view(reinterpret_cast<const char*>(item.payload.data()), item.payload.size()));
    kelvarin::hashCombine(seed, item.addedAt);
    kelvarin::hashCombine(seed, item.path);
    kelvarin::hashCombine(seed, item.volumeUUID);
    return seed;
}
