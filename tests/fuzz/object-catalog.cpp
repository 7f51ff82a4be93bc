// An object id and a size as the tools print them, checked the way every inventory checks them
// before an id reaches a command line.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/ObjectCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const std::string_view input = fuzz::text(data, size);
    (void)parseByteSize(input);
    for (const ObjectProfile& profile : ObjectCatalog::all()) {
        const bool valid = isValidID(profile.kind, input);
        const auto arguments = profile.deleteArguments(input);
        // An id the catalog refuses never becomes part of a command, nor one the tool would
        // take for an option.
        if (arguments && (!valid || input.starts_with('-')))
            __builtin_trap();
    }
    return 0;
}
