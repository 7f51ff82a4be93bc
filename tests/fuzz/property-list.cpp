// A property list, XML or binary, as an application's bundle information holds it.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto list = PropertyList::parse(fuzz::text(data, size));
    if (!list || !list->isDictionary())
        return 0;
    for (const char* key : {"CFBundleIdentifier", "CFBundleName", "CFBundleExecutable"})
        (void)list->string(key);
    (void)list->strings("com.apple.security.application-groups");
    return 0;
}
