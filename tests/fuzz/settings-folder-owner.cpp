// Who made a private settings folder: the names in the settings folder, which any program of the
// user's may make, read back into an owner; the kernel's boot id and a /proc/<pid>/stat line, whose
// process name any program may set to anything, read for the owner's boot and start. The input
// holds, cut at NULs, a boot id text, a stat line, a process name and a folder name. The folder is
// also made in a scratch folder beside a file of the user's, and swept as a start sweeps it.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Resources/PrivateSettingsFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 4);
    // A boot id read is one the program writes the same way.
    if (const auto boot = PrivateFolderOwner::bootIn(fuzz::part(parts, 0));
        boot && PrivateFolderOwner::bootIn(boot->text() + "\n") != boot)
        std::abort();
    (void)PrivateFolderOwner::startIn(fuzz::part(parts, 1), 4242);
    // Whatever the process name holds, the start read is the one its line gives after it.
    const std::string line = "4242 (" + std::string(fuzz::part(parts, 2)) +
                             ") S 1 4242 4242 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 987654 0 0\n";
    if (PrivateFolderOwner::startIn(line, 4242) != 987654u)
        std::abort();

    const std::string_view name = fuzz::part(parts, 3);
    // An owner is read back only from the one name the program gives its folder.
    if (const auto owner = PrivateSettingsFolders::ownerOf(name, "defaults.json")) {
        const std::string written = PrivateSettingsFolders::prefix("defaults.json", *owner);
        if (!name.starts_with(written) || name.size() != written.size() + 6)
            std::abort();
    }
    if (!fuzz::isFileName(name))
        return 0;
    // Swept, a folder of that name keeps every file of the user's.
    scratch.clear();
    std::error_code error;
    const std::filesystem::path folder = scratch.path() / name;
    if (!std::filesystem::create_directory(folder, error) || !fuzz::writeFile(folder / "notes.txt", "mine") ||
        !fuzz::writeFile(folder / "defaults.json", "{}"))
        return 0;
    (void)PrivateSettingsFolders::removeEnded(scratch.path(), "defaults.json");
    if (!std::filesystem::exists(folder / "notes.txt"))
        std::abort();
    return 0;
}
