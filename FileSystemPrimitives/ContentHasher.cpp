#include "FileSystemPrimitives/ContentHasher.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

struct OpenedFile {
    UniqueFd fd;
    std::int64_t size = 0;
};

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
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(terminated.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return std::unexpected(ContentRead::unreadableFile());
    // Linux's stand-in for uncached reads: declare the access pattern, and drop what was read.
    ::posix_fadvise(fd.get(), 0, 0, advice);
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino ||
        !S_ISREG(after.st_mode)) {
        return std::unexpected(ContentRead::unreadableFile());
    }
    return OpenedFile{std::move(fd), static_cast<std::int64_t>(after.st_size)};
}

bool readExactly(int fd, std::uint8_t* buffer, std::int64_t length, std::int64_t offset) {
    const ssize_t got = retryOnInterrupt(
        [&] { return ::pread(fd, buffer, static_cast<std::size_t>(length), static_cast<off_t>(offset)); });
    ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    return got == length;
}

} // namespace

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
    if (size >= 1) {
        const std::int64_t head = std::min(size, sampleLength);
        if (!readExactly(file->fd.get(), buffer.data(), head, 0))
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(head)) != 1) {
            return ContentRead::unreadableFile();
        }
    }
    if (size > sampleLength) {
        const std::int64_t tailStart = std::max(sampleLength, size - sampleLength);
        const std::int64_t tail = size - tailStart;
        if (!readExactly(file->fd.get(), buffer.data(), tail, tailStart))
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(tail)) != 1) {
            return ContentRead::unreadableFile();
        }
    }
    return finish(context.get());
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
    std::int64_t offset = 0;
    while (offset < size) {
        if (shouldContinue && !shouldContinue())
            return ContentRead::wasCancelled();
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, chunkLength));
        const ssize_t got =
            retryOnInterrupt([&] { return ::pread(fd, buffer.get(), wanted, static_cast<off_t>(offset)); });
        if (got < 1)
            return ContentRead::unreadableFile();
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(got)) != 1) {
            return ContentRead::unreadableFile();
        }
        ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(got), POSIX_FADV_DONTNEED);
        if (progress)
            progress(got);
        offset += got;
    }
    return finish(context.get());
}

} // namespace kelvarin::ContentHasher
