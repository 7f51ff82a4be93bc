#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "FileSystemPrimitives/ContentRead.h"

namespace kelvarin::ContentHasher {

inline constexpr std::int64_t sampleLength = 65'536;
inline constexpr std::size_t chunkLength = 1'048'576;

// Sets the calling reader thread's policies: no cloud downloads and low disk priority, so a pass
// over many files stays behind interactive work.
void prepareThread();

// SHA-256 of the size (8 bytes, little-endian), the first 64 KiB and the last 64 KiB (never
// overlapping the first). Reads at most 128 KiB. Never `cancelled`.
ContentRead sampleDigest(std::string_view path);

// SHA-256 of the whole content, read in 1 MiB chunks. `shouldContinue` is asked before every
// chunk; `progress` gets the byte count of each chunk read.
ContentRead digest(std::string_view path, const std::function<bool()>& shouldContinue,
                   const std::function<void(std::int64_t bytesRead)>& progress);

} // namespace kelvarin::ContentHasher
