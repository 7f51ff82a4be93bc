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
    // For a digest, the file's change time (nanoseconds since 1970) that held through the whole
    // read, so a later look can tell whether the content may differ from what was read; 0 when
    // unknown. Not part of equality: two reads of the same bytes are equal.
    std::int64_t changedAt = 0;

    friend bool operator==(const ContentRead& a, const ContentRead& b) {
        return a.kind == b.kind && a.digest == b.digest;
    }

    static ContentRead of(const ContentDigest& digest, std::int64_t changedAt = 0) {
        return {Kind::digest, digest, changedAt};
    }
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
