#pragma once

#include "tests/Support/WaitLimit.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string>

namespace kelvarin::test {

// Runs `body` in a forked child with a mount namespace of its own, where it may mount and unmount:
// as root directly, as any other user inside a new user namespace that maps that user to root
// there. Every mount of the child dies with it. Returns the child's exit status (or 128 + signal),
// or `cannotMount` (TempTree.h) when the system allows neither. A child that does not end within
// `limit` fails the test at `where` as runInChild's does.
int runWithOwnMounts(const std::function<int()>& body, std::chrono::milliseconds limit = waitLimit,
                     std::source_location where = std::source_location::current());

// Writes `text` to the existing file `path` (such as /proc/self/uid_map) in one write; false when
// it cannot.
bool writeWhole(const char* path, const std::string& text);

// statx's mask bit for the number the kernel gives a mount and never gives again (Linux 6.8 on).
inline constexpr unsigned neverReusedMountNumber = 0x4000U; // STATX_MNT_ID_UNIQUE

// Whether this kernel tells one mount from the next by that number; the reason to skip where not.
bool kernelTellsMountsApart();
inline constexpr const char* mountsNotToldApartReason =
    "this kernel numbers no mount by a number never used again (Linux 6.8 on), so no mount is told "
    "from the next";

// Inside such a child: a small tmpfs on the existing folder `mountPoint`; false when refused.
bool mountTmpfs(const std::filesystem::path& mountPoint);

} // namespace kelvarin::test
