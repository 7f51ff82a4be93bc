// The emulator's devices folder (~/.android/avd): the input holds, cut at NULs, a device's
// registration "Pixel_8.ini", its "Pixel_8.avd/config.ini", a second registration "Tablet.ini" and
// a configuration outside the folder, "devices/Tablet/config.ini". "$HERE" in a registration
// stands for the scratch folder, so its "path=" can name the folders the input made.
#include "tests/fuzz/FuzzSupport.h"

#include "Cleanup/DeviceImages.h"
#include "Rules/AndroidImages.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 4);
    scratch.clear();
    const fs::path avd = scratch.path() / "avd";
    fs::create_directories(avd / "Pixel_8.avd");
    fs::create_directories(scratch.path() / "devices" / "Tablet");
    fuzz::writeFile(avd / "Pixel_8.ini", scratch.placed(fuzz::part(parts, 0)));
    fuzz::writeFile(avd / "Pixel_8.avd" / "config.ini", fuzz::part(parts, 1));
    fuzz::writeFile(avd / "Tablet.ini", scratch.placed(fuzz::part(parts, 2)));
    fuzz::writeFile(scratch.path() / "devices" / "Tablet" / "config.ini", fuzz::part(parts, 3));
    (void)DeviceImages::settingValue("path", fuzz::part(parts, 0));
    const auto inUse = DeviceImages::imagesInUse(avd.string());
    if (!inUse)
        return 0;
    // Every id names an image folder, and no image the device folder's own configuration names is
    // ever left out: that would let it be judged unused.
    for (const std::string& id : *inUse)
        if (!id.starts_with("system-images/"))
            std::abort();
    const auto own = AndroidImages::imagesInUse(fuzz::part(parts, 1));
    if (!own)
        std::abort();
    for (const std::string& id : *own)
        if (!inUse->contains(id) || !AndroidImages::isInUse("/home/u/Android/Sdk/" + id, inUse))
            std::abort();
    return 0;
}
