// What a failed tool printed, made into the line shown beside its failure: the input holds, cut at
// a NUL, its error output and its standard output.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/CommandRunning.h"
#include "Integrations/ToolProbe.h"
#include "Rules/UnicodeText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    const CommandOutput output{.exitStatus = 1,
                               .standardOutput = std::string(fuzz::part(parts, 1)),
                               .standardError = std::string(fuzz::part(parts, 0))};
    const std::string line = failureMessage(output);
    if (UnicodeText::characterCount(line) > 200 || line.find('\n') != std::string::npos)
        std::abort();
    // Credentials once taken out leave none behind: a second pass finds nothing more to take.
    for (const std::string_view text : {fuzz::part(parts, 0), fuzz::part(parts, 1)})
        if (const std::string clean = withoutURLCredentials(text); withoutURLCredentials(clean) != clean)
            std::abort();
    return 0;
}
