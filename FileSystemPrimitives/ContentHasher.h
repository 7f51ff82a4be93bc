#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "FileSystemPrimitives/ContentRead.h"

namespace kelvarin::ContentHasher {

inline constexpr std::int64_t sampleLength = 65'536;
inline constexpr std::size_t chunkLength = 1'048'576;

// Sets the calling reader thread's policies: no cloud downloads and low disk priority, so a pass
// over many files stays behind interactive work.
void prepareThread();

// Files are opened with O_NOATIME where the owner allows it, so a digest never changes the access
// time that other screens show, and read so that the page cache keeps what it held before: pages
// cached by others stay, pages this read brought in are dropped (CacheKeepingReader).

// SHA-256 of the size (8 bytes, little-endian), the first 64 KiB and the last 64 KiB (never
// overlapping the first). Reads at most 128 KiB. Never `cancelled`.
ContentRead sampleDigest(std::string_view path);

// SHA-256 of the whole content, read in 1 MiB chunks. `shouldContinue` is asked before every
// chunk; `progress` gets the byte count of each chunk read.
ContentRead digest(std::string_view path, const std::function<bool()>& shouldContinue,
                   const std::function<void(std::int64_t bytesRead)>& progress);

// Reads one open file without leaving its pages behind and without evicting pages that were cached
// before: `preadv2(RWF_DONTCACHE)` where the kernel and file system take it, else a plain read
// after which only the pages that were not resident before are dropped. `lookahead` is how far
// ahead of a read the earlier residency is taken, so the kernel's read-ahead of a sequential pass
// is not mistaken for pages someone else cached; a random-access reader passes 0.
class CacheKeepingReader final {
public:
    CacheKeepingReader(int fd, std::int64_t size, std::int64_t lookahead, bool tryDontCache = true);
    // As pread: the bytes read, or -1 with errno set.
    std::int64_t read(std::uint8_t* buffer, std::size_t length, std::int64_t offset);

private:
    void knowResidencyThrough(std::int64_t offset, std::int64_t end);
    void dropFresh(std::int64_t offset, std::int64_t length);

    int fd_;
    std::int64_t size_;
    std::int64_t lookahead_;
    bool tryDontCache_;
    std::int64_t page_;
    // Residency before this reader touched the file, one byte per page from knownStart_.
    std::int64_t knownStart_ = 0;
    std::int64_t knownEnd_ = 0;
    std::vector<unsigned char> resident_;
};

} // namespace kelvarin::ContentHasher
