#pragma once

#include <functional>

namespace kelvarin {

// Whether the application may read everything it scans. Linux has no such gate, so the
// production answer is always yes; tests and previews put another answer in its place.
// `canRead` may be called from any thread.
struct FullDiskAccess {
    std::function<bool()> canRead = probe;

    static bool probe() { return true; }
};

} // namespace kelvarin
