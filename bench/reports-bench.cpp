// Scans PATH once and builds the Overview's two reports over the tree: the reclaim report and the
// System Data estimate with its measurement of what the scan cannot see. Prints one JSON line with
// the timings (a build's is the median of five), the builds' share of the scan time and the System
// Data figures.
//   reports-bench PATH [--stress] [--home DIR]
// --stress adds "**" cleanup and System Data rules, so matches and places lie all over the tree.
// Exits 1 unless not_identified is used - scanned - (swap - swap counted by the scan), or 0 when
// that is below 1 byte (then there is no such part).

#include "Features/Overview/OutsideMeasure.h"
#include "Features/Overview/ReclaimReport.h"
#include "Features/Overview/SystemDataReport.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "StorageEngine/VolumeCapacity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The builds are short next to the scan and the machine is shared: each runs five times over the
// same tree and its median time counts.
template <class Build> auto medianOfFive(Build build, double& milliseconds) {
    std::vector<double> times;
    decltype(build()) result;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        result = build();
        times.push_back(millisecondsSince(start));
    }
    std::ranges::sort(times);
    milliseconds = times[2];
    return result;
}

void addStressRules(kelvarin::RuleSet& rules, const std::string& rootPath) {
    using namespace kelvarin;
    const std::string base = rootPath == "/" ? std::string() : rootPath;
    CleanupRule safe;
    safe.id = "stress.safe";
    safe.paths = {base + "/**/dir007", base + "/**/*.tmp"};
    safe.risk = Risk::low;
    safe.confidence = Confidence::high;
    safe.action = RuleAction::moveToTrash;
    rules.cleanupRules.push_back(safe);
    CleanupRule check = safe;
    check.id = "stress.check";
    check.paths = {base + "/**/dir003"};
    check.risk = Risk::review;
    rules.cleanupRules.push_back(check);
    rules.systemDataRules.push_back(SystemDataRule{"stress.caches",
                                                   SystemDataRule::Part::caches,
                                                   {base + "/**/dir005"},
                                                   "Stress.",
                                                   SystemDataRule::Action::explorer});
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: reports-bench PATH [--stress] [--home DIR]\n";
        return 2;
    }
    const std::string root = argv[1];
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    bool stress = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--stress") {
            stress = true;
        } else if (option == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }

    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(root, 1'000'000), [](const ScanProgress&) {});
    const double scanMs = millisecondsSince(start);
    const ScanTree& tree = scan.tree;

    RuleSet rules = RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory());
    if (stress)
        addStressRules(rules, tree.rootPath);

    double reclaimMs = 0;
    const ReclaimReport reclaim = medianOfFive(
        [&] { return ReclaimReport::build(tree, rules, MatchContext::standard(), false); }, reclaimMs);

    const auto capacity = VolumeCapacity::read(root);
    const std::int64_t used = capacity ? capacity->used() : 0;
    start = Clock::now();
    const SystemDataReport::Outside outside = measureOutside(used, root, {});
    const double outsideMs = millisecondsSince(start);

    double systemDataMs = 0;
    const SystemDataReport systemData =
        medianOfFive([&] { return SystemDataReport::build(tree, rules, scan.inaccessible, outside, false); },
                     systemDataMs);

    const std::int64_t scanned = tree.allocatedSize(tree.root);
    const std::int64_t swap = outside.swapAndSleepImage.value_or(0);
    const auto* remainder = systemData.part(SystemDataReport::Kind::notIdentified);
    const std::int64_t notIdentified = remainder ? remainder->bytes.value_or(0) : 0;
    const std::int64_t expected =
        std::max<std::int64_t>(0, used - scanned - (swap - outside.swapCountedByScan));
    std::int64_t entries = 0;
    for (const auto& group : reclaim.groups)
        entries += static_cast<std::int64_t>(group.entries.size());

    const nlohmann::json line{
        {"path", root},
        {"stress", stress},
        {"nodes", tree.nodeCount()},
        {"scan_ms", scanMs},
        {"reclaim_ms", reclaimMs},
        {"system_data_ms", systemDataMs},
        {"outside_ms", outsideMs},
        {"share_of_scan", scanMs > 0 ? (reclaimMs + systemDataMs) / scanMs : 0.0},
        {"reclaim_groups", reclaim.groups.size()},
        {"reclaim_entries", entries},
        {"system_data_parts", systemData.parts.size()},
        {"used", used},
        {"scanned", scanned},
        {"not_identified", notIdentified},
        {"swap", swap},
        {"swap_counted_by_scan", outside.swapCountedByScan},
        {"check", notIdentified == expected},
    };
    std::cout << line.dump() << std::endl;
    return notIdentified == expected ? 0 : 1;
}
