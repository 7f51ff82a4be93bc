#pragma once

#include "tests/Support/TempTree.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarin::test {

// Where trees holding fake tools live: the test's working folder, in the build tree, because a
// shared temporary folder may be mounted noexec.
inline std::filesystem::path toolFolder() {
    return std::filesystem::current_path();
}

// A small executable shell script standing in for an outside tool.
inline std::filesystem::path fakeTool(TempTree& tree, std::string_view relative, std::string_view body) {
    const auto path = tree.text(relative, "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

// Blocks until the process exits or `limitMs` passes; true when it exited. Works for processes
// that are not our children (a tool's own helpers).
bool waitForExit(pid_t pid, int limitMs);

// The pid a fake tool wrote into a file.
pid_t readPid(const std::filesystem::path& file);

} // namespace kelvarin::test
