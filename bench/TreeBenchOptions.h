#pragma once

// The options the benchmarks over a scanned tree share, after ROOT: --threshold N (the scan's
// large-file threshold), --repeat N, --home PATH and one flag of the benchmark's own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::bench {

struct TreeBenchOptions {
    std::int64_t threshold = 1'000'000;
    int repeat = 1;
    std::string home;
    bool flag = false;
};

// Reads argv[2] on over `defaults`; none, with the reason on standard error, for a missing value
// or an unknown option.
inline std::optional<TreeBenchOptions> readTreeBenchOptions(int argc, char** argv, std::string_view flag,
                                                            TreeBenchOptions defaults) {
    TreeBenchOptions options = std::move(defaults);
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == flag) {
            options.flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "missing value for " << option << "\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (option == "--threshold") {
            options.threshold = std::max<std::int64_t>(0, std::atoll(value.c_str()));
        } else if (option == "--repeat") {
            options.repeat = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--home") {
            options.home = value;
        } else {
            std::cerr << "unknown option " << option << "\n";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace kelvarin::bench
