// A data folder's name as any program may have written it, read for the application it belongs
// to, and a recorded identifier made a title; the parts are cut at NULs: the name, then the
// identifier's group names.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Leftovers/LeftoverCandidate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 8);
    const std::string_view name = parts.front();
    for (const auto match : {FootprintMatch::bundleID, FootprintMatch::appGroup, FootprintMatch::appName}) {
        // A candidate's identifier is always one the program would accept as written by it.
        if (const auto candidate = LeftoverCandidate::parse(name, match)) {
            if (!LeftoverCandidate::isBundleIdentifier(candidate->identifier))
                std::abort();
            (void)LeftoverCandidate::isApple(candidate->identifier, candidate->appGroup);
        }
    }
    (void)LeftoverCandidate::parseGroup(name);
    (void)AppTitle::forIdentifier(name);
    (void)AppTitle::spaced(name);
    const std::vector<std::string> groups(parts.begin() + 1, parts.end());
    for (const LeftoverCandidate& candidate : LeftoverCandidate::candidates(name, groups))
        (void)AppTitle::forIdentifier(candidate.identifier);
    return 0;
}
