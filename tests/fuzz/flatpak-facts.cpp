// What flatpak lists, the installations it names, an app's metainfo, GNOME's usage record and an
// installations.d file, cut at NULs.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/AppUsage.h"
#include "Rules/FlatpakFacts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 5);
    if (const auto rows = FlatpakFacts::parseList(fuzz::part(parts, 0)))
        for (const FlatpakRow& row : *rows)
            (void)row;
    (void)FlatpakFacts::parseInstallations(fuzz::part(parts, 1));
    (void)FlatpakFacts::parseMetainfo(fuzz::part(parts, 2));
    (void)AppUsageRecords::parseGnomeApplicationState(fuzz::part(parts, 3));
    (void)FlatpakFacts::parseInstallationsConfig(fuzz::part(parts, 4));
    return 0;
}
