// The kernel's swap list (/proc/swaps) read for the swap files that lie on the scanned disk; a
// swap file made in the scratch folder lets a seed name a file that exists.
#include "tests/fuzz/FuzzSupport.h"

#include "StorageEngine/SystemVolumeUsage.h"

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    static const bool made = fuzz::writeFile(scratch.path() / "swapfile", std::string(8192, 's'));
    (void)made;
    const auto list = scratch.path() / "swaps";
    if (!fuzz::writeFile(list, fuzz::text(data, size)))
        return 0;
    const std::string joined[] = {scratch.path().string()};
    const auto usage = SystemVolumeUsage::readSwaps(list.string(), "/", joined);
    if (usage && (usage->swapBytes < 0 || usage->countedByScanBytes > usage->total()))
        __builtin_trap();
    return 0;
}
