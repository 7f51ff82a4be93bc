/*
 * These tests pin down which control DeveloperReview offers for an item and which of its entries
 * it would send. Each one builds an item with folderItem or anchored, describes what is already in
 * Review or being added through holding, and compares the result with an expected
 * DeveloperReviewState. Folder items are judged by their entries, with a map of tool checks for
 * rules that run a tool command. Anchored items are judged by the objects and the inventory state
 * they carry themselves.
 */
#include "Features/ToolCards/DeveloperReviewState.h"

#include "DeveloperFixtures.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace test;
using Control = DeveloperReviewState::Kind;

// Gives every entry an engaged but default RuleMatch, because an entry without a match makes no
// item addable; a test that wants an unmatched entry resets it afterwards. The inner made hides
// the parameter, whose value has already been moved into item.rule by then.
DeveloperItem folderItem(CleanupRule made, std::vector<std::string> paths) {
    DeveloperItem item;
    item.rule = SharedRule(std::move(made));
    for (std::string& path : paths) {
        DeveloperEntry made = entry(std::move(path), 10);
        made.match = RuleMatch{};
        item.entries.push_back(std::move(made));
    }
    return item;
}

// The two lookups capture their sets by copy, so the facts stay valid after the arguments are
// gone. The three sets use different keys: paths holds bare paths, adding holds rule IDs, and
// objects holds a rule ID and an object ID joined by a bar, as in "docker.unused-image|a".
DeveloperReviewFacts holding(std::set<std::string> paths, std::set<std::string> adding = {},
                             std::set<std::string> objects = {}) {
    return DeveloperReviewFacts{[paths](const std::string& path) { return paths.contains(path); },
                                [objects](const std::string& ruleID, const ToolObject& o) {
                                    return objects.contains(ruleID + "|" + o.id);
                                },
                                std::move(adding)};
}

TEST(DeveloperReviewState, FolderItems) {
    const CleanupRule trash = rule("node.project-modules");
    DeveloperItem active = folderItem(trash, {"/p/node_modules"});
    active.usage = ProjectUsage::active;
    DeveloperItem inactive = folderItem(trash, {"/p/node_modules", "/q/node_modules"});
    inactive.usage = ProjectUsage::inactive;
    DeveloperItem recent = folderItem(rule("logs.app", Risk::low), {"/l"});
    recent.retention = RetentionState::recent;
    DeveloperItem unmatched = folderItem(trash, {"/p"});
    // The match is an optional, so resetting it leaves the entry in the list with nothing for the
    // rule to act on, and the item then gets no control.
    unmatched.entries[0].match.reset();
    struct Case {
        const char* name;
        DeveloperItem item;
        DeveloperReviewFacts review;
        DeveloperReviewState state;
    };
    // The rows on Review use the two-folder inactive item to show the order of precedence. With
    // one of two paths held there is still something to add, so the control stays add; with both
    // held it becomes inReview; and with the rule also in the adding set, adding wins although
    // both paths are held.
    const Case cases[] = {
        {"inactive project", inactive, holding({}), DeveloperReviewState::of(Control::add)},
        {"project in use", active, holding({}), DeveloperReviewState::of(Control::none)},
        {"recent", recent, holding({}), DeveloperReviewState::of(Control::none)},
        {"downloads only",
         folderItem(rule("x.dl", Risk::low, Confidence::high, RuleAction::removeDownload), {"/d"}),
         holding({}), DeveloperReviewState::of(Control::none)},
        {"analysis only",
         folderItem(rule("x.a", Risk::low, Confidence::high, RuleAction::analysisOnly), {"/a"}), holding({}),
         DeveloperReviewState::of(Control::none)},
        {"protected", folderItem(rule("x.p", Risk::protected_), {"/a"}), holding({}),
         DeveloperReviewState::of(Control::none)},
        {"no matched entry", unmatched, holding({}), DeveloperReviewState::of(Control::none)},
        {"partly in Review", inactive, holding({"/p/node_modules"}), DeveloperReviewState::of(Control::add)},
        {"all in Review", inactive, holding({"/p/node_modules", "/q/node_modules"}),
         DeveloperReviewState::of(Control::inReview)},
        {"being added beats in Review", inactive,
         holding({"/p/node_modules", "/q/node_modules"}, {"node.project-modules"}),
         DeveloperReviewState::of(Control::adding)},
    };
    // The empty map of tool checks holds nothing back for these rules. For a toolCommand rule the
    // same empty map gives checkingTool, as the next test shows.
    for (const Case& c : cases)
        EXPECT_EQ(DeveloperReview::reviewState(c.item, c.review, {}), c.state) << c.name;
}

TEST(DeveloperReviewState, ToolCommandFoldersWaitForTheirTools) {
    const DeveloperItem caches = folderItem(
        rule("node.npm-cache", Risk::low, Confidence::high, RuleAction::toolCommand), {"/a/.npm", "/b/.npm"});
    const ToolProblem missing{ToolProblem::Kind::notFound, "npm", {}};
    const ToolChecks::States none;
    // Checks are kept per entry, keyed by rule ID and path, so two folders of one rule can differ.
    // Here /a/.npm is ready and /b/.npm is not.
    const ToolChecks::States mixed{
        {"node.npm-cache|/a/.npm", ToolCheckState::ready({"npm", "10.2.0", "/usr/bin/npm"})},
        {"node.npm-cache|/b/.npm", ToolCheckState::unavailable(missing)}};
    const ToolChecks::States unavailable{{"node.npm-cache|/a/.npm", ToolCheckState::unavailable(missing)},
                                         {"node.npm-cache|/b/.npm", ToolCheckState::unavailable(missing)}};
    EXPECT_EQ(DeveloperReview::reviewState(caches, holding({}), none),
              DeveloperReviewState::of(Control::checkingTool));
    // One ready entry is enough to offer the item, and for a tool command the control is addOneWay
    // instead of add.
    EXPECT_EQ(DeveloperReview::reviewState(caches, holding({}), mixed),
              DeveloperReviewState::of(Control::addOneWay));
    // Sending follows the same checks as the control: of the two folders only the ready one goes,
    // so what the control offers is what gets sent.
    const auto sent = DeveloperReview::entriesToSend(caches, mixed);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/a/.npm");
    // Only entries whose tool is ready count towards being in Review. /b/.npm is not held, but its
    // tool is unavailable, so holding /a/.npm alone completes the item.
    EXPECT_EQ(DeveloperReview::reviewState(caches, holding({"/a/.npm"}), mixed),
              DeveloperReviewState::of(Control::inReview));
    // The problem is passed on only when no entry is ready; in the mixed case above it stays
    // hidden behind addOneWay.
    EXPECT_EQ(DeveloperReview::reviewState(caches, holding({}), unavailable),
              DeveloperReviewState::unavailable(missing));
    EXPECT_EQ(DeveloperReview::entryToolStates(caches, mixed).size(), 2u);
    // The System Cleanup page asks without a tool state.
    EXPECT_EQ(DeveloperReview::entryReviewState(caches, holding({}), std::nullopt),
              DeveloperReviewState::of(Control::checkingTool));
}

// Simulator devices are their own folders: a path listed twice hands the store its first object.
TEST(DeveloperReviewState, SendingAFolderItemKeepsTheFirstObjectOfAPath) {
    // /d/A is listed twice with different objects, and /d/C gets no object. Both /d/A entries
    // share one check, since the key holds only the rule ID and the path.
    DeveloperItem devices =
        folderItem(rule("xcode.simulators", Risk::review, Confidence::high, RuleAction::toolCommand),
                   {"/d/A", "/d/A", "/d/B", "/d/C"});
    devices.entries[0].object = object(ToolObjectKind::simulatorDevice, "first");
    devices.entries[1].object = object(ToolObjectKind::simulatorDevice, "second");
    devices.entries[2].object = object(ToolObjectKind::simulatorDevice, "b");
    const ToolDescription tool{"simctl", "1", "/usr/bin/xcrun"};
    const ToolChecks::States checks{{"xcode.simulators|/d/A", ToolCheckState::ready(tool)},
                                    {"xcode.simulators|/d/B", ToolCheckState::ready(tool)},
                                    {"xcode.simulators|/d/C", ToolCheckState::checking()}};
    // Matches are kept per entry and objects per path. The two /d/A entries and /d/B give three
    // matches, but only two keys in objects, where "first" must not be overwritten by "second".
    const DeveloperReview::DeveloperMatchesToSend send = DeveloperReview::matchesToSend(devices, checks);
    EXPECT_EQ(send.matches.size(), 3u); // the entry still checking is not sent
    ASSERT_EQ(send.objects.size(), 2u);
    EXPECT_EQ(send.objects.at("/d/A").id, "first");
    EXPECT_EQ(send.objects.at("/d/B").id, "b");
    // An entry with no check at all is treated like one still checking: nothing is sent until a
    // tool is known to be ready.
    EXPECT_TRUE(DeveloperReview::matchesToSend(devices, {}).matches.empty());
}

TEST(DeveloperReviewState, AnchoredItemsByTheirListedObjects) {
    const CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    // Object "b" carries "inUse", which keeps it from being offered, while "a" has no such mark. A
    // list of both therefore still offers something, and a list of "b" alone offers nothing.
    const std::vector<DeveloperObject> objects{object(ToolObjectKind::dockerImage, "a"),
                                               object(ToolObjectKind::dockerImage, "b", {}, {}, "inUse")};
    const std::vector<DeveloperObject> blocked{object(ToolObjectKind::dockerImage, "b", {}, {}, "inUse")};
    const ToolProblem stopped{ToolProblem::Kind::notRunning, "Docker", {}};
    struct Case {
        const char* name;
        DeveloperItem item;
        DeveloperReviewFacts review;
        DeveloperReviewState state;
    };
    // The first row leaves out the inventory state, so objects being present does not count as a
    // finished listing. In the "in Review" row only "a" is held; the blocked "b" does not keep the
    // item open. Unlike a folder item, an anchored one ignores its rule ID in the adding set.
    const Case cases[] = {
        {"never loaded", anchored(images, objects), holding({}),
         DeveloperReviewState::of(Control::checkingTool)},
        {"unavailable", anchored(images, {}, ToolInventoryState::unavailable(stopped)), holding({}),
         DeveloperReviewState::unavailable(stopped)},
        {"one offered", anchored(images, objects, listedState(objects)), holding({}),
         DeveloperReviewState::of(Control::addOneWay)},
        {"all blocked", anchored(images, blocked, listedState(blocked)), holding({}),
         DeveloperReviewState::of(Control::none)},
        {"in Review", anchored(images, objects, listedState(objects)),
         holding({}, {}, {"docker.unused-image|a"}), DeveloperReviewState::of(Control::inReview)},
        {"adding plays no part", anchored(images, objects, listedState(objects)),
         holding({}, {"docker.unused-image"}), DeveloperReviewState::of(Control::addOneWay)},
        {"protected",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage, Risk::protected_), objects,
                  listedState(objects)),
         holding({}), DeveloperReviewState::of(Control::none)},
        {"not a tool command",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage, Risk::review,
                             RuleAction::analysisOnly),
                  objects, listedState(objects)),
         holding({}), DeveloperReviewState::of(Control::none)},
    };
    // The map of checks is empty for all rows, because an anchored item takes its tool state from
    // its own inventory.
    for (const Case& c : cases)
        EXPECT_EQ(DeveloperReview::reviewState(c.item, c.review, {}), c.state) << c.name;
}

} // namespace
} // namespace kelvarin
