// Scans chains of nested folders of growing depth (the deepest paths far past PATH_MAX) and prints
// one JSON line per depth with the scan's wall time: the time per level stays flat when depth
// costs linear time. Usage: deep-scan-bench [PARENT] (default $TMPDIR or /tmp).
#include "StorageEngine/Scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// `levels` folders named "d", one inside the other, below `root`.
bool buildChain(const std::string& root, int levels) {
    int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && current >= 0; ++i) {
        ::mkdirat(current, "d", 0755);
        const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    if (current < 0)
        return false;
    ::close(current);
    return true;
}

// Removes the chain from the bottom up, one descriptor per stretch of relative path under PATH_MAX.
void removeChain(const std::string& root, int levels) {
    constexpr std::size_t stride = (PATH_MAX - 16) / 2;
    const auto relative = [](std::size_t count) {
        std::string path = "d";
        for (std::size_t i = 1; i < count; ++i)
            path += "/d";
        return path;
    };
    std::vector<int> checkpoints{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    while (checkpoints.back() >= 0 && checkpoints.size() * stride < static_cast<std::size_t>(levels)) {
        checkpoints.push_back(
            ::openat(checkpoints.back(), relative(stride).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    for (std::size_t k = checkpoints.size(); k-- > 0;) {
        if (checkpoints[k] < 0)
            continue;
        const std::size_t below = std::min(stride, static_cast<std::size_t>(levels) - k * stride);
        for (std::size_t n = below; n > 0; --n)
            ::unlinkat(checkpoints[k], relative(n).c_str(), AT_REMOVEDIR);
        ::close(checkpoints[k]);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string parent = argc > 1 ? argv[1] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    std::string root = parent + "/deep-scan-bench-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    using namespace kelvarin;
    for (const int levels : {1000, 2000, 4000, 8000, 16000}) {
        if (!buildChain(root, levels)) {
            std::perror("mkdirat");
            break;
        }
        const ScanConfiguration configuration(root, 1'000'000, 4, ScanConfiguration::Priority::userInitiated);
        const auto start = std::chrono::steady_clock::now();
        const ScanResult result = Scanner().scan(configuration);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("{\"levels\":%d,\"folders\":%lld,\"seconds\":%.3f,\"ms_per_1000_levels\":%.2f}\n", levels,
                    static_cast<long long>(result.directoryCount), seconds.count(),
                    seconds.count() * 1e6 / levels);
        std::fflush(stdout);
        removeChain(root, levels);
    }
    ::rmdir(root.c_str());
    return 0;
}
