#pragma once

#include "Rules/MatchContext.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ScanTree.h"

#include <cstdint>
#include <vector>

namespace kelvarin {

// The reclaimable places and the System Data estimate as the Overview holds them. Until their
// reports are built they stay empty, so no lens can turn on.
struct ReclaimReport {
    std::size_t groupCount = 0;
    bool isLowerBound = false;
    bool isEmpty() const { return groupCount == 0; }
    friend bool operator==(const ReclaimReport&, const ReclaimReport&) = default;
};

struct SystemDataReport {
    std::size_t partCount = 0;
    bool isLowerBound = false;
    bool isEmpty() const { return partCount == 0; }
    friend bool operator==(const SystemDataReport&, const SystemDataReport&) = default;
};

// Where the Overview model starts, stops and clears its two reports. The present seam keeps
// both empty; the report builders replace it.
class OverviewReports {
public:
    virtual ~OverviewReports() = default;
    virtual void clearReclaim() {}
    virtual void refreshReclaim(const ScanTree& /*tree*/, const MatchContext& /*context*/,
                                bool /*isLowerBound*/) {}
    virtual void clearSystemData() {}
    virtual void refreshSystemData(const ScanTree& /*tree*/,
                                   const std::vector<InaccessibleItem>& /*inaccessible*/,
                                   std::int64_t /*used*/) {}
    virtual ReclaimReport reclaim() const { return {}; }
    virtual SystemDataReport systemData() const { return {}; }
};

} // namespace kelvarin
