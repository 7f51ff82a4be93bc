// Scans PATH once as the startup disk's session would, then builds the System Cleanup page from it
// (the system rules' report and the unidentified caches) with the built-in rules and the Linux
// places, best of five. Beside it, the caches folder's files summed as `du -sB1` counts them
// (st_blocks × 512, each inode once): the unidentified bytes plus the matches inside the folder
// should equal it. Prints one JSON line.
//   system-cleanup-bench PATH [--home DIR]

#include "Features/SystemCleanup/SystemCleanupReport.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <nlohmann/json.hpp>

#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Namespace-scope state, because nftw hands its callback no user pointer. The key pairs device
// with inode, since an inode number is unique only within one device.
std::set<std::pair<dev_t, ino_t>> seen;
std::int64_t blocks = 0;

// Sums regular files during the nftw walk. A file with st_blocks 8 and two hard links adds 4096
// bytes at its first name and nothing at its second, as the second emplace reports no insertion.
int addBlocks(const char*, const struct stat* info, int type, struct FTW*) {
    // The type is tested first: for an entry that nftw could not stat, the contents of info are
    // undefined.
    if (type == FTW_F && seen.emplace(info->st_dev, info->st_ino).second)
        blocks += static_cast<std::int64_t>(info->st_blocks) * 512;
    // Any other value would end the walk early.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: system-cleanup-bench PATH [--home DIR]\n";
        return 2;
    }
    const std::string path = argv[1];
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // A trailing --home with no value fails this test and is reported as an unknown option.
        if (option == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }

    // This measure also covers building the rules and matching the tree, so scan_seconds is more
    // than the bare scan.
    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(path, 1'000'000), [](const ScanProgress&) {});
    const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    MatchContext context;
    context.facts = RuleMatcher(rules).matchTree(
        scan.tree,
        [](std::string_view file) {
            // lstat does not follow links, so a symlink to a regular file answers false.
            struct stat info {};
            return ::lstat(std::string(file).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        },
        [](std::string_view) { return std::optional<std::set<std::string>>(); });
    // Set once ahead of the loop, so all five builds work from the same moment.
    context.asOf = std::chrono::system_clock::now();
    const double scanSeconds = secondsSince(start);

    const std::string caches = SystemCleanup::cachesFolder(rules, XdgBases{});
    SystemCleanup::Build built;
    // Larger than any real run, so the first one replaces it in std::min.
    double buildSeconds = 1e300;
    for (int run = 0; run < 5; ++run) {
        start = Clock::now();
        built = SystemCleanup::build(scan.tree, rules, context, scan.inaccessible, caches);
        buildSeconds = std::min(buildSeconds, secondsSince(start));
    }

    nlohmann::json bytesPerGroup = nlohmann::json::object();
    for (const DeveloperTool& group : built.report.tools)
        bytesPerGroup[group.ecosystem] = group.bytes();
    std::int64_t matchedInside = 0;
    // The added slash keeps out siblings that merely share the prefix: for /h/.cache, /h/.cache/a
    // counts and /h/.cache-old does not.
    for (const RuleMatch& match :
         RuleMatcher::outermost(RuleMatcher(rules).match(scan.tree, context), scan.tree))
        if (scan.tree.rawPath(match.node).starts_with(caches + "/"))
            matchedInside += match.allocatedSize;
    ::nftw(caches.c_str(), addBlocks, 64, FTW_PHYS);

    // Without an unidentified figure, unidentified_bytes is null and caches_equal false. A build
    // of 0.02 s after a 4 s scan gives build_ms 20 and share_of_scan 0.005.
    const nlohmann::json line{
        {"path", path},
        {"nodes", scan.tree.nodeCount()},
        {"groups", built.report.tools.size()},
        {"bytes_per_group", bytesPerGroup},
        {"unidentified_bytes",
         built.unidentifiedCaches ? nlohmann::json(*built.unidentifiedCaches) : nullptr},
        {"scan_seconds", scanSeconds},
        {"build_ms", buildSeconds * 1000.0},
        {"share_of_scan", scanSeconds > 0 ? buildSeconds / scanSeconds : 0.0},
        {"caches_folder", caches},
        {"caches_matched_bytes", matchedInside},
        {"caches_du_bytes", blocks},
        {"caches_equal", built.unidentifiedCaches && *built.unidentifiedCaches + matchedInside == blocks},
    };
    std::cout << line.dump() << std::endl;
    return 0;
}
