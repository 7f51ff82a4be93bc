/*
 * Turns history items into what Recovery shows and checks each step: a status and an action give a
 * row's state, items with the same rule, state and object fold into one row, and a session's items
 * give its node, outcome, byte figures and ecosystems. The first tests build items by hand from
 * ItemFacts, through item(), rowsOf() and entryOf(), and touch no store. The last ones go through
 * a history store, where entries() also drops companions that their main item takes along, and
 * compare the figures with the History settings' summary and the card texts.
 */
#include "Features/Recovery/RecoveryEntry.h"

#include "Features/Recovery/RecoveryPresentation.h"
#include "Features/Settings/HistorySummary.h"
#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Labels read no disk here: every path is a file, the rules a small table.
const LabelFacts noDisk{.isDirectory = [](const std::string&) { return false; }};

// The table is built on the first call and shared after that. "plain.rule" has no ecosystem, the
// case in which an item adds nothing to a session's list. Some tests use ids that are not in the
// table, such as "docker.images"; those still form rows, keyed by the id.
const RulesByID& testRules() {
    static const RulesByID rules = [] {
        RulesByID table;
        for (const auto& [id, ecosystem] :
             std::initializer_list<std::pair<const char*, const char*>>{{"xcode.derived", "xcode"},
                                                                        {"node.npm", "node"},
                                                                        {"rust.target", "rust"},
                                                                        {"python.pip", "python"},
                                                                        {"plain.rule", ""}}) {
            CleanupRule rule;
            rule.id = id;
            rule.ecosystem = ecosystem;
            table.emplace(id, rule);
        }
        return table;
    }();
    return rules;
}

// The defaults describe a file lying in the Trash that can be put back, so a case names just what
// differs. Cases use designated initializers, which must follow the order of the fields here;
// moving a field can stop them compiling.
struct ItemFacts {
    ItemStatus status = ItemStatus::trashed;
    std::optional<std::string> rule = "xcode.derived";
    std::string path = "/home/u/a";
    // Sets the Trash path apart from the status, so the two can disagree: a trashed item without a
    // path, or a skipped one with a path.
    bool inTrash = true;
    std::string action = "moveToTrash";
    // Byte figures in three forms: movedBytes() takes the allocated size before the plain size and
    // ignores freed bytes, while a row's bytes take the freed ones first.
    std::optional<std::int64_t> allocated;
    std::int64_t size = 100;
    std::optional<std::int64_t> freed;
    std::optional<std::string> reason;
    std::optional<HistoryObject> object;
    std::optional<Uuid> companionOf;
};

// Each call makes a new random id, so two items from equal facts still count as two. The Trash
// path is the same for each item that has one, and the identity differs in its size alone, so
// tests tell items apart by id or original path.
HistoryItem item(const ItemFacts& facts) {
    HistoryItem item;
    item.id = Uuid::random();
    item.originalPath = facts.path;
    if (facts.inTrash)
        item.trashPath = "/home/u/.local/share/Trash/files/x";
    item.identity = FileIdentity{"V", 1, facts.size, 0};
    item.allocatedSize = facts.allocated;
    item.ruleID = facts.rule;
    item.action = facts.action;
    item.status = facts.status;
    item.reason = facts.reason;
    item.freedBytes = facts.freed;
    item.object = facts.object;
    item.companionOf = facts.companionOf;
    return item;
}

std::vector<RecoveryRow> rowsOf(const std::vector<HistoryItem>& items) {
    return RecoveryRow::rows(items, testRules(), noDisk);
}

// For pending and unknown the action decides: a tool's work left unconfirmed is looked for in its
// folder, a move in the Trash. Failed, skipped and items needing review read alike as not moved.
TEST(RecoveryRow, StateFollowsStatusAndAction) {
    struct Case {
        ItemStatus status;
        const char* action;
        RecoveryRow::State state;
    };
    const Case cases[] = {
        {ItemStatus::trashed, "moveToTrash", RecoveryRow::State::inTrash},
        {ItemStatus::deleting, "moveToTrash", RecoveryRow::State::checkTrash},
        {ItemStatus::restored, "moveToTrash", RecoveryRow::State::putBack},
        {ItemStatus::unavailable, "moveToTrash", RecoveryRow::State::trashEmptied},
        {ItemStatus::deleted, "moveToTrash", RecoveryRow::State::deleted},
        {ItemStatus::cleanedByTool, "toolCommand", RecoveryRow::State::burned},
        {ItemStatus::failed, "moveToTrash", RecoveryRow::State::notMoved},
        {ItemStatus::skipped, "toolCommand", RecoveryRow::State::notMoved},
        {ItemStatus::needsReview, "moveToTrash", RecoveryRow::State::notMoved},
        {ItemStatus::pending, "toolCommand", RecoveryRow::State::checkFolder},
        {ItemStatus::unknown, "toolCommand", RecoveryRow::State::checkFolder},
        {ItemStatus::pending, "moveToTrash", RecoveryRow::State::checkTrash},
        {ItemStatus::unknown, "moveToTrash", RecoveryRow::State::checkTrash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.status)) + " " + c.action);
        EXPECT_EQ(RecoveryRow::stateOf(item({.status = c.status, .action = c.action})), c.state);
    }
}

TEST(RecoveryRow, GroupsByRuleOrPathStateAndObject) {
    const HistoryObject imageA{"containerImage", "a1", "postgres:16"};
    const HistoryObject imageB{"containerImage", "b2", "redis:7"};
    struct Case {
        const char* name;
        std::vector<ItemFacts> items;
        // An id is the rule, or the path when there is no rule, then the state, then the object's
        // kind and id, joined by "|". A volume adds its engine after "@"; one without an engine
        // counts as "desktop-linux", so the three volume items make two rows.
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"one rule in two states gives two rows",
         {{.status = ItemStatus::trashed}, {.status = ItemStatus::restored}},
         {"xcode.derived|inTrash", "xcode.derived|putBack"}},
        {"one rule and state with two objects gives two rows",
         {{.rule = "docker.images", .object = imageA}, {.rule = "docker.images", .object = imageB}},
         {"docker.images|inTrash|containerImage:a1", "docker.images|inTrash|containerImage:b2"}},
        {"one rule, state and object folds",
         {{.rule = "docker.images", .path = "/x", .object = imageA},
          {.rule = "docker.images", .path = "/y", .object = imageA}},
         {"docker.images|inTrash|containerImage:a1"}},
        {"the same volume of two engines gives two rows; an old row without one is Desktop's",
         {{.rule = "docker.unused-volume",
           .object = HistoryObject{"dockerVolume", "web_db", "web_db", "default"}},
          {.rule = "docker.unused-volume",
           .object = HistoryObject{"dockerVolume", "web_db", "web_db", "desktop-linux"}},
          {.rule = "docker.unused-volume", .object = HistoryObject{"dockerVolume", "web_db", "web_db"}}},
         {"docker.unused-volume|inTrash|dockerVolume:web_db@default",
          "docker.unused-volume|inTrash|dockerVolume:web_db@desktop-linux"}},
        {"no rule groups by path",
         {{.rule = std::nullopt, .path = "/home/u/f"},
          {.rule = std::nullopt, .path = "/home/u/f"},
          {.rule = std::nullopt, .path = "/home/u/g"}},
         {"/home/u/f|inTrash", "/home/u/g|inTrash"}},
        {"groups keep the order their keys first appear",
         {{.rule = "node.npm"}, {.rule = "xcode.derived"}, {.rule = "node.npm"}},
         {"node.npm|inTrash", "xcode.derived|inTrash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HistoryItem> items;
        for (const ItemFacts& facts : c.items)
            items.push_back(item(facts));
        std::vector<std::string> ids;
        for (const RecoveryRow& row : rowsOf(items))
            ids.push_back(row.id);
        EXPECT_EQ(ids, c.ids);
    }
}

// Items of one rule, state and object fold into one row whatever app's data they are.
TEST(RecoveryRow, DataOfSeveralAppsUnderOneRuleFoldsIntoOneRow) {
    // The rule id stays the same and only the path names the app, so a grouping that looked at the
    // app would split the rows here.
    const auto sandbox = [](const char* app, ItemStatus status = ItemStatus::trashed) {
        return item({.status = status,
                     .rule = "footprint.linux.flatpak-data",
                     .path = std::string("/home/u/.var/app/") + app});
    };
    struct Case {
        const char* name;
        std::vector<HistoryItem> items;
        std::vector<std::size_t> itemsPerRow;
    };
    const Case cases[] = {
        {"three apps' data in one state make one row",
         {sandbox("org.gimp.GIMP"), sandbox("org.inkscape.Inkscape"), sandbox("org.gimp.GIMP"),
          sandbox("org.kde.krita")},
         {4}},
        {"one app's data", {sandbox("org.gimp.GIMP"), sandbox("org.gimp.GIMP")}, {2}},
        {"two states give two rows",
         {sandbox("org.gimp.GIMP"), sandbox("org.kde.krita", ItemStatus::restored)},
         {1, 1}},
        {"data of no app", {item({}), item({})}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = rowsOf(c.items);
        std::vector<std::size_t> itemsPerRow;
        for (const RecoveryRow& row : rows)
            itemsPerRow.push_back(row.itemIDs.size());
        EXPECT_EQ(itemsPerRow, c.itemsPerRow);
    }
    const auto folded = rowsOf(cases[0].items);
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].id, "footprint.linux.flatpak-data|inTrash");
    EXPECT_EQ(folded[0].label.title, "Sandbox data");
    // org.gimp.GIMP occurs twice among the four items and its path is listed twice: paths follow
    // the items and are not made unique.
    EXPECT_EQ(folded[0].paths.size(), 4u);
}

TEST(RecoveryRow, AnItemPutBackIntoAChosenFolderIsShownWhereItWent) {
    HistoryItem moved = item({.status = ItemStatus::restored, .path = "/p/firefox", .inTrash = false});
    moved.restoredPath = "/chosen/firefox";
    HistoryItem back = item({.status = ItemStatus::restored, .path = "/p/cache", .inTrash = false});
    back.restoredPath = "/p/cache";
    // Both items are restored under the default rule and fold together. Each path is the place the
    // item went back to: the first shows "/chosen/firefox" in place of "/p/firefox", the second is
    // the same either way.
    const auto rows = rowsOf({moved, back});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].paths, (std::vector<std::string>{"/chosen/firefox", "/p/cache"}));
}

TEST(RecoveryRow, FoldedRowListsEveryItemAndOnlyRestorableOnesToPutBack) {
    const HistoryObject image{"containerImage", "a1", "postgres:16"};
    const std::vector<HistoryItem> items{
        item({.path = "/p/1", .freed = 5, .object = image}),
        item({.status = ItemStatus::unknown,
              .path = "/p/2",
              .inTrash = false,
              .allocated = 7,
              .object = image}),
        item({.path = "/p/3", .size = 11, .object = image}),
    };
    const auto rows = rowsOf(items);
    ASSERT_EQ(rows.size(), 2u); // unknown is checkTrash, its own row
    const RecoveryRow& row = rows[0];
    EXPECT_EQ(row.itemIDs, (std::vector<Uuid>{items[0].id, items[2].id}));
    EXPECT_EQ(row.restorableIDs, (std::vector<Uuid>{items[0].id, items[2].id}));
    EXPECT_EQ(row.paths, (std::vector<std::string>{"/p/1", "/p/3"}));
    // The first item has both 5 freed bytes and its default size of 100; adding the size instead
    // would give 111.
    EXPECT_EQ(row.bytes, 5 + 11); // freed bytes first, then the size
    EXPECT_EQ(row.objectName, "postgres:16");
    EXPECT_EQ(row.label.title, "postgres:16");
    // No Trash path: not restorable, though its status is.
    EXPECT_TRUE(rows[1].restorableIDs.empty());
    EXPECT_EQ(rows[1].itemIDs, std::vector<Uuid>{items[1].id});
}

TEST(RecoveryRow, ReasonIsTheFirstThatReads) {
    struct Case {
        const char* name;
        // One per item, as stored: a code, or a code, a colon and a detail. Text that gives no
        // known code is passed over and the next item's is tried.
        std::vector<std::optional<std::string>> reasons;
        std::optional<CleanupReason::Code> reason;
    };
    const Case cases[] = {
        {"the second when the first has an unknown code",
         {"noSuchCode: x", "trashCopyMissing"},
         CleanupReason::Code::trashCopyMissing},
        {"a detail after the code",
         {std::nullopt, "interruptedFoundInTrash: /t/x"},
         CleanupReason::Code::interruptedFoundInTrash},
        {"none that reads", {"nonsense", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HistoryItem> items;
        for (const auto& reason : c.reasons)
            items.push_back(item({.status = ItemStatus::failed, .reason = reason}));
        const auto rows = rowsOf(items);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].reason, c.reason);
    }
}

// Fills in the items directly, without the companion filter of entries(), so a case sees each item
// it lists. Of the session just the id is set.
RecoveryEntry entryOf(std::vector<ItemFacts> rows) {
    RecoveryEntry entry;
    entry.session.id = Uuid::random();
    for (const ItemFacts& facts : rows)
        entry.items.push_back(item(facts));
    return entry;
}

TEST(RecoveryEntry, NodeAndOutcome) {
    using Node = RecoveryEntry::Node;
    using Outcome = RecoveryEntry::Outcome;
    struct Case {
        const char* name;
        std::vector<ItemFacts> items;
        // In these cases: inTrash while something can be put back and nothing has been, partly
        // once some of it has, done when nothing can be put back. A restorable item needs both the
        // trashed status and a Trash path: the skipped item below has a path and still counts as
        // done.
        Node node;
        // Chosen by rank when statuses differ: in these cases a move to check beats deleted,
        // emptied beats burned, and deleted and burned beat put back. Items still in the Trash
        // have no outcome of their own and give nothingMoved.
        Outcome outcome;
    };
    const Case cases[] = {
        {"all still in the Trash", {{}, {}}, Node::inTrash, Outcome::nothingMoved},
        {"one of two put back", {{}, {.status = ItemStatus::restored}}, Node::partly, Outcome::putBack},
        {"all burned",
         {{.status = ItemStatus::cleanedByTool, .inTrash = false}},
         Node::done,
         Outcome::cleanedByTool},
        {"all failed or skipped",
         {{.status = ItemStatus::failed, .inTrash = false}, {.status = ItemStatus::skipped}},
         Node::done,
         Outcome::nothingMoved},
        {"deleted beats put back",
         {{.status = ItemStatus::deleted}, {.status = ItemStatus::restored}},
         Node::done,
         Outcome::deleted},
        {"emptied beats burned",
         {{.status = ItemStatus::unavailable},
          {.status = ItemStatus::cleanedByTool},
          {.status = ItemStatus::restored}},
         Node::done,
         Outcome::trashEmptied},
        {"burned beats put back",
         {{.status = ItemStatus::cleanedByTool}, {.status = ItemStatus::restored}},
         Node::done,
         Outcome::cleanedByTool},
        {"a move not confirmed without a place in the Trash is to be checked there",
         {{.status = ItemStatus::unknown, .inTrash = false}, {.status = ItemStatus::deleted}},
         Node::done,
         Outcome::checkTrash},
        {"a trashed item without a Trash path cannot come back",
         {{.inTrash = false}},
         Node::done,
         Outcome::nothingMoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecoveryEntry entry = entryOf(c.items);
        EXPECT_EQ(entry.node(), c.node);
        EXPECT_EQ(entry.outcome(), c.outcome);
    }
}

TEST(RecoveryEntry, MovedBytesIgnoreFreedBytesAndSaturate) {
    const RecoveryEntry entry = entryOf({
        {.allocated = 40, .size = 100, .freed = 1},
        {.status = ItemStatus::restored, .size = 60},
        {.status = ItemStatus::cleanedByTool, .size = 9, .freed = 3},
        {.status = ItemStatus::failed, .size = 1'000},
    });
    // The first item counts its allocated 40, not its size of 100 or the freed 1, and the restored
    // one its size. The tool's item goes to toolBytes() with its freed 3, and the failed one
    // counts nowhere. The restored 60 are already back, so they are not restorable bytes.
    EXPECT_EQ(entry.movedBytes(), 40 + 60);
    EXPECT_EQ(entry.toolBytes(), 3);
    EXPECT_EQ(entry.restorableBytes(), 40);
    EXPECT_EQ(entry.restoredCount(), 1u);
    EXPECT_EQ(entry.movedItems().size(), 2u);

    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1;
    // Two sizes of one below the maximum would overflow a 64-bit sum, which is undefined for
    // signed integers; the total stops at the maximum instead.
    const RecoveryEntry sparse = entryOf({{.size = huge}, {.size = huge}});
    EXPECT_EQ(sparse.movedBytes(), std::numeric_limits<std::int64_t>::max());
}

TEST(RecoveryEntry, EcosystemsMovedFirstThenToolAtMostThree) {
    const RecoveryEntry entry = entryOf({
        {.status = ItemStatus::cleanedByTool, .rule = "python.pip"},
        {.rule = "plain.rule"},
        {.rule = "node.npm"},
        {.status = ItemStatus::failed, .rule = "python.pip"},
        {.status = ItemStatus::restored, .rule = "xcode.derived"},
        {.rule = "node.npm"},
        {.status = ItemStatus::deleted, .rule = "rust.target"},
    });
    // npm occurs twice but is named once, plain.rule has no ecosystem and the failed pip item does
    // not count. The tool's python comes after the moved items even though it is first in the
    // list, which makes it the fourth, past the limit of three.
    EXPECT_EQ(entry.ecosystems(testRules(), noDisk), (std::vector<std::string>{"node", "xcode", "rust"}));
    const RecoveryEntry toolAfter = entryOf({
        {.status = ItemStatus::cleanedByTool, .rule = "python.pip"},
        {.rule = "node.npm"},
    });
    EXPECT_EQ(toolAfter.ecosystems(testRules(), noDisk), (std::vector<std::string>{"node", "python"}));
}

TEST(RecoveryEntry, CompanionsShowOnlyWhenTheirMainItemCannotTakeThemBack) {
    const Uuid elsewhere = Uuid::random();
    struct Case {
        const char* name;
        ItemStatus main;
        ItemFacts companion;
        bool shown;
    };
    const Case cases[] = {
        {"hidden behind a main item in the Trash", ItemStatus::trashed, {}, false},
        {"shown when its main item was put back without it", ItemStatus::restored, {}, true},
        {"hidden when put back with its main item",
         ItemStatus::restored,
         {.status = ItemStatus::restored},
         false},
        {"hidden without a Trash path", ItemStatus::restored, {.inTrash = false}, false},
        {"shown when its main item is in another session",
         ItemStatus::trashed,
         {.companionOf = elsewhere},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryItem main = item({.status = c.main, .path = "/p/main"});
        ItemFacts facts = c.companion;
        facts.path = "/p/companion";
        // A case that sets its own main item keeps it; that id belongs to no item in the list, as
        // when the main item is in another session.
        if (!facts.companionOf)
            facts.companionOf = main.id;
        const HistoryItem companion = item(facts);
        const auto visible = RecoveryEntry::visibleItems({main, companion});
        EXPECT_EQ(std::ranges::count(visible, companion), c.shown ? 1 : 0);
        EXPECT_EQ(std::ranges::count(visible, main), 1);
        // A restored main item and a trashed companion differ in state, hence two rows. The case
        // with a main item elsewhere is left out here: both are trashed under one rule and would
        // fold into one.
        if (c.shown && c.main == ItemStatus::restored) {
            EXPECT_EQ(rowsOf(visible).size(), 2u); // the companion forms its own row
        }
    }
}

class RecoveryEntriesFromStore : public test::HistoryStoreFixture {};

TEST_F(RecoveryEntriesFromStore, EntriesKeepVisibleItemsNewestFirst) {
    const HistorySession older = begin(100);
    const HistorySession newer = begin(200);
    const HistoryItem main = add(older, test::newItem("/p/main"));
    NewHistoryItem hidden = test::newItem("/p/hidden");
    hidden.companionOf = main.id;
    // With both moves recorded, the store holds a main item in the Trash that can take its
    // companion back, the case in which the companion is hidden.
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/main"), main.id, 150).has_value());
    const HistoryItem companion = add(older, hidden);
    ASSERT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t/hidden"), companion.id, 150).has_value());
    NewHistoryItem other = test::newItem("/p/other");
    other.companionOf = main.id; // lies in the other session: always shown
    add(newer, other);

    auto sessions = store->sessions();
    ASSERT_TRUE(sessions.has_value());
    auto entries = RecoveryEntry::entries(*sessions, *store);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].session.id, newer.id);
    EXPECT_EQ((*entries)[1].items.size(), 1u);
    EXPECT_EQ((*entries)[1].items[0].id, main.id);

    // A session that vanished ends the whole build.
    HistorySession gone;
    // This id was never stored, so reading its items fails and no partial list comes back.
    gone.id = Uuid::random();
    sessions->push_back(gone);
    EXPECT_FALSE(RecoveryEntry::entries(*sessions, *store).has_value());
}

// What can be put back is one rule wherever a figure says so: Recovery's total, its sessions' cards
// and the History settings leave out a copy nothing ties to its item and a copy changed in the
// Trash, which read "Check the Trash" (the session too, not "Trash emptied"), and count the rest
// alike.
TEST_F(RecoveryEntriesFromStore, WhatCanBePutBackIsCountedAlikeEverywhere) {
    // Stores an item and records its move, with the place in the Trash made from the path so that
    // no two share one. The row it returns was made before the outcome, so use it for its id and
    // not for its status. EXPECT and not ASSERT, since ASSERT returns without a value and cannot
    // be used in a lambda that returns one.
    const auto trashed = [&](const HistorySession& session, const std::string& path, std::int64_t size) {
        const HistoryItem made = add(session, test::newItem(path, 7, size));
        EXPECT_TRUE(store->recordOutcome(ItemOutcome::trashed("/t" + path), made.id, 1100).has_value());
        return made;
    };
    const HistorySession lookAlike = begin(1000);
    const HistoryItem untold = trashed(lookAlike, "/p/look-alike", 2'100'000);
    const HistorySession changed = begin(2000);
    const HistoryItem edited = trashed(changed, "/p/edited", 103'000'000);
    // Marking the copy as changed makes the item unavailable, a status that alone would read as
    // "Trash emptied"; entries() needs the id in its last argument to tell the two apart.
    ASSERT_TRUE(store->markUnavailable(edited.id, "trashCopyChanged", 2100).has_value());
    const HistorySession plain = begin(3000);
    trashed(plain, "/p/kept", 4096);
    // Put back below, so its 100 bytes must not count, and it makes the plain session partly
    // rather than inTrash.
    const HistoryItem back = trashed(plain, "/p/back", 100);
    ASSERT_TRUE(store->markRestored(back.id, "/p/back", 3100).has_value());
    for (const HistorySession& session : {lookAlike, changed, plain})
        ASSERT_TRUE(store->finishSession(session.id, session.startedAt + 60, false).has_value());

    // Nothing recorded above marks the look-alike: its row is a normal trashed one. The ids have
    // to be passed to both the summary and the entries, or the two would count its 2,100,000 bytes
    // differently.
    const std::vector<Uuid> untoldIDs{untold.id};
    const auto summary = HistorySummary::summarize(*store, untoldIDs);
    ASSERT_TRUE(summary.has_value());
    auto sessions = store->sessions();
    ASSERT_TRUE(sessions.has_value());
    const auto entries = RecoveryEntry::entries(*sessions, *store, untoldIDs, {edited.id});
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);

    std::int64_t total = 0;
    std::int64_t sessionsInTrash = 0;
    for (const RecoveryEntry& entry : *entries) {
        total += entry.restorableBytes();
        sessionsInTrash += entry.restorableItems().empty() ? 0 : 1;
    }
    // What is left is "/p/kept": the look-alike, the edited copy and the item already back add
    // nothing.
    EXPECT_EQ(total, 4096);
    EXPECT_EQ(summary->restorableBytes, total);
    EXPECT_EQ(summary->inTrash, sessionsInTrash);
    // Clearing the history still keeps the look-alike's cleanup, whose copy lies in the Trash.
    EXPECT_EQ(summary->keptInTrash, 2);

    // The cards: neither of the two sessions reads as one still in the Trash.
    const RecoveryTextContext texts{.now = 4000, .locale = "en_US", .timeZone = "UTC", .home = "/home/u"};
    for (const RecoveryEntry& entry : *entries) {
        const bool plainOne = entry.session.id == plain.id;
        SCOPED_TRACE(plainOne ? "plain" : entry.session.id == changed.id ? "changed" : "look-alike");
        // The plain session has one copy to put back and one already back; the other two have none
        // to put back, so they are done although a copy still lies in the Trash.
        EXPECT_EQ(entry.node(), plainOne ? RecoveryEntry::Node::partly : RecoveryEntry::Node::done);
        if (!plainOne)
            EXPECT_EQ(RecoveryTexts::summary(entry, texts), "Check the Trash");
        if (entry.session.id != changed.id)
            continue;
        // Its row says what the program knows of the copy, not that it could not be moved.
        const auto rows =
            RecoveryRow::rows(entry.items, testRules(), noDisk, entry.untold, entry.changedInTrash);
        ASSERT_EQ(rows.size(), 1u);
        const RecoveryRowView row = RecoveryTexts::rowView(rows[0], texts.home, false);
        EXPECT_EQ(row.state, RecoveryRow::State::checkTrash);
        EXPECT_EQ(row.reasonText, "Changed in the Trash since it was moved");
        EXPECT_TRUE(row.restorableIDs.isEmpty());
    }
}

} // namespace
} // namespace kelvarin
