/*
 * Decides which release, if any, a downloaded feed offers. read() first has verify() check the
 * signature over the raw bytes, then parses the JSON and passes each entry to parseRelease(),
 * which uses parseDigest() for the checksum. Entries that fail to parse, or do not suit this
 * system and build, are skipped, so one bad entry does not spoil the feed. No state is kept
 * between calls.
 */
#include "Features/Updates/UpdateFeed.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

namespace kelvarin::UpdateFeed {
namespace {

// Takes exactly 64 hex digits in either case, two to a byte, high digit first: "a7" gives 10 * 16
// + 7 = 167.
std::optional<ContentDigest> parseDigest(const std::string& hex) {
    if (hex.size() != 64)
        return std::nullopt;
    ContentDigest digest;
    for (std::size_t i = 0; i < 32; ++i) {
        int value = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            const char c = hex[2 * i + j];
            int nibble = -1;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            // The nibble is still -1 when the character fell in none of the three ranges.
            if (nibble < 0)
                return std::nullopt;
            value = value * 16 + nibble;
        }
        digest.bytes[i] = static_cast<std::uint8_t>(value);
    }
    return digest;
}

std::optional<UpdateRelease> parseRelease(const nlohmann::json& item) {
    if (!item.is_object())
        return std::nullopt;
    const auto field = [&](const char* key) -> const nlohmann::json* {
        const auto it = item.find(key);
        return it == item.end() ? nullptr : &*it;
    };
    const auto* version = field("version");
    const auto* build = field("build");
    const auto* arch = field("arch");
    const auto* url = field("url");
    const auto* length = field("length");
    const auto* sha256 = field("sha256");
    // The types are tested before the get() calls below, which throw on a mismatch. A length
    // written as -5 or 10.0 is not an unsigned number and drops the release.
    if (!version || !version->is_string() || !build || !build->is_number_integer() || !arch ||
        !arch->is_string() || !url || !url->is_string() || !length || !length->is_number_unsigned() ||
        !sha256 || !sha256->is_string())
        return std::nullopt;
    const auto digest = parseDigest(sha256->get<std::string>());
    if (!digest || length->get<std::uint64_t>() == 0)
        return std::nullopt;
    return UpdateRelease{.version = version->get<std::string>(),
                         .build = build->get<std::int64_t>(),
                         .arch = arch->get<std::string>(),
                         .url = url->get<std::string>(),
                         .length = length->get<std::uint64_t>(),
                         .sha256 = *digest};
}

} // namespace

bool verify(std::string_view feed, std::span<const std::uint8_t> signature,
            std::span<const std::uint8_t> publicKey) {
    // Ed25519 fixes both sizes: 64 bytes for a signature, 32 for a public key.
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()),
        EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; the message then goes
    // to EVP_DigestVerify in one call.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL can report failure as 0 or as a negative value.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(feed.data()), feed.size()) == 1;
}

std::expected<std::optional<UpdateRelease>, UpdateFeedError>
read(std::string_view feed, std::span<const std::uint8_t> signature, std::span<const std::uint8_t> publicKey,
     std::string_view arch, std::int64_t currentBuild) {
    if (!verify(feed, signature, publicKey))
        return std::unexpected(UpdateFeedError::badSignature);
    // With exceptions off, a syntax error yields a discarded value, which the next test catches.
    const auto document = nlohmann::json::parse(feed, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("releases") ||
        !document.at("releases").is_array())
        return std::unexpected(UpdateFeedError::unreadable);
    std::optional<UpdateRelease> best;
    for (const auto& item : document.at("releases")) {
        auto release = parseRelease(item);
        if (!release || release->arch != arch || release->build <= currentBuild)
            continue;
        // With current build 120 and builds 118, 125 and 121 listed, 118 is skipped, 125 is taken
        // and 121 does not displace it. Of two equal builds the first listed stays.
        if (!best || release->build > best->build)
            best = std::move(release);
    }
    // Empty here is a success meaning nothing newer is offered, distinct from the two errors
    // above.
    return best;
}

} // namespace kelvarin::UpdateFeed
