// dpkg's status file, a package's .list file and the diversions file, cut at NULs.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/DpkgDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    (void)DpkgDatabase::parseStatus(fuzz::part(parts, 0));
    (void)DpkgDatabase::parseList(fuzz::part(parts, 1));
    (void)DpkgDatabase::parseDiversions(fuzz::part(parts, 2));
    return 0;
}
