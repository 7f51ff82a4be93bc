#pragma once

#include <cstdint>

namespace kelvarin {

// Which scan result a holder of node ids looked at: the session, its scan count and the result's
// revision. Any replacement of the result (a new scan, an update, a compaction) moves the stamp
// on, so ids kept from before are recognised as belonging to another tree.
struct ScanStamp {
    std::uint64_t session = 0;
    std::uint64_t scanCount = 0;
    std::uint64_t revision = 0;

    // After an update or a compaction of the same scan.
    ScanStamp nextRevision() const { return ScanStamp{session, scanCount, revision + 1}; }
    // After a new full scan.
    ScanStamp nextScan() const { return ScanStamp{session, scanCount + 1, 0}; }

    friend bool operator==(const ScanStamp&, const ScanStamp&) = default;
};

} // namespace kelvarin
