#pragma once

#include <atomic>

namespace kelvarin::test {

// While not 0, every flock in this test program fails with this errno, as on a network file system
// whose server keeps no locks (the stand-in for flock is in SettingsFileTest.cpp).
extern std::atomic<int> lockRefusal;

} // namespace kelvarin::test
