// The container engine's report (`docker system df -v --format json` and its kin).
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/DockerInventory.h"

// Parses the input once and hands the same report to the container, volume, image and build cache
// readers, whose results are dropped: only a crash or a sanitizer's report makes an input fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto report = DockerInventory::report(fuzz::text(data, size));
    if (!report)
        return 0;
    (void)DockerInventory::containers(*report);
    (void)DockerInventory::volumes(*report);
    (void)DockerInventory::images(*report);
    (void)DockerInventory::buildCache(*report);
    // The label parser gets its text through a container row, so input that yields no such rows
    // never reaches it.
    for (const auto& row : DockerInventory::rows(*report, "Containers"))
        (void)DockerInventory::labels(DockerInventory::jsonText(row, "Labels"));
    return 0;
}
