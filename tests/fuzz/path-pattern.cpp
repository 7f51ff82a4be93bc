// A rule's path pattern, resolved and matched against a path: the input holds the pattern, the
// path and the home folder, cut at NULs.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/PathPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    const std::string_view home = parts.size() > 2 ? parts[2] : std::string_view("/home/u");
    const auto pattern = PathPattern::parse(fuzz::part(parts, 0), home, std::string_view("/tmp"));
    if (!pattern)
        return 0;
    const std::string_view path = fuzz::part(parts, 1);
    const bool matches = pattern->matches(path);
    // A folder that matches is also one on the way to a match.
    if (matches && !pattern->mayContainMatch(path))
        __builtin_trap();
    (void)pattern->specificity();
    (void)PathPattern::pathComponents(path);
    return 0;
}
