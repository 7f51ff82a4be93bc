#pragma once

namespace kelvarin::test {

// Whether this test program runs under AddressSanitizer or ThreadSanitizer, which make the code
// about ten times slower: tests that repeat work for breadth do less of it then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif

// ThreadSanitizer cannot run a child forked from a process with threads once that child starts a
// thread of its own: it ends the child ("starting new threads after multi-threaded fork is not
// supported"). Tests that serve a FUSE disk from a thread and run the program's code in children
// they kill, where the disk's mark is looked at on a thread, run in the other builds only.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool underThreadSanitizer = true;
#else
inline constexpr bool underThreadSanitizer = false;
#endif
inline constexpr const char* forkedBesideThreads =
    "ThreadSanitizer cannot run threads in a child forked beside the FUSE disk's thread";

} // namespace kelvarin::test
