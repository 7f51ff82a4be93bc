#include "Features/LargeFiles/LargeFilesFilter.h"

#include "Features/Resources/ByteUnitsStore.h"

namespace kelvarin {

// Apart from the rest of the filter, which is plain data the engine benchmarks compile alone:
// only this reads the process's shared settings.
LargeFilesFilter LargeFilesFilter::atLaunch() {
    const ByteUnits units = ByteUnitsStore::shared().value();
    LargeFilesFilter filter = standard(units);
    filter.threshold = defaultThreshold(units);
    return filter;
}

} // namespace kelvarin
