// Scans PATH once, then builds the Large Files report N times over the tree with the built-in rules
// and this user's Linux places, and derives the list's rows with facts for every file: once for
// the report and once for 10,000 entries. Prints one JSON line: the scan and report seconds, the
// report's share of the scan, the entries, and the rows' milliseconds.
//   large-files-bench PATH [THRESHOLD] [--repeat N]

#include "Features/LargeFiles/LargeFileRows.h"
#include "Features/LargeFiles/LargeFilesReport.h"
#include "Features/Resources/MimeFileTypes.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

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

// The best of `repeat` derivations, in milliseconds, with a fact for every file.
double rowsMilliseconds(const kelvarin::LargeFilesReport& report, const std::string& home, int repeat,
                        std::size_t& rowCount) {
    using namespace kelvarin;
    // Facts are keyed by path, and emplace keeps the first entry for a repeated key, so each file
    // gets a fact of its own only while the paths differ. The map is filled before any clock
    // starts.
    std::unordered_map<std::string, LargeFileMetadata> metadata;
    for (const LargeFile& file : report.files)
        metadata.emplace(file.path, LargeFileMetadata{.lastOpened = std::chrono::system_clock::now()});
    // The options below take the filter and the sets by address, so these locals have to outlive
    // each derive call.
    LargeFilesFilter filter = LargeFilesFilter::standard(ByteUnits::decimal);
    filter.scope = LargeFilesFilter::Scope::disk();
    const std::set<std::string> moved;
    const std::unordered_set<std::string> inReview;
    const IgnoredFolders ignored;
    // Larger than any real run, so the first run replaces it. It would be returned as it stands if
    // repeat were 0, which main rules out.
    double best = 1e300;
    for (int run = 0; run < repeat; ++run) {
        const auto start = Clock::now();
        const LargeFileRows rows = LargeFileRows::derive(report, {.filter = &filter,
                                                                  .home = home,
                                                                  .now = std::chrono::system_clock::now(),
                                                                  .metadata = &metadata,
                                                                  .moved = &moved,
                                                                  .inReview = &inReview,
                                                                  .ignored = &ignored,
                                                                  .startupConnected = true});
        // The clock is read while rows is still alive, so freeing the rows falls outside the
        // measured time.
        best = std::min(best, secondsSince(start) * 1000.0);
        rowCount = rows.rows.size();
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: large-files-bench PATH [THRESHOLD] [--repeat N]\n";
        return 2;
    }
    // Taken as it stands, even if it begins with dashes, so options have to follow the path.
    const std::string root = argv[1];
    std::int64_t threshold = 100'000'000;
    int repeat = 5;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // A trailing --repeat with no value fails this test and ends in the unknown option branch.
        // Text that is no number reads as 0 and is raised to 1, so each loop below runs at least
        // once.
        if (option == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (!option.starts_with("--")) {
            // Only a double dash marks an option: -5 lands here and becomes 1, and 50MB reads as
            // 50. A later number replaces an earlier one.
            threshold = std::max<std::int64_t>(1, std::atoll(option.c_str()));
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();

    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(root, 1'000'000), [](const ScanProgress&) {});
    const double scanSeconds = secondsSince(start);

    // Rules, context and types are built once, ahead of the timed loop, whereas
    // HomePlaces::current is called inside it and counts towards each run.
    const RuleSet rules = RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory());
    const MatchContext context = MatchContext::standard();
    const MimeFileTypes types;
    double reportSeconds = 1e300;
    LargeFilesReport report;
    for (int run = 0; run < repeat; ++run) {
        start = Clock::now();
        // The assignment is timed too, including the replacement of the previous run's report.
        report =
            LargeFilesReport::build(scan.tree, rules, context, threshold, HomePlaces::current(home), types);
        reportSeconds = std::min(reportSeconds, secondsSince(start));
    }

    std::size_t reportRows = 0;
    const double rowsMs = rowsMilliseconds(report, home, repeat, reportRows);
    // 10,000 entries: the report's own repeated under distinct paths, or made up when it has none.
    LargeFilesReport large;
    large.threshold = threshold;
    for (std::size_t i = 0; i < 10'000; ++i) {
        // The empty test comes first because the remainder would otherwise divide by zero. With 3
        // files, entry 7 copies file 1, as 7 % 3 is 1.
        LargeFile file = report.files.empty() ? LargeFile{} : report.files[i % report.files.size()];
        // The index keeps paths distinct when a file is copied repeatedly: a nameless entry 7
        // becomes bench/7/file.bin under the home.
        file.path = home + "/bench/" + std::to_string(i) + "/" + (file.name.empty() ? "file.bin" : file.name);
        // Overwrites whatever status was copied, so all 10,000 entries have the same one.
        file.status = LargeFileStatus::of(LargeFileStatus::Case::available);
        large.files.push_back(std::move(file));
    }
    std::size_t largeRows = 0;
    const double rows10kMs = rowsMilliseconds(large, home, repeat, largeRows);

    // A scan of 2 s and a best report of 0.05 s give 0.025.
    const double share = scanSeconds > 0 ? reportSeconds / scanSeconds : 0.0;
    // The list of pairs becomes a JSON object, whose keys are printed in alphabetical order, not
    // in the order written here.
    const nlohmann::json line{
        {"path", root},
        {"threshold", threshold},
        {"nodes", scan.tree.nodeCount()},
        {"scan_seconds", scanSeconds},
        {"report_seconds", reportSeconds},
        {"report_share_of_scan", share},
        {"entries", report.files.size()},
        {"rows", reportRows},
        {"rows_ms", rowsMs},
        {"rows_10000_ms", rows10kMs},
    };
    std::cout << line.dump() << std::endl;
    return 0;
}
