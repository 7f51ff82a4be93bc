/*
 * Waits for a process given by its pid and reads a pid from a file.
 */
#include "tests/Integrations/FakeTool.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

namespace kelvarin::test {

bool waitForExit(pid_t pid, int limitMs) {
    const UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidFd)
        return errno == ESRCH;
    // A pidfd becomes readable when its process ends, so poll gives 1 then and 0 once the limit
    // has passed.
    pollfd fd{pidFd.get(), POLLIN, 0};
    return retryOnInterrupt([&] { return ::poll(&fd, 1, limitMs); }) == 1;
}

pid_t readPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

} // namespace kelvarin::test
