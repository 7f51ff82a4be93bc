// Scans PATH once, classifies the tree, then builds the used-space breakdown (index, rankings and
// building) N times over the tree and once over a live preview of the scan, and prints one JSON
// line with the timings, the breakdown's share of the scan time and two checks: every group's
// net bytes in the index equal the classifier's totals, and the counted bytes equal the root's.
//   breakdown-bench PATH [--stress] [--threshold BYTES] [--repeat N] [--home DIR]
// --stress adds the "**" rules of rules-bench, so classified places lie all over the tree.
// Exits 1 when a check fails.

#include "Features/Overview/PreviewBreakdownTree.h"
#include "Features/Overview/StorageBreakdownBuilding.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/Classifier.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "bench/TreeBenchOptions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void addStressRules(kelvarin::RuleSet& rules, const std::string& rootPath) {
    using namespace kelvarin;
    const std::string base = rootPath == "/" ? std::string() : rootPath;
    rules.categoryRules.push_back(
        CategoryRule{"developer.stress", DataCategory::developer, {base + "/**/dir002"}, "Stress."});
    CleanupRule project = rules.cleanupRules.front();
    project.id = "stress.project";
    project.paths = {base + "/**/dir005"};
    project.category.reset();
    project.keepRecent.reset();
    project.project = ProjectRequirement{{"package.json"}, ProjectRequirement::State::inactive};
    rules.cleanupRules.push_back(project);
    CleanupRule plain = rules.cleanupRules.front();
    plain.id = "stress.plain";
    plain.paths = {base + "/**/dir007", base + "/**/*.tmp"};
    plain.category = DataCategory::appData;
    plain.keepRecent.reset();
    plain.project.reset();
    rules.cleanupRules.push_back(plain);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: breakdown-bench PATH [--stress] [--threshold BYTES] [--repeat N] [--home DIR]\n";
        return 2;
    }
    const std::string root = argv[1];
    const auto options = bench::readTreeBenchOptions(
        argc, argv, "--stress", {.repeat = 5, .home = std::getenv("HOME") ? std::getenv("HOME") : "/root"});
    if (!options)
        return 2;
    const auto& [threshold, repeat, home, stress] = *options;

    // The preview the scan showed last before it ended, as the Overview would have had it.
    ScanPreview preview;
    const ScanConfiguration configuration(root, threshold);
    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(configuration, [&](const ScanProgress& progress) {
        if (progress.preview.nodes.size() > 1)
            preview = progress.preview;
    });
    const double scanSeconds = secondsSince(start);
    const ScanTree& tree = scan.tree;

    RuleSet rules = RuleSet::builtIn(home, FileSystemEnvironment::temporaryDirectory());
    if (stress)
        addStressRules(rules, tree.rootPath);
    const Classifier classifier(rules);
    const Classification classification = classifier.classify(tree);
    const std::optional<std::int64_t> used; // a folder of a volume: the used bytes do not apply
    const auto state = StorageBreakdown::State::finished(std::chrono::system_clock::now());

    double indexSeconds = 1e300;
    double buildSeconds = 1e300;
    StorageBreakdown breakdown;
    bool indexMatches = true;
    for (int run = 0; run < repeat; ++run) {
        start = Clock::now();
        const BreakdownIndex<ScanBreakdownTree> index(ScanBreakdownTree(tree), classification, rules);
        const double indexed = secondsSince(start);
        start = Clock::now();
        breakdown = buildStorageBreakdown(index, rules, used, state);
        const double built = secondsSince(start);
        indexSeconds = std::min(indexSeconds, indexed);
        buildSeconds = std::min(buildSeconds, built);
        if (run == 0) {
            indexMatches = index.netBytes(BreakdownGroup::other) == classification.totals.other;
            for (const DataCategory c : enumCases<DataCategory>())
                indexMatches =
                    indexMatches && index.netBytes(breakdownGroup(c)) == classification.totals.total(c);
        }
    }

    // One live breakdown: classifying the preview, its rule-matched folders, index and building.
    start = Clock::now();
    std::int64_t previewItems = 0;
    if (auto previewTree = PreviewBreakdownTree::make(preview)) {
        const Classification previewClasses = classifier.classifyPreview(previewTree->preview());
        auto pending = previewTree->ruleMatchedNodes(rules);
        const BreakdownIndex<PreviewBreakdownTree> index(*previewTree, previewClasses, rules,
                                                         std::move(pending));
        const StorageBreakdown live =
            buildStorageBreakdown(index, rules, used, StorageBreakdown::State::counting());
        previewItems = static_cast<std::int64_t>(live.largest.size());
    }
    const double previewSeconds = secondsSince(start);

    const std::int64_t rootBytes = tree.allocatedSize(tree.root);
    const bool countedMatches = breakdown.counted == rootBytes;
    const double breakdownSeconds = indexSeconds + buildSeconds;
    const double share = scanSeconds > 0 ? breakdownSeconds / scanSeconds : 0.0;
    std::int64_t listed = 0;
    for (const auto& detail : breakdown.groups)
        listed += static_cast<std::int64_t>(detail.largest.size());
    nlohmann::json line{
        {"path", root},
        {"stress", stress},
        {"threshold", threshold},
        {"nodes", tree.nodeCount()},
        {"classified_nodes", classification.categories.size()},
        {"scan_seconds", scanSeconds},
        {"index_seconds", indexSeconds},
        {"build_seconds", buildSeconds},
        {"breakdown_seconds", breakdownSeconds},
        {"breakdown_share_of_scan", share},
        {"within_two_percent", share <= 0.02},
        {"preview_nodes", preview.nodes.size()},
        {"preview_seconds", previewSeconds},
        {"preview_largest", previewItems},
        {"group_items", listed},
        {"largest_items", breakdown.largest.size()},
        {"index_equals_totals", indexMatches},
        {"counted_equals_root", countedMatches},
    };
    std::cout << line.dump() << std::endl;
    return indexMatches && countedMatches ? 0 : 1;
}
