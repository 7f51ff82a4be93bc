// The seen-apps record, the system name read from os-release, and a sandbox's .flatpak-info, cut at
// NULs; a record that decodes must decode again once written.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Leftovers/SeenApps.h"
#include "Integrations/FlatpakPresence.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 4);
    if (const auto record = SeenApps::decode(fuzz::part(parts, 0))) {
        const auto again = SeenApps::decode(record->encode());
        if (!again)
            std::abort();
    }
    (void)SeenApps::systemName(fuzz::part(parts, 1), fuzz::part(parts, 2));
    (void)FlatpakPresence::sandboxName(fuzz::part(parts, 3));
    return 0;
}
