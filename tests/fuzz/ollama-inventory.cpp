// The model runner's `ollama list` output beside one manifest file of its models folder: the
// input holds the listing, then the manifest, cut at a NUL.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/OllamaInventory.h"

#include <filesystem>

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    scratch.clear();
    const fs::path model = scratch.path() / "manifests" / "registry.ollama.ai" / "library" / "m";
    fs::create_directories(model);
    if (parts.size() > 1)
        fuzz::writeFile(model / "latest", parts[1]);
    (void)OllamaInventory::models(parts[0], scratch.path().string());
    return 0;
}
