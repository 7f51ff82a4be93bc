// Scans PATH once, then lays out its city N times (the tree's, or with --preview the last live
// preview the scan published) and prints one JSON line: the node count, the scan time, the median
// layout time, the city's districts, blocks, buildings and deepest district, and the layout's share
// of the scan. Exits 1 when a city breaks the layout's promises (pre-order districts, one plinth per
// district before its contents, a valid district on every block, the options' extent) or when two
// builds differ.
//   city-layout-bench PATH [--threshold BYTES] [--repeat N] [--preview] [--home DIR]

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/Classifier.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "Visualization/CityBuilder.h"
#include "bench/TreeBenchOptions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr
            << "usage: city-layout-bench PATH [--threshold BYTES] [--repeat N] [--preview] [--home DIR]\n";
        return 2;
    }
    const std::string root = argv[1];
    const auto benchOptions = bench::readTreeBenchOptions(
        argc, argv, "--preview", {.repeat = 7, .home = FileSystemEnvironment::homeFolderOrRoot()});
    if (!benchOptions)
        return 2;
    const auto& [threshold, repeat, home, fromPreview] = *benchOptions;

    ScanPreview preview;
    auto start = Clock::now();
    const ScanResult scan =
        Scanner().scan(ScanConfiguration(root, threshold), [&](const ScanProgress& progress) {
            if (progress.preview.nodes.size() > 1)
                preview = progress.preview;
        });
    const double scanSeconds = secondsSince(start);
    const ScanTree& tree = scan.tree;
    // The categories the Overview hands the builder: the classification of the tree.
    const Classifier classifier(RuleSet::builtIn(home, FileSystemEnvironment::temporaryDirectory()));
    const CityCategories categories =
        cityCategories(fromPreview ? classifier.classifyPreview(preview) : classifier.classify(tree));

    const CityOptions options;
    const CityBuilder builder;
    std::vector<double> milliseconds;
    City first;
    bool identical = true;
    for (int run = 0; run < repeat; ++run) {
        start = Clock::now();
        City city = fromPreview ? builder.buildFromPreview(preview, categories, options)
                                : builder.build(tree, categories, options);
        milliseconds.push_back(secondsSince(start) * 1000);
        if (run == 0)
            first = std::move(city);
        else
            identical = identical && city == first;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    const auto fault = cityLayoutFault(first, options);
    const auto buildings = std::count_if(first.blocks.begin(), first.blocks.end(), [](const CityBlock& b) {
        return b.kind == CityBlock::Kind::building;
    });
    std::int64_t maxDepth = 0;
    for (const CityDistrict& district : first.districts)
        maxDepth = std::max(maxDepth, district.depth);

    nlohmann::json line{
        {"path", root},
        {"threshold", threshold},
        {"source", fromPreview ? "preview" : "tree"},
        {"nodes", fromPreview ? static_cast<std::int64_t>(preview.nodes.size()) : tree.nodeCount()},
        {"scan_seconds", scanSeconds},
        {"layout_ms", median},
        {"layout_ms_best", milliseconds.front()},
        {"districts", first.districts.size()},
        {"blocks", first.blocks.size()},
        {"buildings", buildings},
        {"max_depth", maxDepth},
        {"layout_share_of_scan", scanSeconds > 0 ? median / 1000 / scanSeconds : 0.0},
        {"identical_builds", identical},
        {"invariant_fault", fault ? *fault : ""},
    };
    std::cout << line.dump() << std::endl;
    return !fault && identical ? 0 : 1;
}
