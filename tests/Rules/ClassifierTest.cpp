/*
 * Checks how a classifier splits the bytes of a scanned tree among data categories, and what it
 * leaves uncounted as other. Each test builds a small tree or preview, runs it through a
 * classifier made from the built-in rules for one home folder, and compares byte totals and, in
 * several tests, the rule recorded for a node. The trash test runs a second classifier over the
 * same trees, so both must draw the line at the same place. The last test shares one classifier
 * between threads and compares their results with a single-threaded run.
 */
#include "Rules/Classifier.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/SystemDataClassifier.h"

#include "RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

// A startup disk laid out like the rule tables expect, with the home folder at /Users/ann.
ScanTree fixtureDisk() {
    // Paths are relative to the root, and the folders along them become nodes too, so a test can
    // look up Applications although it was never added by itself. The aggregate puts 3 bytes on
    // the home folder without naming a file for them.
    return RulesTreeFixture("/")
        .file("Applications/App.app/Contents/binary", 100)
        .file("Applications/Install macOS Tahoe.app/payload", 50)
        .file("System/Library/kernel", 30)
        .file("Users/ann/Documents/a.txt", 20)
        .file("Users/ann/Downloads/Tool.dmg", 15)
        .file("Users/ann/Library/Caches/Google/Chrome/data", 40)
        .file("Users/ann/Library/Developer/Xcode/DerivedData/App-x/Build", 60)
        .file("Users/ann/Projects/app/node_modules/x.js", 25)
        .file("Users/ann/.ollama/models/blob", 70)
        .file("Users/ann/.claude/history", 9)
        .file("Users/ann/random.bin", 5)
        .file("etc/hosts", 7)
        .aggregate("Users/ann", 3)
        .build();
}

TEST(Classifier, CountsEveryByteOnceInTheInnermostCategory) {
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    const auto tree = fixtureDisk();
    const auto result = classifier.classify(tree);
    // Applications is 100 + 50, documents 20 + 15, app data 40 + 70 + 9 and developer 60 + 25. The
    // whole map is compared, so an extra category fails the test even if its total is zero.
    const std::map<DataCategory, std::int64_t> expected{
        {DataCategory::applications, 150}, {DataCategory::system, 30},    {DataCategory::documents, 35},
        {DataCategory::appData, 119},      {DataCategory::developer, 85},
    };
    EXPECT_EQ(result.totals.bytes, expected);
    // random.bin (5), etc/hosts (7) and the home folder's aggregate (3) fall under no category.
    EXPECT_EQ(result.totals.other, 15);
    // The categories' 419 bytes plus the 15 left over must equal the root's 434, so no byte is
    // lost or counted twice.
    EXPECT_EQ(result.totals.grandTotal(), tree.allocatedSize(tree.root));

    // Gives "-" for a node that exists but has no rule, so a misspelled path fails the expectation
    // instead of passing for an unmatched node.
    const auto ruleAt = [&](const char* path) {
        const auto node = RulesTreeFixture::find(tree, path);
        EXPECT_FALSE(node.isNone()) << path;
        const auto found = result.ruleIDs.find(node);
        return found == result.ruleIDs.end() ? std::string("-") : found->second;
    };
    EXPECT_EQ(ruleAt("Applications"), "applications.folders");
    // The installer has a rule of its own, yet its 50 bytes are still part of the 150 for
    // applications. In the same way Tool.dmg's 15 bytes stay in documents.
    EXPECT_EQ(ruleAt("Applications/Install macOS Tahoe.app"), "installers.macos");
    EXPECT_EQ(ruleAt("Users/ann/Downloads/Tool.dmg"), "installers.downloads");
    EXPECT_EQ(ruleAt("Users/ann/Library/Developer"), "developer.apple-tools");
    EXPECT_EQ(ruleAt("Users/ann/Library/Developer/Xcode/DerivedData/App-x"), "xcode.derived-data");
    EXPECT_EQ(ruleAt("Users/ann/Projects"), "developer.project-folders");
    // A project rule never classifies, even where its path matches.
    EXPECT_EQ(ruleAt("Users/ann/Projects/app/node_modules"), "-");
    // Same path in a category rule and a cleanup rule: the category rule wins.
    EXPECT_EQ(ruleAt("Users/ann/.claude"), "appdata.cli-tools");
    // The two maps are filled together: a node with a category also has the ID of the rule that
    // gave it.
    EXPECT_EQ(result.categories.size(), result.ruleIDs.size());

    const auto blob = RulesTreeFixture::find(tree, "Users/ann/.ollama/models/blob");
    EXPECT_EQ(result.category(blob, tree), DataCategory::appData);
    // A file outside the categories answers with no value; its bytes show up just in the other
    // total.
    EXPECT_EQ(result.category(RulesTreeFixture::find(tree, "etc/hosts"), tree), std::nullopt);
}

TEST(Classifier, TheUsersTrashIsItsOwnPlaceNeverAppDataNorSystemData) {
    // Runs once with the default data folder and once with one outside the home folder, since the
    // trash moves along with it.
    for (const XdgBases& bases : {XdgBases{}, XdgBases{.data = "/srv/data"}}) {
        SCOPED_TRACE(bases.data);
        const auto rules = RuleSet::builtIn("/home/ann", std::nullopt).withLinuxPlaces(bases);
        // Tree paths have no leading slash and no tilde, so both settings are spelled out relative
        // to the root.
        const std::string data = bases.data == "~/.local/share" ? "home/ann/.local/share" : "srv/data";
        const auto tree = RulesTreeFixture("/")
                              .file(data + "/Trash/files/old.iso", 500)
                              .file(data + "/Trash/info/old.iso.trashinfo", 1)
                              .file(data + "/app/state", 40)
                              .file("home/ann/.config/app/settings", 9)
                              .build();
        const auto classified = Classifier(rules).classify(tree);
        EXPECT_EQ(classified.totals.total(DataCategory::appData), 49);
        // The trash is 500 + 1 bytes and must land in other, while the app's state (40) and
        // settings (9) beside it remain app data.
        EXPECT_EQ(classified.totals.other, 501);
        EXPECT_EQ(classified.totals.grandTotal(), tree.allocatedSize(tree.root));

        // Summing the places of the second classifier must give the same 49 bytes; 550 would mean
        // that it took in the trash.
        std::int64_t systemData = 0;
        for (const auto& place : SystemDataClassifier(rules).classify(tree).places)
            systemData += place.bytes;
        EXPECT_EQ(systemData, 49);
    }
}

TEST(Classifier, RootInsideAClaimedFolderTakesItsCategory) {
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    // The tree starts below the folder that the rule names, so no node inside it matches that
    // path. The category has to come from the root's own absolute path, and it then covers both
    // files, 10 + 4 bytes.
    const auto tree =
        RulesTreeFixture("/Users/ann/Library/Caches/Some").file("a", 10).file("Google/Chrome/b", 4).build();
    const auto result = classifier.classify(tree);
    EXPECT_EQ(result.totals.other, 0);
    EXPECT_EQ(result.totals.total(DataCategory::appData), 14);
    EXPECT_EQ(result.ruleIDs.at(tree.root), "appdata.user-library");
}

TEST(Classifier, RootMatchedItselfAndTreesNothingMatches) {
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    // Here the root is the matched folder itself. The .dmg lies outside Downloads and its 2 bytes
    // count as documents like the rest.
    const auto documents = RulesTreeFixture("/Users/ann/Documents").file("x", 8).file("y.dmg", 2).build();
    const auto result = classifier.classify(documents);
    EXPECT_EQ(result.ruleIDs.at(documents.root), "documents.user-folders");
    EXPECT_EQ(result.totals.other, 0);
    EXPECT_EQ(result.totals.total(DataCategory::documents), 10);

    // With no rule matching, the maps stay empty and all 8 bytes go to other.
    const auto elsewhere = RulesTreeFixture("/srv/data").file("x", 8).build();
    const auto none = classifier.classify(elsewhere);
    EXPECT_TRUE(none.categories.empty());
    EXPECT_TRUE(none.totals.bytes.empty());
    EXPECT_EQ(none.totals.other, 8);
}

TEST(Classifier, ZeroByteHitsClassifyWithoutAnEntry) {
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    const auto tree = RulesTreeFixture("/Users/ann").folder("Movies").file("x", 3).build();
    const auto result = classifier.classify(tree);
    // An empty folder still gets its category, but adds no entry to the byte map; reading the
    // missing entry gives 0.
    EXPECT_EQ(result.categories.at(RulesTreeFixture::find(tree, "Movies")), DataCategory::media);
    EXPECT_FALSE(result.totals.bytes.contains(DataCategory::media));
    EXPECT_EQ(result.totals.total(DataCategory::media), 0);
    CategoryTotals totals;
    totals.setTotal(DataCategory::media, 5);
    // Setting a total to zero removes the entry, which keeps maps equal when they differ just by
    // an empty category.
    totals.setTotal(DataCategory::media, 0);
    EXPECT_TRUE(totals.bytes.empty());
}

TEST(Classifier, ClassifiesAPreview) {
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    EXPECT_EQ(classifier.classifyPreview(ScanPreview()), Classification::empty());
    const auto node = test::previewNode;
    // The second argument is the parent's position in the list: Caches hangs under Library (1),
    // the others under the root (0). The last one is the size including children, so Library's 60
    // already holds the 20 of Caches and the root keeps 100 - 60 - 30 = 10 for other.
    const ScanPreview preview({node("/Users/ann", std::nullopt, 0, 100), node("Library", 0, 1, 60),
                               node("Music", 0, 2, 30), node("Caches", 1, 3, 20)});
    const auto result = classifier.classifyPreview(preview);
    EXPECT_EQ(result.totals.total(DataCategory::appData), 60);
    EXPECT_EQ(result.totals.total(DataCategory::media), 30);
    EXPECT_EQ(result.totals.other, 10);
}

TEST(Classifier, ClassifiesFromManyThreadsAtOnceAlike) {
    // One classifier shared by concurrent walks, over names that need the Unicode path (decomposed
    // accents against glob suffixes and composed rule names): each walk must see what a lone walk sees.
    const Classifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    RulesTreeFixture fixture("/Users/ann");
    for (int i = 0; i < 200; ++i) {
        const auto n = std::to_string(i);
        fixture.file("Downloads/Re\xCC\x81sume\xCC\x81-" + n + ".dmg", 10 + i)
            .file("Downloads/Caf\xC3\xA9-" + n + ".txt", 3)
            .file("Library/Logs/Journal-\xC3\xA9" + n + "/l", 7)
            .file("Library/Caches/Google/Chrome/e\xCC\x81" + n, 5);
    }
    const auto tree = fixture.build();
    const auto expected = classifier.classify(tree);
    // Stops before any thread starts if the decomposed name misses the installer rule, because the
    // threads would then agree on a result that proves nothing about Unicode matching.
    ASSERT_EQ(expected.ruleIDs.at(RulesTreeFixture::find(tree, "Downloads/Re\xCC\x81sume\xCC\x81-7.dmg")),
              "installers.downloads");

    constexpr std::size_t threadCount = 4;
    // Sized up front so that each thread writes just its own element and the vector never
    // reallocates under them.
    std::vector<Classification> results(threadCount);
    // The count must equal the number of threads: with fewer arrivals they would wait forever.
    // Releasing them together makes the walks overlap.
    std::latch start(threadCount);
    {
        // The inner scope ends by joining the threads, so the results are complete before they are
        // read below.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < threadCount; ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                for (int round = 0; round < 5; ++round) {
                    results[i] = classifier.classify(tree);
                    // Leaving at the first mismatch keeps the wrong result in place; another round
                    // could overwrite it with a correct one.
                    if (!(results[i] == expected)) {
                        return;
                    }
                }
            });
        }
    }
    for (const auto& result : results) {
        EXPECT_TRUE(result == expected);
    }
}

} // namespace
} // namespace kelvarin
