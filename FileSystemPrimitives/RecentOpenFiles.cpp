#include "FileSystemPrimitives/RecentOpenFiles.h"

namespace kelvarin {

RecentOpenFiles::RecentOpenFiles(Reader read, double maxAgeSeconds)
    : maxAge_(maxAgeSeconds), read_(std::move(read)) {}

std::shared_ptr<const OpenFileSnapshot> RecentOpenFiles::current(Clock::time_point now) {
    std::optional<Last> last;
    {
        std::lock_guard guard(lock_);
        last = last_;
    }
    if (last && last->snapshot && std::chrono::duration<double>(now - last->time).count() < maxAge_)
        return last->snapshot;

    // Two threads that find the cache stale at once may both read; the later store wins.
    std::shared_ptr<const OpenFileSnapshot> snapshot;
    if (auto read = read_())
        snapshot = std::make_shared<const OpenFileSnapshot>(std::move(*read));
    std::lock_guard guard(lock_);
    last_ = Last{now, snapshot};
    return snapshot;
}

} // namespace kelvarin
