// A block device's facts under /sys/dev/block, read for whether a volume is removable: the input
// holds, cut at NULs, the device's folder below a stand-in for /sys/devices (its components cut at
// '/'), whether it is a partition (a non-empty part), and the text of its disk's "removable".
#include "tests/fuzz/FuzzSupport.h"

#include "Features/ScanSessions/MountedVolume.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    scratch.clear();
    const fs::path devices = scratch.path() / "devices";
    fs::path device = devices;
    std::string_view rest = fuzz::part(parts, 0);
    for (int depth = 0; !rest.empty() && depth < 12; ++depth) {
        const auto slash = rest.find('/');
        const auto component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (fuzz::isFileName(component))
            device /= component;
    }
    std::error_code error;
    fs::create_directories(device, error);
    if (error)
        return 0;
    const bool partition = !fuzz::part(parts, 1).empty() && device != devices;
    if (partition)
        fuzz::writeFile(device / "partition", "1\n");
    fuzz::writeFile((partition ? device.parent_path() : device) / "removable", fuzz::part(parts, 2));
    const fs::path block = scratch.path() / "block";
    fs::create_directories(block);
    const dev_t number = makedev(8, 1);
    if (::symlink(device.c_str(), (block / "8:1").c_str()) != 0)
        return 0;
    MountedVolume volume;
    VolumeList::readBlockFlags(block.string(), number, volume);
    // The flags agree with each other, and a disk that says it is removable is.
    if (volume.isEjectable != volume.isRemovable || volume.isInternal == volume.isRemovable)
        std::abort();
    const auto removable = fuzz::part(parts, 2);
    if (removable.substr(0, removable.find('\n')) == "1" && !volume.isRemovable)
        std::abort();
    return 0;
}
