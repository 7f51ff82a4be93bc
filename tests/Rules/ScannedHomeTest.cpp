/*
 * Takes a temporary home the whole way from disk to rules: it writes files, scans them, classifies
 * the tree and matches the cleanup rules against that same tree. The classifier is checked by its
 * totals, the matcher by the exact set of paths it reports.
 */
#include "Rules/Classifier.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvarin {
namespace {

// A real home on disk, scanned by the scanner: the rules see the same tree the program does.
TEST(ScannedHome, ClassifiesAndMatchesWithExactTotals) {
    test::TempTree home;
    home.file("Library/Caches/Google/Chrome/data", 2'000'000);
    home.file("Library/Caches/small", 10);
    home.file("Library/Logs/DiagnosticReports/crash.ips", 1'500'000);
    home.file("Documents/report.txt", 1'200'000);
    home.file("Projects/app/node_modules/lib.js", 1'100'000);
    home.text("Projects/app/package.json", "{}");
    home.file("notes.txt", 300);
    // Creating an entry changes its folder's modification time, so the old times are set once the
    // files exist, the folder's last.
    home.setModificationTime("Library/Logs/DiagnosticReports/crash.ips", 1'000'000);
    home.setModificationTime("Library/Logs/DiagnosticReports", 1'000'000);

    const auto root = home.root().string();
    const auto result = Scanner().scan(ScanConfiguration(root, 1'000'000, 2));
    const auto& tree = result.tree;
    const auto rules = RuleSet::builtIn(root, std::nullopt);

    const auto classification = Classifier(rules).classify(tree);
    // Equality with the root's size shows that the categories together neither lose bytes nor
    // count them twice.
    EXPECT_EQ(classification.totals.grandTotal(), tree.allocatedSize(tree.root));
    EXPECT_GT(classification.totals.total(DataCategory::appData), 0);
    EXPECT_GT(classification.totals.total(DataCategory::documents), 0);
    EXPECT_GT(classification.totals.other, 0); // notes.txt and the project

    const RuleMatcher matcher(rules);
    MatchContext context;
    // The first callback uses lstat, so a symbolic link does not pass for a regular file; the
    // second answers with an empty set for every path.
    context.facts = matcher.matchTree(
        tree,
        [](std::string_view path) {
            struct stat info {};
            return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        },
        [](std::string_view) { return std::optional<std::set<std::string>>(std::set<std::string>{}); });
    context.asOf = std::chrono::system_clock::now();
    std::map<std::string, std::string> matched;
    for (const auto& m : matcher.actionableMatches(tree, context)) {
        // Cutting off the root leaves the leading slash: under "/tmp/h", "/tmp/h/notes.txt"
        // becomes "/notes.txt".
        matched[tree.path(m.node).substr(root.size())] = m.rule->id;
    }
    EXPECT_EQ(matched.at("/Library/Caches/Google/Chrome"), "caches.chrome");
    EXPECT_EQ(matched.at("/Library/Logs/DiagnosticReports"), "logs.diagnostic-reports");
    // The project changed just now: active, so not actionable.
    EXPECT_FALSE(matched.contains("/Projects/app/node_modules"));
    // With the two lookups above, a size of two rules out a match on any other path.
    EXPECT_EQ(matched.size(), 2u);
}

} // namespace
} // namespace kelvarin
