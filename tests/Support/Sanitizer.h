#pragma once

namespace kelvarin::test {

// Whether this test program runs under AddressSanitizer or ThreadSanitizer, which make the code
// about ten times slower: tests that repeat work for breadth do less of it then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif

} // namespace kelvarin::test
