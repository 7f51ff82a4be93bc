#pragma once

// The folder and count a file benchmark runs on: `name DIR N`. DIR is made with a marker file, or
// must already hold that marker, so a benchmark never writes into a folder it did not make.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kelvarin::bench {

struct BenchFolder {
    std::filesystem::path dir;
    long count = 0;
};

// None, with the reason on standard error, when the arguments or the folder do not fit.
inline std::optional<BenchFolder> claimFolder(int argc, char** argv, const char* name) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR N\n", name);
        return std::nullopt;
    }
    BenchFolder folder{std::filesystem::absolute(argv[1]), std::strtol(argv[2], nullptr, 10)};
    if (folder.count <= 0) {
        std::fprintf(stderr, "N must be a positive number\n");
        return std::nullopt;
    }
    const std::string marker = std::string(".kelvarin-") + name;
    std::error_code ec;
    if (!std::filesystem::exists(folder.dir, ec)) {
        std::filesystem::create_directories(folder.dir);
        std::ofstream(folder.dir / marker) << "made by " << name << '\n';
    } else if (!std::filesystem::is_regular_file(folder.dir / marker, ec)) {
        std::fprintf(stderr, "%s was not made by %s (no %s): refusing\n", folder.dir.c_str(), name,
                     marker.c_str());
        return std::nullopt;
    }
    return folder;
}

} // namespace kelvarin::bench
