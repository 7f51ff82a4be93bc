#pragma once

#include "FileSystemPrimitives/ContentDigest.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One release named by the signed feed: a program file for one architecture.
struct UpdateRelease {
    std::string version; // shown to the user
    std::int64_t build = 0;
    std::string arch; // as the running system names it ("x86_64")
    std::string url;
    std::uint64_t length = 0;
    ContentDigest sha256;

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

enum class UpdateFeedError { badSignature, unreadable };

// The feed is a JSON document {"releases": [{"version", "build", "arch", "url", "length",
// "sha256"}]}, signed with Ed25519 over its exact bytes. Nothing in it is read before the
// signature holds.
namespace UpdateFeed {

bool verify(std::string_view feed, std::span<const std::uint8_t> signature,
            std::span<const std::uint8_t> publicKey);

// The release to offer: this architecture, a build above `currentBuild` (never a downgrade),
// the highest such build. A release with a malformed field is passed over.
std::expected<std::optional<UpdateRelease>, UpdateFeedError>
read(std::string_view feed, std::span<const std::uint8_t> signature, std::span<const std::uint8_t> publicKey,
     std::string_view arch, std::int64_t currentBuild);

} // namespace UpdateFeed

} // namespace kelvarin
