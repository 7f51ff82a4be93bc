// A sandbox's ".flatpak-info", as any process of the user may hold at /proc/<pid>/root.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/FlatpakPresence.h"
#include "Rules/FlatpakFacts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    // A name that is no Flatpak ID would reach the disk as a folder name: it must never come out.
    if (const auto name = FlatpakPresence::sandboxName(fuzz::text(data, size)))
        if (!FlatpakFacts::isApplicationID(*name))
            std::abort();
    return 0;
}
