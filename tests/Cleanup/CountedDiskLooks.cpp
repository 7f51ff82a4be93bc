#include "tests/Cleanup/CountedDiskLooks.h"

#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local int* counting = nullptr;

} // namespace

extern "C" int fstatfs(int fd, struct statfs* facts) noexcept {
    if (counting != nullptr)
        ++*counting;
    return static_cast<int>(::syscall(SYS_fstatfs, fd, facts));
}

namespace kelvarin::test {

CountedDiskLooks::CountedDiskLooks() : outer_(counting) {
    counting = &count_;
}

CountedDiskLooks::~CountedDiskLooks() {
    counting = outer_;
}

} // namespace kelvarin::test
