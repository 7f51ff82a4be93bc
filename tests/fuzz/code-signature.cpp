// An executable's embedded code signature: the team, the certificate and the app groups.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/CodeSignature.h"

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto path = scratch.path() / "executable";
    if (fuzz::writeFile(path, fuzz::text(data, size)))
        (void)CodeSignature::read(path.string());
    return 0;
}
