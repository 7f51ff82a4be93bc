/*
 * Supplies repeatable file content, its SHA-256 digest, a writer that puts content on disk, and a
 * reduction of candidate groups to paths that tests can compare.
 */
#pragma once

#include "Features/Duplicates/DuplicateFile.h"
#include "Features/Duplicates/DuplicateReader.h"
#include "FileSystemPrimitives/ContentDigest.h"
#include "StorageEngine/ScanTree.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::test {

// The digest's byte array must have room for the 32 bytes that SHA-256 writes.
inline ContentDigest sha256Of(std::string_view bytes) {
    ContentDigest digest;
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.bytes.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

// Content that differs at every position, seeded so two seeds differ everywhere.
inline std::string patternedBytes(std::size_t size, unsigned seed = 0) {
    std::string bytes(size, '\0');
    // Each seed step adds 7 modulo 256, so byte 0 is 0 for seed 0 and 7 for seed 1. Seeds 256
    // apart give the same content.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + seed * 7) & 0xff);
    return bytes;
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The paths of candidate groups, group by group.
inline std::vector<std::vector<std::string>> pathsOf(const std::vector<std::vector<DuplicateFile>>& groups) {
    std::vector<std::vector<std::string>> paths;
    for (const auto& group : groups) {
        // Added before the files are read, so an empty group keeps its place.
        paths.emplace_back();
        for (const auto& file : group)
            paths.back().push_back(file.path);
    }
    return paths;
}

} // namespace kelvarin::test
