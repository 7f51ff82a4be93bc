/*
 * Runs the rule matcher over a small scan tree of a home folder. Matching has two steps: matchTree
 * walks the tree and gathers facts with the help of two callbacks, one for file existence and one
 * for device images in use; match then combines those facts with a date, policies and ignored
 * folders from the context. actionableMatches narrows the result to what is old or inactive
 * enough. The fixture class keeps rules, matcher, tree and known files together, and its context
 * method performs the first step, so a test only changes the part it is about. The remaining cases
 * cover nested matches, anchors for tool objects and previews.
 */
#include "Rules/RuleMatcher.h"

#include "RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Date = std::chrono::system_clock::time_point;
using test::RulesTreeFixture;

constexpr std::uint32_t kDay = 86'400;
// 86'400'000, large enough that subtracting 200 days stays above zero in unsigned arithmetic.
constexpr std::uint32_t kNow = 1000 * kDay; // the scan's date, in seconds
// Has no leading slash because fixture paths are relative to the root; add one before comparing
// with a full path from the tree.
const char* const kImage = "Users/ann/Library/Android/sdk/system-images/android-34/google_apis/arm64-v8a";

// The folders come in contrasting sets: old and live projects differ in their latest change, loose
// has no marker file, and of the two .venv folders only x gets its pyvenv.cfg, through the
// fixture's file set.
ScanTree fixtureHome() {
    return RulesTreeFixture("/", kNow)
        .file("Users/ann/Library/Logs/DiagnosticReports/crash.ips", 10, kNow - 8 * kDay)
        .file("Users/ann/Library/Logs/App/today.log", 11, kNow - kDay)
        .folder("Users/ann/Library/Logs/Locked/sealed", 0, NodeFlags::unreadable)
        .file("Users/ann/Projects/old/node_modules/a.js", 500, kNow - 200 * kDay)
        .file("Users/ann/Projects/old/package.json", 1, kNow - 200 * kDay)
        .file("Users/ann/Projects/live/node_modules/a.js", 400, kNow - 200 * kDay)
        .file("Users/ann/Projects/live/src/index.js", 1, kNow - kDay)
        .file("Users/ann/Projects/loose/node_modules/a.js", 300, kNow - 200 * kDay)
        .file("Users/ann/Developer/x/.venv/lib/py", 30)
        .file("Users/ann/Developer/y/.venv/lib/py", 31)
        .file(std::string(kImage) + "/system.img", 90)
        .file("Users/ann/Library/Caches/Google/Chrome/data", 40)
        .file("Users/ann/.ollama/models/blob", 70)
        .file("Users/ann/Library/Containers/com.docker.docker/Data/vms/0/disk.raw", 80)
        .build();
}

// Answers from the given set alone and never looks at the tree. The returned function owns the
// set, so it can outlive the caller's argument.
RuleMatcher::FileExists existing(std::set<std::string> files) {
    return [files = std::move(files)](std::string_view path) { return files.contains(std::string(path)); };
}

// An empty set means that no image is in use; nullopt means that this could not be found out. A
// counter passed in must outlive the returned function, which keeps only the pointer.
RuleMatcher::ImagesInUse answering(std::optional<std::set<std::string>> answer, int* calls = nullptr) {
    return [answer, calls](std::string_view) {
        if (calls)
            ++*calls;
        return answer;
    };
}

// Keyed by path, so the order of the matches is lost; ordering has to be checked on the vector
// itself.
std::map<std::string, std::string> matchedRules(const ScanTree& tree, const std::vector<RuleMatch>& matches) {
    std::map<std::string, std::string> result;
    for (const auto& m : matches)
        result[tree.path(m.node)] = m.rule->id;
    return result;
}

class RuleMatcherTest : public ::testing::Test {
protected:
    // Must stay declared before matcher, which is built from it: members are initialised in
    // declaration order.
    RuleSet rules = RuleSet::builtIn("/Users/ann", std::nullopt);
    RuleMatcher matcher{rules};
    ScanTree tree = fixtureHome();
    std::set<std::string> files{"/Users/ann/Projects/old/package.json",
                                "/Users/ann/Projects/live/package.json",
                                "/Users/ann/Developer/x/.venv/pyvenv.cfg"};

    // Gathers the facts afresh from the current tree and files. By default no image is in use,
    // which lets the unused-image rule match.
    MatchContext context(std::optional<std::set<std::string>> imagesInUse = std::set<std::string>{}) {
        MatchContext c;
        c.facts = matcher.matchTree(tree, existing(files), answering(std::move(imagesInUse)));
        c.asOf = Date(std::chrono::seconds(kNow));
        return c;
    }
};

TEST_F(RuleMatcherTest, GathersFactsOncePerScan) {
    int calls = 0;
    const auto facts = matcher.matchTree(tree, existing(files), answering(std::set<std::string>{}, &calls));
    EXPECT_EQ(calls, 1);
    // Only x is listed, because y has no pyvenv.cfg among the known files.
    EXPECT_EQ(facts.containing,
              (std::unordered_set<NodeID>{RulesTreeFixture::find(tree, "Users/ann/Developer/x/.venv")}));
    EXPECT_EQ(facts.unusedImages, (std::unordered_set<NodeID>{RulesTreeFixture::find(tree, kImage)}));
    const auto& old =
        facts.byCandidate.at(RulesTreeFixture::find(tree, "Users/ann/Projects/old/node_modules"));
    EXPECT_EQ(old.path, "/Users/ann/Projects/old");
    EXPECT_EQ(old.marker, "package.json");
    EXPECT_EQ(old.lastActivity, Date(std::chrono::seconds(kNow - 200 * kDay)));
    // The lookup throws if there is no entry, so this shows that the loose project does get a
    // fact, only without a marker. That is what keeps it out of the matches below.
    EXPECT_FALSE(
        facts.byCandidate.at(RulesTreeFixture::find(tree, "Users/ann/Projects/loose/node_modules")).marker);
}

// Matching does not filter by age or activity: the recent App logs, the unreadable Locked folder
// and the live project are all expected. Missing are the loose project and y's .venv, whose rules'
// conditions fail outright.
TEST_F(RuleMatcherTest, MatchesWithConditionsAndSortsLargestFirst) {
    const auto matches = matcher.match(tree, context());
    const std::map<std::string, std::string> expected{
        {"/Users/ann/Library/Logs/DiagnosticReports", "logs.diagnostic-reports"},
        {"/Users/ann/Library/Logs/App", "logs.app-logs"},
        {"/Users/ann/Library/Logs/Locked", "logs.app-logs"},
        {"/Users/ann/Projects/old/node_modules", "node.project-modules"},
        {"/Users/ann/Projects/live/node_modules", "node.project-modules"},
        {"/Users/ann/Developer/x/.venv", "python.venv"},
        {"/" + std::string(kImage), "android.unused-system-image"},
        {"/Users/ann/Library/Caches/Google/Chrome", "caches.chrome"},
        {"/Users/ann/.ollama/models", "llm.ollama-models"},
        {"/Users/ann/Library/Containers/com.docker.docker/Data/vms", "docker.desktop-disk"},
    };
    EXPECT_EQ(matchedRules(tree, matches), expected);
    for (std::size_t i = 1; i < matches.size(); ++i) {
        // Equal sizes fall back to ascending node id, which makes the order repeatable and rules
        // out the same node twice in a row.
        EXPECT_TRUE(matches[i - 1].allocatedSize > matches[i].allocatedSize ||
                    (matches[i - 1].allocatedSize == matches[i].allocatedSize &&
                     matches[i - 1].node < matches[i].node));
    }
    for (const auto& m : matches) {
        SCOPED_TRACE(m.rule->id);
        // A match carries a retention or project verdict exactly when its rule asks for one, so
        // code reading a verdict can go by the rule.
        EXPECT_EQ(m.retention.has_value(), m.rule->keepRecent.has_value());
        EXPECT_EQ(m.project.has_value(), m.rule->project.has_value());
        if (m.rule->id == "android.unused-system-image") {
            EXPECT_EQ(m.devicesFolder, "/Users/ann/.android/avd");
        } else {
            EXPECT_FALSE(m.devicesFolder);
        }
    }
}

TEST_F(RuleMatcherTest, ActionableOnlyWhenOldAndInactive) {
    const auto actionable = matchedRules(tree, matcher.actionableMatches(tree, context()));
    EXPECT_TRUE(actionable.contains("/Users/ann/Library/Logs/DiagnosticReports")); // 8 days > 7
    EXPECT_FALSE(actionable.contains("/Users/ann/Library/Logs/App"));              // recent
    EXPECT_FALSE(actionable.contains("/Users/ann/Library/Logs/Locked"));           // unknown
    EXPECT_TRUE(actionable.contains("/Users/ann/Projects/old/node_modules"));      // inactive
    EXPECT_FALSE(actionable.contains("/Users/ann/Projects/live/node_modules"));    // active
    // The full list still holds the Locked folder, so it is its unknown age that withholds it from
    // the actionable ones, not a failed match.
    const auto all = matcher.match(tree, context());
    const auto locked = std::find_if(all.begin(), all.end(), [&](const RuleMatch& m) {
        return tree.path(m.node) == "/Users/ann/Library/Logs/Locked";
    });
    ASSERT_NE(locked, all.end());
    EXPECT_EQ(locked->retention->state, RetentionState::unknown);
}

TEST_F(RuleMatcherTest, RetentionTurnsAtTheExactCutoff) {
    auto c = context();
    // The report changed at day 992 and the date is now day 999. The facts were gathered before
    // and stay the same; only the date moves.
    c.asOf = Date(std::chrono::seconds(kNow - kDay)); // the diagnostic report is now exactly 7 days old
    auto state = [&](const MatchContext& ctx) {
        for (const auto& m : matcher.match(tree, ctx)) {
            if (m.rule->id == "logs.diagnostic-reports")
                return m.retention->state;
        }
        // Neither expected state, so a missing match fails the test too.
        return RetentionState::unknown;
    };
    EXPECT_EQ(state(c), RetentionState::recent);
    c.asOf += 1s;
    EXPECT_EQ(state(c), RetentionState::old);
}

// Not knowing which images are in use must count as all of them being in use, otherwise a needed
// image could be offered. Entries are relative to the sdk folder, without the part of the path
// above system-images.
TEST_F(RuleMatcherTest, UnknownDeviceImagesKeepEveryImage) {
    const auto image = "/" + std::string(kImage);
    EXPECT_FALSE(matchedRules(tree, matcher.match(tree, context(std::nullopt))).contains(image));
    EXPECT_FALSE(
        matchedRules(tree, matcher.match(tree, context(std::set<std::string>{
                                                   "system-images/android-34/google_apis/arm64-v8a"})))
            .contains(image));
    EXPECT_TRUE(matchedRules(tree, matcher.match(tree, context(std::set<std::string>{"system-images/other"})))
                    .contains(image));
}

TEST_F(RuleMatcherTest, DevicesFolderIsExpandedUnderTheHomeAndTheRoot) {
    const auto at = [](const RuleMatcher& m) {
        std::vector<std::string> folders;
        // The position is an index into the matcher's own rules, which is how a folder is traced
        // back to its rule.
        for (const auto& [position, folder] : m.deviceFolders()) {
            EXPECT_EQ(m.rules()[static_cast<std::size_t>(position)]->id, "android.unused-system-image");
            folders.push_back(folder);
        }
        return folders;
    };
    EXPECT_EQ(at(matcher), (std::vector<std::string>{"/Users/ann/.android/avd"}));
    // The root goes in front of the already expanded home, not between the home and the rest.
    EXPECT_EQ(at(RuleMatcher(rules.rooted("/Volumes/Disk"))),
              (std::vector<std::string>{"/Volumes/Disk/Users/ann/.android/avd"}));
}

// Overlap counts in both directions. The Chrome match is dropped because an ignored item lies
// inside it, and cleaning the whole folder would take that item along.
TEST_F(RuleMatcherTest, IgnoredFoldersDropOverlappingMatches) {
    auto c = context();
    c.ignored = IgnoredFolders({"/Users/ann/Library/Caches/Google/Chrome/data", "/Users/ann/Projects"});
    const auto matched = matchedRules(tree, matcher.match(tree, c));
    EXPECT_FALSE(matched.contains("/Users/ann/Library/Caches/Google/Chrome")); // holds an ignored folder
    EXPECT_FALSE(matched.contains("/Users/ann/Projects/old/node_modules"));    // inside one
    EXPECT_TRUE(matched.contains("/Users/ann/.ollama/models"));
    c.ignored = IgnoredFolders({"/"});
    EXPECT_TRUE(matcher.match(tree, c).empty());
}

// The inner folder comes first in the input, so it can only be dropped by looking at the whole
// list. The survivors keep their input order.
TEST_F(RuleMatcherTest, OutermostDropsNestedMatches) {
    const auto folder = RulesTreeFixture::find(tree, "Users/ann/Library/Logs");
    const auto inner = RulesTreeFixture::find(tree, "Users/ann/Library/Logs/App");
    const auto sibling = RulesTreeFixture::find(tree, "Users/ann/Library/Caches");
    const auto rule = rules.cleanupRules.front();
    const std::vector<RuleMatch> matches{
        {rule, inner, 1, {}, {}, {}}, {rule, folder, 2, {}, {}, {}}, {rule, sibling, 3, {}, {}, {}}};
    const auto kept = RuleMatcher::outermost(matches, tree);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].node, folder);
    EXPECT_EQ(kept[1].node, sibling);
    EXPECT_TRUE(RuleMatcher::outermost({}, tree).empty());
}

// Two of the seven built-in object rules are absent, as this tree has no folder for them. The four
// docker rules share one node, so an anchor's node alone does not identify its rule.
TEST_F(RuleMatcherTest, ObjectAnchorsAreTheFirstPathsFolder) {
    const auto anchors = RuleMatcher::objectAnchors(rules, tree);
    std::vector<std::string> ids;
    for (const auto& a : anchors)
        ids.push_back(a.rule.id);
    EXPECT_EQ(
        ids, (std::vector<std::string>{"llm.ollama-model", "docker.stopped-container", "docker.unused-volume",
                                       "docker.unused-image", "docker.build-cache"}));
    EXPECT_EQ(anchors[1].node, anchors[4].node);
    EXPECT_EQ(anchors[0].allocatedSize, 70);
}

// The scan starts at node_modules itself, so the project folder above it is not in the tree.
// Without that folder there is no fact, and without a fact the rule does not match.
TEST_F(RuleMatcherTest, ProjectRuleAtTheRootHasNoFact) {
    const auto rootTree = RulesTreeFixture("/Users/ann/Projects/app/node_modules").file("a.js", 3).build();
    const auto facts = matcher.matchTree(rootTree, existing({}), answering(std::set<std::string>{}));
    EXPECT_TRUE(facts.byCandidate.empty());
    MatchContext c;
    c.facts = facts;
    EXPECT_TRUE(matcher.match(rootTree, c).empty());
}

TEST_F(RuleMatcherTest, PreviewMatchingUsesRulesWithoutConditions) {
    EXPECT_TRUE(matcher.matchPreview(ScanPreview()).empty());
    ScanPreview::Node root;
    root.name = "/Users/ann/Library/Logs";
    root.node = NodeID{0};
    root.allocatedBytes = 10;
    ScanPreview::Node app;
    app.name = "App";
    // Refers to the parent by its position in the vector passed to ScanPreview, so root has to
    // come first.
    app.parent = 0;
    app.node = NodeID{1};
    app.allocatedBytes = 10;
    // The path would suit the app-logs rule, but a preview brings no facts or dates to judge a
    // condition with, so such rules are left out.
    EXPECT_TRUE(matcher.matchPreview(ScanPreview({root, app})).empty()); // logs rules keep recent items
}

} // namespace
} // namespace kelvarin
