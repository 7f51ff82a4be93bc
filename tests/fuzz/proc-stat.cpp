// A line of /proc/<pid>/stat, read for the parent and process group when a timed-out tool's strays
// are looked for (they are then signalled). The input holds, cut at a NUL, a whole line and a
// process name, which any program may set to anything.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/ProcessCommandRunner.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    if (const auto lineage = processLineage(fuzz::part(parts, 0));
        lineage && (lineage->parent <= 0 || lineage->group <= 0))
        std::abort();
    // Whatever the name holds, the numbers after it are the ones read.
    const std::string line =
        "4242 (" + std::string(fuzz::part(parts, 1)) + ") S 4100 4242 4242 34816 -1 4194560";
    if (processLineage(line) != ProcessLineage{4100, 4242})
        std::abort();
    return 0;
}
