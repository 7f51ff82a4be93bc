#pragma once

#include "FileSystemPrimitives/OpenFileSnapshot.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelvarin {

// Keeps one open-files snapshot for a short time, so checking many items in a row reads the
// process table once. Shared between threads by reference; a failed read is never served.
class RecentOpenFiles final {
public:
    using Clock = std::chrono::steady_clock;
    using Reader = std::function<std::optional<OpenFileSnapshot>()>;

    RecentOpenFiles(Reader read, double maxAgeSeconds);

    // The cached snapshot while younger than the maximum age, otherwise a new read. Null when
    // the read failed. The snapshot is shared, not copied, so many checks stay cheap.
    std::shared_ptr<const OpenFileSnapshot> current(Clock::time_point now);

    double maxAge() const { return maxAge_; }

private:
    struct Last {
        Clock::time_point time;
        std::shared_ptr<const OpenFileSnapshot> snapshot;
    };

    const double maxAge_;
    const Reader read_;
    std::mutex lock_; // guards only the copy and the store of last_; the read runs outside it
    std::optional<Last> last_;
};

} // namespace kelvarin
