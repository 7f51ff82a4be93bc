// nvm's folder of Node.js versions and its default alias, read to find the npm and Yarn a cache
// cleanup runs: the input holds, cut at NULs, the text of "~/.nvm/alias/default" and the names of
// up to eight folders under "~/.nvm/versions/node".
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/ToolLocator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 9);
    scratch.clear();
    const fs::path versions = scratch.path() / ".nvm" / "versions" / "node";
    fs::create_directories(versions);
    fs::create_directories(scratch.path() / ".nvm" / "alias");
    fuzz::writeFile(scratch.path() / ".nvm" / "alias" / "default", fuzz::part(parts, 0));
    std::vector<std::string> made;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::error_code error;
        if (fuzz::isFileName(parts[i]) && fs::create_directory(versions / parts[i], error))
            made.emplace_back(parts[i]);
    }
    const ToolLocator locator{.home = scratch.path().string()};
    // The folder chosen is always one of the versions there, never one the alias names alone.
    if (const auto bin = locator.nvmBinDirectory()) {
        const std::string prefix = versions.string() + "/";
        if (!bin->starts_with(prefix) || !bin->ends_with("/bin") ||
            std::ranges::find(made, bin->substr(prefix.size(), bin->size() - prefix.size() - 4)) ==
                made.end())
            std::abort();
    }
    return 0;
}
