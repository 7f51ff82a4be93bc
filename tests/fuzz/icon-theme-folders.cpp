// An icon theme's hicolor folder, whose size folder names ("48x48", "48x48@2", "scalable") choose
// an application's icon: the input holds, cut at NULs, the wanted size (its first byte), then size
// folder names and icon file names in turn; each icon lands in the size folder before it.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/HUD/HicolorIcons.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 33);
    const auto first = fuzz::part(parts, 0);
    const int side = first.empty() ? 48 : static_cast<unsigned char>(first.front()) * 4;
    scratch.clear();
    const fs::path hicolor = scratch.path() / "hicolor";
    fs::create_directories(hicolor);
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
        const auto folder = parts[i];
        const auto name = parts[i + 1];
        // A folder's side is the number its name starts with, never less than one.
        const int folderSide = HicolorIcons::folderSide(folder);
        if (folderSide < 0 || (folderSide > 0 && !(folder.front() >= '0' && folder.front() <= '9')))
            std::abort();
        if (!fuzz::isFileName(folder) || !fuzz::isFileName(name))
            continue;
        std::error_code error;
        fs::create_directories(hicolor / folder / "apps", error);
        if (!error)
            fuzz::writeFile(hicolor / folder / "apps" / name, "icon");
    }
    const auto best = HicolorIcons::bestIcon(
        hicolor.string(), [](const std::string& name) { return name.starts_with("app"); }, side);
    // The icon chosen is one of the theme's, in the apps folder of a size folder, and matches.
    if (!best.empty()) {
        const fs::path chosen = best;
        if (!chosen.filename().string().starts_with("app") || chosen.parent_path().filename() != "apps" ||
            chosen.parent_path().parent_path().parent_path() != hicolor)
            std::abort();
        const auto folder = chosen.parent_path().parent_path().filename().string();
        if (folder != "scalable" && HicolorIcons::folderSide(folder) <= 0)
            std::abort();
    }
    return 0;
}
