#include "tests/Support/RefusedRenameFlags.h"

#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> refusing{0};
std::atomic<int> refusals{0};
std::atomic<kelvarin::test::RenameWithFlags> route{nullptr};

} // namespace

// Linked into a test program only where that program uses RefusedRenameFlags: it stands in for the
// C library's own wrapper there, calling the kernel directly unless refusing.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    if (flags != 0 && refusing.load() > 0) {
        ++refusals;
        errno = EINVAL;
        return -1;
    }
    if (const auto through = route.load(); through != nullptr && flags != 0)
        return through(fromFolder, from, toFolder, to, flags);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

namespace kelvarin::test {

RefusedRenameFlags::RefusedRenameFlags() {
    ++refusing;
    refusals = 0;
}

RefusedRenameFlags::~RefusedRenameFlags() {
    --refusing;
}

int RefusedRenameFlags::refused() const {
    return refusals.load();
}

void routeRenamesWithFlags(RenameWithFlags through) {
    route = through;
}

} // namespace kelvarin::test
