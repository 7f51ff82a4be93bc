#pragma once

#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Support/TempTree.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kelvarin::test {

// Where trees holding fake tools live: the temporary folder, like every test's files, so a
// read-only checkout runs them too. Where /tmp is mounted noexec, point TMPDIR at a folder that
// runs programs.
inline std::filesystem::path toolFolder() {
    return temporaryFolder();
}

// A small executable shell script standing in for an outside tool.
inline std::filesystem::path fakeTool(TempTree& tree, std::string_view relative, std::string_view body) {
    const auto path = tree.text(relative, "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

// Blocks until the process exits or `limitMs` passes; true when it exited. Works for processes
// that are not our children (a tool's own helpers).
inline bool waitForExit(pid_t pid, int limitMs) {
    const UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidFd)
        return errno == ESRCH;
    pollfd fd{pidFd.get(), POLLIN, 0};
    return retryOnInterrupt([&] { return ::poll(&fd, 1, limitMs); }) == 1;
}

// The pid a fake tool wrote into a file; 0 while it has written none.
inline pid_t readPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

} // namespace kelvarin::test
