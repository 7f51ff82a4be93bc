// A tool's answer to --version.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/ToolVersion.h"

// Parses the input and formats any version found; with no result compared, only a crash or
// sanitizer report fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto version = kelvarin::ToolVersion::parse(kelvarin::fuzz::text(data, size)))
        (void)version->description();
    return 0;
}
