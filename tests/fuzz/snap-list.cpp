// What `snap list` prints: the header and one row per installed snap.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/SnapFacts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    // A name the list passes becomes a folder under /snap: it never leaves it.
    if (const auto rows = SnapFacts::parseList(fuzz::text(data, size)))
        for (const SnapRow& row : *rows)
            if (!SnapFacts::isInstanceName(row.name) || row.name.find('/') != std::string::npos ||
                row.name.starts_with('.'))
                std::abort();
    return 0;
}
