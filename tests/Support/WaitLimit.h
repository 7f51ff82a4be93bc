#pragma once

#include "tests/Support/Sanitizer.h"

#include <chrono>

namespace kelvarin::test {

// How long a test waits for a condition or a child before it fails where it waited: far beyond
// what any step of a passing test takes on a machine loaded to three times its cores, so only a
// hang reaches it.
inline constexpr std::chrono::milliseconds waitLimit = std::chrono::seconds(underSanitizer ? 180 : 60);

// The same limit for Qt's waits, which take milliseconds as an int.
inline constexpr int waitLimitMs = static_cast<int>(waitLimit.count());

} // namespace kelvarin::test
