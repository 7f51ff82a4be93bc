// What a package manager prints when asked where its cache is, compared with the folder its
// cleanup rule matched before the manager's own clean command is run. The input holds, cut at
// NULs, the answers of npm, Yarn 1, Yarn 4, pnpm and pip, in the catalog's order; "$HERE" stands
// for a scratch folder holding those caches, a link to one and a link that loops.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/ToolCatalog.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

// The folders the rules match, below the scratch home, in the catalog's order.
constexpr std::string_view ruleFolders[] = {"home/.npm/_cacache", "home/.cache/yarn",
                                            "home/.yarn/berry/cache", "home/.local/share/pnpm/store",
                                            "home/.cache/pip"};

void makeTree() {
    namespace fs = std::filesystem;
    for (const std::string_view folder : ruleFolders)
        fs::create_directories(scratch.path() / folder);
    fs::create_directories(scratch.path() / "home/.cache/yarn/v6");
    fs::create_directories(scratch.path() / "home/.local/share/pnpm/store/v3");
    (void)::symlink((scratch.path() / "home/.npm").c_str(), (scratch.path() / "npm-link").c_str());
    (void)::symlink("loop", (scratch.path() / "loop").c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    static const bool made = (makeTree(), true);
    (void)made;
    const auto profiles = ToolCatalog::profiles();
    const auto parts = fuzz::parts(fuzz::text(data, size), profiles.size());
    for (std::size_t i = 0; i < profiles.size() && i < std::size(ruleFolders); ++i) {
        const std::string reported = scratch.placed(fuzz::part(parts, i));
        const std::string folder = (scratch.path() / ruleFolders[i]).string();
        const bool matches = profiles[i].matchesFolder(reported, folder);
        // Tools quote the folder and end it with a line break, or not: neither changes the answer.
        if (profiles[i].matchesFolder("\"" + reported + "\"\n", folder) != matches)
            std::abort();
    }
    return 0;
}
