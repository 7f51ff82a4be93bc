// Scans PATH with the real scanner at its default concurrency and prints one JSON line with the
// root's totals, the wall time and the peak resident memory of this process.
#include "StorageEngine/Scanner.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: scan-bench PATH [CONCURRENCY]\n");
        return 2;
    }
    using namespace kelvarin;
    std::optional<std::int64_t> concurrency;
    if (argc > 2)
        concurrency = std::stoll(argv[2]);
    const ScanConfiguration configuration(argv[1], 1'000'000, concurrency,
                                          ScanConfiguration::Priority::userInitiated);
    const auto start = std::chrono::steady_clock::now();
    const ScanResult result = Scanner().scan(configuration);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const ScanTree& tree = result.tree;
    std::printf("{\"files\":%lld,\"folders\":%lld,\"allocated\":%lld,\"logical\":%lld,\"seconds\":%.3f,"
                "\"peak_rss\":%lld}\n",
                static_cast<long long>(result.fileCount), static_cast<long long>(result.directoryCount),
                static_cast<long long>(tree.allocatedSize(tree.root)),
                static_cast<long long>(tree.logicalSize(tree.root)), seconds.count(),
                static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}
