/*
 * Makes a FIFO, holds both its ends in one descriptor and feeds it zeros from a thread until more
 * than twice WholeFile::defaultLimit has gone in, after which the thread sleeps until it is
 * stopped.
 */
#include "tests/Support/EndlessFifo.h"

#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <vector>

namespace kelvarin::test {

EndlessFifo::EndlessFifo(const std::filesystem::path& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0)
        return;
    // Both ends at once, so neither this open nor a reader's waits.
    ends_ = UniqueFd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!ends_)
        return;
    feeder_ = std::jthread([fd = ends_.get()](std::stop_token stop) {
        const std::vector<char> zeros(64 * 1024, '\0');
        for (std::size_t fed = 0; fed <= 2 * WholeFile::defaultLimit && !stop.stop_requested();) {
            pollfd room{.fd = fd, .events = POLLOUT, .revents = 0};
            // Waiting at most 50 ms lets the loop notice a stop request even when nobody reads and
            // the pipe stays full.
            if (::poll(&room, 1, 50) > 0)
                if (const ssize_t written = ::write(fd, zeros.data(), zeros.size()); written > 0)
                    fed += std::size_t(written);
        }
        // Fed enough: from now on it only never ends.
        std::mutex idle;
        // The predicate is always false, so only the stop request ends this wait.
        std::unique_lock lock(idle);
        std::condition_variable_any().wait(lock, stop, [] { return false; });
    });
}

bool EndlessFifo::isIntact() const {
    struct stat facts {};
    struct stat held {};
    // lstat does not follow links, so a symbolic link put at the path counts as a replacement too.
    return ::lstat(path_.c_str(), &facts) == 0 && ::fstat(ends_.get(), &held) == 0 &&
           S_ISFIFO(facts.st_mode) && facts.st_ino == held.st_ino && facts.st_dev == held.st_dev;
}

} // namespace kelvarin::test
