// Scans PATH, then classifies the tree and matches the built-in cleanup rules with their Linux places
// over it, and prints one JSON line with the timings, the per-category totals, the number of matches
// and the bytes of the outermost matches per rule.
//   rules-bench PATH [--home DIR] [--repeat N] [--stress] [--no-places]
// The rules resolve "~" against --home (default $HOME) and the XDG bases against this process's
// environment; the scan's numbers do not depend on them. --no-places keeps the built-in paths only.
// --stress adds "**" rules rooted at PATH, so the walk visits every folder of the tree, as it does in
// a home full of projects: a category rule, a project rule (facts per project folder) and a plain one.

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/Classifier.h"
#include "Rules/RuleMatcher.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool regularFileExists(std::string_view path) {
    struct stat info {};
    return ::fstatat(AT_FDCWD, std::string(path).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: rules-bench PATH [--home DIR] [--repeat N] [--stress] [--no-places]\n";
        return 2;
    }
    const std::string root = argv[1];
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    int repeat = 1;
    bool stress = false;
    bool places = true;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--stress") {
            stress = true;
            --i;
            continue;
        }
        if (option == "--no-places") {
            places = false;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "missing value for " << option << "\n";
            return 2;
        }
        if (option == "--home") {
            home = argv[i + 1];
        } else if (option == "--repeat") {
            repeat = std::max(1, std::atoi(argv[i + 1]));
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }

    const ScanConfiguration configuration(root, 1'000'000);
    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(configuration);
    const double scanSeconds = secondsSince(start);
    const ScanTree& tree = scan.tree;

    // The temporary folder passes its shape check or is none, as in the program.
    RuleSet rules = places ? RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory())
                           : RuleSet::builtIn(home, FileSystemEnvironment::temporaryDirectory());
    if (stress) {
        const std::string base = tree.rootPath == "/" ? std::string() : tree.rootPath;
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

    // Best of `repeat` runs for the rules side: the scan is the yardstick, measured once.
    double classifySeconds = 1e300;
    double matchSeconds = 1e300;
    Classification classification;
    std::vector<RuleMatch> matches;
    for (int run = 0; run < repeat; ++run) {
        start = Clock::now();
        const Classifier classifier(rules);
        classification = classifier.classify(tree);
        classifySeconds = std::min(classifySeconds, secondsSince(start));

        start = Clock::now();
        const RuleMatcher matcher(rules);
        MatchContext context;
        context.facts = matcher.matchTree(
            tree, regularFileExists, [](std::string_view) { return std::optional<std::set<std::string>>(); });
        context.asOf = std::chrono::system_clock::now();
        matches = matcher.match(tree, context);
        matchSeconds = std::min(matchSeconds, secondsSince(start));
    }

    nlohmann::json totals = nlohmann::json::object();
    for (const auto& [category, bytes] : classification.totals.bytes) {
        totals[std::string(name(category))] = bytes;
    }
    nlohmann::json ruleTotals = nlohmann::json::object();
    for (const auto& match : RuleMatcher::outermost(matches, tree)) {
        ruleTotals[match.rule->id] = ruleTotals.value(match.rule->id, std::int64_t{0}) + match.allocatedSize;
    }
    const std::int64_t rootBytes = tree.allocatedSize(tree.root);
    nlohmann::json line{
        {"path", root},
        {"home", home},
        {"nodes", tree.nodeCount()},
        {"scan_seconds", scanSeconds},
        {"classify_seconds", classifySeconds},
        {"match_seconds", matchSeconds},
        {"rules_share_of_scan", scanSeconds > 0 ? (classifySeconds + matchSeconds) / scanSeconds : 0.0},
        {"category_totals", totals},
        {"other", classification.totals.other},
        {"root_allocated", rootBytes},
        {"totals_equal_root", classification.totals.grandTotal() == rootBytes},
        {"classified_nodes", classification.categories.size()},
        {"matches", matches.size()},
        {"places", places},
        {"rule_totals", ruleTotals},
    };
    std::cout << line.dump() << std::endl;
    return classification.totals.grandTotal() == rootBytes ? 0 : 1;
}
