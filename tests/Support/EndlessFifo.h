#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <filesystem>
#include <thread>

namespace kelvarin::test {

// A FIFO of the test's own that a thread keeps filled: open, it waits for no writer, and read,
// it never ends, as /dev/zero would; but whatever a reader that regressed writes through a link to
// it, or renames over it, stays inside the test's folder. It is fed past every reader's limit, then
// only never ends, so a reader that regressed cannot fill the memory before the watchdog acts.
class EndlessFifo final {
public:
    explicit EndlessFifo(const std::filesystem::path& path);
    EndlessFifo(const EndlessFifo&) = delete;
    EndlessFifo& operator=(const EndlessFifo&) = delete;

    bool isReady() const { return bool(ends_); }
    // Still this FIFO: nothing was renamed over it.
    bool isIntact() const;

private:
    std::filesystem::path path_;
    UniqueFd ends_;
    std::jthread feeder_; // last: stopped and joined before the descriptor closes
};

} // namespace kelvarin::test
