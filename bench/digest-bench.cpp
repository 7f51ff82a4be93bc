// Digests FILE with the full-content digest and prints one JSON line with the bytes read, the
// seconds the digest took in this process and the resulting throughput and digest.
#include "FileSystemPrimitives/ContentHasher.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: digest-bench FILE\n");
        return 2;
    }
    using namespace kelvarin;
    std::int64_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    const ContentRead read = ContentHasher::digest(
        argv[1], [] { return true; }, [&](std::int64_t chunk) { bytes += chunk; });
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (read.kind != ContentRead::Kind::digest) {
        std::fprintf(stderr, "digest-bench: %s cannot be read\n", argv[1]);
        return 1;
    }
    const double perSecond = seconds.count() > 0 ? static_cast<double>(bytes) / seconds.count() : 0.0;
    std::printf("{\"bytes\":%lld,\"seconds\":%.6f,\"bytes_per_second\":%.0f,\"sha256\":\"%s\"}\n",
                static_cast<long long>(bytes), seconds.count(), perSecond, read.digest.hex().c_str());
    return 0;
}
