// Two names compared by the program's one rule (canonical equivalence of valid UTF-8, exact
// bytes otherwise): the input holds both, cut at the first NUL.
#include "tests/fuzz/FuzzSupport.h"

#include "StorageEngine/CanonicalText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    const std::string_view a = fuzz::part(parts, 0);
    const std::string_view b = fuzz::part(parts, 1);
    const std::string key = CanonicalText::key(a);
    // A key is its own key, and equivalence is equality of keys.
    if (CanonicalText::key(key) != key)
        __builtin_trap();
    if (!CanonicalText::equivalent(a, a) ||
        CanonicalText::equivalent(a, b) != CanonicalText::equivalent(b, a))
        __builtin_trap();
    if (CanonicalText::isAscii(a) && key != a)
        __builtin_trap();
    return 0;
}
