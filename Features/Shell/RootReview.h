#pragma once

#include "Features/ScanSessions/DiskChange.h"
#include "Features/ScanSessions/ReviewLink.h"

#include <functional>

namespace kelvarin {

// What the root view needs of the Review store beyond what the scan sessions need of it: forget
// the moved paths on a new startup-disk scan, take disk changes, restore the saved list once and
// end a running clean and write the pending list at once when the program ends.
class RootReview : public ReviewLink {
public:
    virtual void clearMovedPaths() = 0;
    virtual void setOnDiskChange(std::function<void(const DiskChange&)> handler) = 0;
    // `done` runs on the main thread once the saved list is back.
    virtual void restore(std::function<void()> done) = 0;
    // Ends a clean under way after the item in hand (waiting a bounded time), then writes the
    // pending list now; nothing is written when there is no saver.
    virtual void flush() = 0;
};

} // namespace kelvarin
