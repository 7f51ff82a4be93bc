// What `flatpak info --show-ref --show-size` prints for a ref, and a list row's installation
// column turned into the option that names it, and the ref read back into a row, cut at NULs: ref,
// output, installation.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/FlatpakFacts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    if (const auto bytes = FlatpakFacts::parseInfoSize(fuzz::part(parts, 1), fuzz::part(parts, 0));
        bytes && *bytes < 0)
        std::abort();
    const FlatpakRow row{.id = "org.x.Y",
                         .arch = "x86_64",
                         .branch = "stable",
                         .installation = std::string(fuzz::part(parts, 2))};
    // The option is one argument: it never carries a space or starts anything but an option.
    if (const auto option = row.installationOption();
        option && (!option->starts_with("--") || option->find(' ') != std::string::npos))
        std::abort();
    // A ref read back into a row gives the same ref.
    if (const auto again = FlatpakRow::ofRef(fuzz::part(parts, 0), row.installation);
        again && again->ref() != fuzz::part(parts, 0))
        std::abort();
    return 0;
}
