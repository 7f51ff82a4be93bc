#pragma once

#include "Cleanup/ItemDate.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace kelvarin::test {

// The item's status-change time as the system gives it now, in the clock items carry it in; none
// when nothing is at the path.
inline std::optional<double> changeTimeOf(const std::filesystem::path& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0)
        return std::nullopt;
    return ItemDate::fromTimespec(facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec);
}

} // namespace kelvarin::test
