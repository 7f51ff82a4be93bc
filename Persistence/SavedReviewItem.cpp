/*
 * Converts a saved item to and from JSON and hashes it. JSON text cannot hold arbitrary bytes, so
 * the payload passes through the base64 pair here, whose two halves must stay exact inverses. Bad
 * base64 becomes a decode error for the payload, reported through the same reader as the other
 * fields.
 */
#include "Persistence/SavedReviewItem.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace kelvarin {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four 6-bit letters. A lone byte 0x4D gives the
// chunk 0x4D0000, whose top sixes are 19 and 16, so the text is "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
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

// Accepts only padded text in the alphabet above, with no line breaks or spaces. Empty text gives
// an empty vector, not a failure.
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
            // Padding counts only in the last two places of the final group; a '=' elsewhere falls
            // through to the alphabet lookup and is refused there.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
            } else {
                // A letter after padding, as in "TQ=A", is refused.
                if (padding > 0)
                    return std::nullopt;
                const auto position = alphabet.find(c);
                if (position == std::string_view::npos)
                    return std::nullopt;
                value = static_cast<std::uint32_t>(position);
            }
            // Padding still shifts in six zero bits, so the bytes sit at the same places in a
            // short group: "TQ==" gives 0x4D0000, and only its top byte is kept.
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
    json::Reader read;
    read.take(json::uuid(json, "id"), item.id);
    read.take(json::integer(json, "format"), item.format);
    std::string payload;
    read.take(json::text(json, "payload"), payload);
    // Decoding is tried only while the reader is still ok, so a missing payload is not also
    // reported as corrupted.
    if (read.ok()) {
        auto bytes = fromBase64(payload);
        if (bytes)
            item.payload = std::move(*bytes);
        else
            read.fail(json::corrupted("payload"));
    }
    read.take(json::number(json, "addedAt"), item.addedAt);
    read.take(json::text(json, "path"), item.path);
    read.take(json::text(json, "volumeUUID"), item.volumeUUID);
    return read.result(std::move(item));
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::SavedReviewItem>::operator()(const kelvarin::SavedReviewItem& item) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, item.id);
    kelvarin::hashCombine(seed, item.format);
    // Views the payload's bytes in place as characters, which avoids a copy; the explicit length
    // keeps zero bytes in the hash.
    kelvarin::hashCombine(
        seed, std::string_view(reinterpret_cast<const char*>(item.payload.data()), item.payload.size()));
    kelvarin::hashCombine(seed, item.addedAt);
    kelvarin::hashCombine(seed, item.path);
    kelvarin::hashCombine(seed, item.volumeUUID);
    return seed;
}
