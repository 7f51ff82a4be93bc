#include "FileSystemPrimitives/ContentHasher.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin::ContentHasher {
namespace {

constexpr int ioprioWhoProcess = 1; // with id 0: the calling thread
constexpr int ioprioClassBestEffort = 2;
constexpr int ioprioClassShift = 13;
constexpr int ioprioLowestLevel = 7;

// Linux 6.14's uncached buffered read; older headers lack the name.
#ifndef RWF_DONTCACHE
constexpr int dontCacheFlag = 0x00000080;
#else
constexpr int dontCacheFlag = RWF_DONTCACHE;
#endif

// Residency is taken this far ahead of a sequential read, beyond any read-ahead window, and in
// steps of this size so a long file is examined a few times rather than once per chunk.
constexpr std::int64_t sequentialLookahead = 32 * 1'048'576;
constexpr std::int64_t residencyStep = 128 * 1'048'576;

// Once a read was refused the flag, every later read of the process takes the fallback.
std::atomic<bool> dontCacheRefused{false};

struct OpenedFile {
    UniqueFd fd;
    std::string path;
    struct stat facts {}; // as the file stood once open
    std::int64_t size = 0;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The digest of what was read, when the file is still the one opened and nothing about it changed
// during the read (number, size, modification or change time), and the path still names it: a
// file appended to, edited in place with its date set back, or replaced by a rename meanwhile is
// unreadable for this read.
ContentRead ifUnchanged(const OpenedFile& file, ContentRead read) {
    struct stat now {};
    struct stat named {};
    const struct stat& was = file.facts;
    if (read.kind != ContentRead::Kind::digest || ::fstat(file.fd.get(), &now) != 0 ||
        ::lstat(file.path.c_str(), &named) != 0)
        return read.kind == ContentRead::Kind::digest ? ContentRead::unreadableFile() : read;
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (now.st_dev != was.st_dev || now.st_ino != was.st_ino || now.st_size != was.st_size ||
        !same(now.st_mtim, was.st_mtim) || !same(now.st_ctim, was.st_ctim) || named.st_dev != was.st_dev ||
        named.st_ino != was.st_ino)
        return ContentRead::unreadableFile();
    read.changedAt = nanoseconds(was.st_ctim);
    return read;
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startSha256() {
    DigestContext context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();
    return context;
}

ContentRead finish(EVP_MD_CTX* context) {
    ContentDigest digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.bytes.data(), &length) != 1 || length != digest.bytes.size()) {
        return ContentRead::unreadableFile();
    }
    return ContentRead::of(digest);
}

// The checks both digests share: a regular file examined without following a link, opened
// with O_NOFOLLOW and still the same file once open.
std::expected<OpenedFile, ContentRead> openRegularFile(std::string_view path, int advice) {
    if (!FileSystemEnvironment::disableDatalessMaterialization()) {
        return std::unexpected(ContentRead::unreadableFile());
    }
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(ContentRead::unreadableFile());
    const std::string terminated(path);
    struct stat before {};
    if (::lstat(terminated.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return std::unexpected(ContentRead::unreadableFile());
    }
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // O_NOATIME needs the file's owner (or the capability); anyone else reads as usual.
    UniqueFd fd(retryOnInterrupt([&] { return ::open(terminated.c_str(), flags | O_NOATIME); }));
    if (!fd && errno == EPERM)
        fd = UniqueFd(retryOnInterrupt([&] { return ::open(terminated.c_str(), flags); }));
    if (!fd)
        return std::unexpected(ContentRead::unreadableFile());
    ::posix_fadvise(fd.get(), 0, 0, advice);
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino ||
        !S_ISREG(after.st_mode)) {
        return std::unexpected(ContentRead::unreadableFile());
    }
    return OpenedFile{std::move(fd), terminated, after, static_cast<std::int64_t>(after.st_size)};
}

bool readExactly(CacheKeepingReader& reader, std::uint8_t* buffer, std::int64_t length, std::int64_t offset) {
    return reader.read(buffer, static_cast<std::size_t>(length), offset) == length;
}

} // namespace

CacheKeepingReader::CacheKeepingReader(int fd, std::int64_t size, std::int64_t lookahead, bool tryDontCache)
    : fd_(fd), size_(size), lookahead_(lookahead), tryDontCache_(tryDontCache),
      page_(std::max<long>(::sysconf(_SC_PAGESIZE), 1)) {}

std::int64_t CacheKeepingReader::read(std::uint8_t* buffer, std::size_t length, std::int64_t offset) {
    if (tryDontCache_ && !dontCacheRefused.load(std::memory_order_relaxed)) {
        iovec vector{buffer, length};
        const ssize_t got = retryOnInterrupt(
            [&] { return ::preadv2(fd_, &vector, 1, static_cast<off_t>(offset), dontCacheFlag); });
        if (got >= 0 || (errno != EOPNOTSUPP && errno != EINVAL))
            return got;
        dontCacheRefused.store(true, std::memory_order_relaxed);
    }
    const std::int64_t end = std::min(size_, offset + static_cast<std::int64_t>(length));
    knowResidencyThrough(offset, end);
    const ssize_t got =
        retryOnInterrupt([&] { return ::pread(fd_, buffer, length, static_cast<off_t>(offset)); });
    if (got > 0)
        dropFresh(offset, got);
    return got;
}

void CacheKeepingReader::knowResidencyThrough(std::int64_t offset, std::int64_t end) {
    if (end <= offset)
        return;
    const std::int64_t firstPage = offset / page_ * page_;
    const std::int64_t fileEnd = (size_ + page_ - 1) / page_ * page_;
    if (firstPage >= knownStart_ && std::min(fileEnd, end + lookahead_) <= knownEnd_)
        return;
    // Keep what is known from the first page on, and learn the rest of a new window.
    std::int64_t from = firstPage;
    std::vector<unsigned char> kept;
    if (firstPage >= knownStart_ && firstPage < knownEnd_) {
        kept.assign(resident_.begin() + (firstPage - knownStart_) / page_, resident_.end());
        from = knownEnd_;
    }
    const std::int64_t windowEnd =
        std::min(fileEnd, std::max(end + lookahead_, from + (lookahead_ > 0 ? residencyStep : 0)));
    const std::int64_t windowEndAligned = (windowEnd + page_ - 1) / page_ * page_;
    const auto pages = static_cast<std::size_t>((windowEndAligned - from) / page_);
    std::vector<unsigned char> fresh(pages, 0);
    bool known = false;
    if (pages > 0) {
        // A mapping that is never touched brings nothing in; mincore only looks.
        void* map = ::mmap(nullptr, static_cast<std::size_t>(windowEndAligned - from), PROT_READ, MAP_SHARED,
                           fd_, static_cast<off_t>(from));
        if (map != MAP_FAILED) {
            known = ::mincore(map, static_cast<std::size_t>(windowEndAligned - from), fresh.data()) == 0;
            ::munmap(map, static_cast<std::size_t>(windowEndAligned - from));
        }
    }
    // Unknown residency counts as cached: better to leave our pages than to evict someone's.
    if (!known)
        std::fill(fresh.begin(), fresh.end(), 1);
    kept.insert(kept.end(), fresh.begin(), fresh.end());
    resident_ = std::move(kept);
    knownStart_ = firstPage;
    knownEnd_ = windowEndAligned;
}

void CacheKeepingReader::dropFresh(std::int64_t offset, std::int64_t length) {
    // Whole pages: the kernel keeps a partly covered last page, and the page at the end of the
    // file is always partly covered. Pages this read brought in are ours to drop whole.
    const std::int64_t first = std::max(offset / page_ * page_, knownStart_);
    const std::int64_t end = std::min((offset + length + page_ - 1) / page_ * page_, knownEnd_);
    std::int64_t runStart = -1;
    for (std::int64_t at = first; at < end; at += page_) {
        const bool wasResident = (resident_[static_cast<std::size_t>((at - knownStart_) / page_)] & 1) != 0;
        if (!wasResident && runStart < 0)
            runStart = at;
        if (wasResident && runStart >= 0) {
            ::posix_fadvise(fd_, static_cast<off_t>(runStart), static_cast<off_t>(at - runStart),
                            POSIX_FADV_DONTNEED);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        ::posix_fadvise(fd_, static_cast<off_t>(runStart), static_cast<off_t>(end - runStart),
                        POSIX_FADV_DONTNEED);
}

void prepareThread() {
    FileSystemEnvironment::disableDatalessMaterialization();
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, 0,
              (ioprioClassBestEffort << ioprioClassShift) | ioprioLowestLevel);
}

ContentRead sampleDigest(std::string_view path) {
    auto file = openRegularFile(path, POSIX_FADV_RANDOM);
    if (!file)
        return file.error();
    const std::int64_t size = file->size;

    const auto context = startSha256();
    if (!context)
        return ContentRead::unreadableFile();
    std::uint8_t sizeBytes[8];
    for (int i = 0; i < 8; ++i)
        sizeBytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
    if (EVP_DigestUpdate(context.get(), sizeBytes, sizeof sizeBytes) != 1)
        return ContentRead::unreadableFile();

    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(sampleLength));
    CacheKeepingReader reader(file->fd.get(), size, 0);
    if (size >= 1) {
        const std::int64_t head = std::min(size, sampleLength);
        if (!readExactly(reader, buffer.data(), head, 0))
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(head)) != 1) {
            return ContentRead::unreadableFile();
        }
    }
    if (size > sampleLength) {
        const std::int64_t tailStart = std::max(sampleLength, size - sampleLength);
        const std::int64_t tail = size - tailStart;
        if (!readExactly(reader, buffer.data(), tail, tailStart))
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(tail)) != 1) {
            return ContentRead::unreadableFile();
        }
    }
    return ifUnchanged(*file, finish(context.get()));
}

ContentRead digest(std::string_view path, const std::function<bool()>& shouldContinue,
                   const std::function<void(std::int64_t bytesRead)>& progress) {
    auto file = openRegularFile(path, POSIX_FADV_SEQUENTIAL);
    if (!file)
        return file.error();
    const std::int64_t size = file->size;
    const int fd = file->fd.get();

    const auto context = startSha256();
    if (!context)
        return ContentRead::unreadableFile();
    std::unique_ptr<std::uint8_t[]> buffer(size > 0 ? new std::uint8_t[chunkLength] : nullptr);
    CacheKeepingReader reader(fd, size, sequentialLookahead);
    std::int64_t offset = 0;
    while (offset < size) {
        if (shouldContinue && !shouldContinue())
            return ContentRead::wasCancelled();
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, chunkLength));
        const std::int64_t got = reader.read(buffer.get(), wanted, offset);
        if (got < 1)
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(got)) != 1) {
            return ContentRead::unreadableFile();
        }
        if (progress)
            progress(got);
        offset += got;
    }
    return ifUnchanged(*file, finish(context.get()));
}

} // namespace kelvarin::ContentHasher
