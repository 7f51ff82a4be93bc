#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace kelvarin {

// Owns one file descriptor and closes it once.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            // close is not retried on EINTR: on Linux the descriptor is gone either way.
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct CloseFolderStream {
    void operator()(DIR* stream) const noexcept { ::closedir(stream); }
};
// A readdir stream over a folder's descriptor; closing the stream closes the descriptor.
using FolderStream = std::unique_ptr<DIR, CloseFolderStream>;

// Hands `folder` over to a readdir stream; when that fails the descriptor is closed, errno kept.
inline FolderStream openFolderStream(UniqueFd folder) {
    DIR* stream = ::fdopendir(folder.get());
    if (stream != nullptr)
        folder.release();
    return FolderStream(stream);
}

// Retries a system call that failed with EINTR; the one place that does so.
template <typename Call> auto retryOnInterrupt(Call&& call) {
    for (;;) {
        auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

} // namespace kelvarin
