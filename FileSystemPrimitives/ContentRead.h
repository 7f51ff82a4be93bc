#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "FileSystemPrimitives/ContentDigest.h"

namespace kelvarin {

// What reading a file's content for a digest gave. `digest` holds the value only for
// Kind::digest and is all zero otherwise, so equality is that of case and bytes.
struct ContentRead {
    enum class Kind : std::uint8_t {
        digest,
        cloud,      // cloud-only: not read
        unreadable, // not a regular file, could not be opened, changed identity, or a read failed
        cancelled,
    };

    Kind kind = Kind::unreadable;
    ContentDigest digest{};

    friend bool operator==(const ContentRead&, const ContentRead&) = default;

    static ContentRead of(const ContentDigest& digest) { return {Kind::digest, digest}; }
    static ContentRead cloudOnly() { return {Kind::cloud, {}}; }
    static ContentRead unreadableFile() { return {Kind::unreadable, {}}; }
    static ContentRead wasCancelled() { return {Kind::cancelled, {}}; }
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ContentRead> {
    std::size_t operator()(const kelvarin::ContentRead& read) const noexcept {
        const std::size_t kind = static_cast<std::size_t>(read.kind);
        if (read.kind != kelvarin::ContentRead::Kind::digest)
            return kind;
        return std::hash<kelvarin::ContentDigest>{}(read.digest) ^ kind;
    }
};
