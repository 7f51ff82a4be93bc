/*
 * Tests how explorer rows are ordered and how a folder tree is flattened into the lines an
 * explorer shows. The outline tests build a tree with a fixture, fill the outline's expanded set
 * and listings, and then call rebuild, which turns both into rows. A change to that state reaches
 * the rows at the next rebuild. Rows carry ids, so names and shares are looked up through facts
 * with the same tree the rows came from. The ordering tests check the comparison by itself first,
 * then the cached child order built on it.
 */
#include "Features/Explorer/ExplorerOutline.h"

#include "Rules/NameCollation.h"
#include "StorageEngine/Utf8Repair.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Key = ExplorerOrder::Key;
using Kind = ExplorerRow::Kind;
using Direction = ExplorerOutline::Direction;
using Move = ExplorerOutline::Move;

// The explorer's root is set separately from the tree's own root. Tests use this to point an
// explorer at a subfolder while the tree stays whole.
ExplorerTree explorerOf(const RulesTreeFixture& fixture) {
    ExplorerTree explorer{.tree = fixture.build()};
    explorer.root = explorer.tree.root;
    return explorer;
}

NodeID at(const ExplorerTree& explorer, std::string_view relative) {
    return RulesTreeFixture::find(explorer.tree, relative);
}

// Indents names by two spaces per depth, so one vector comparison checks order, nesting and names
// together.
std::vector<std::string> namesOf(const ExplorerOutline& outline, const ExplorerTree& explorer) {
    std::vector<std::string> names;
    for (const ExplorerRow& row : outline.rows)
        names.push_back(std::string(row.depth * 2, ' ') + outline.facts(row.id, explorer).name);
    return names;
}

// Builds an entry as a live folder listing would supply it. Both sizes get the same value, so
// results don't depend on which of the two is read.
FolderListing::Entry listed(std::string name, std::int64_t size, std::int64_t seconds = 0,
                            NodeKind kind = NodeKind::file) {
    FolderListing::Entry entry;
    // The repaired name must be made first, because the next line moves the string away. For
    // "a\xFF.txt" the two fields differ: rawName keeps the byte FF and name holds a replacement
    // character.
    entry.name = repairUtf8(name);
    entry.rawName = std::move(name);
    entry.kind = kind;
    entry.flags = NodeFlags::ofKind(kind);
    entry.allocatedSize = size;
    entry.logicalSize = size;
    entry.modificationDate = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    return entry;
}

// Checks the rules a sort relies on by trying pairs and triples of 60 random keys under four sort
// keys and both directions. The fixed seed makes a failure repeatable.
TEST(ExplorerOrder, PrecedesIsAStrictTotalOrderForEveryKeyAndDirection) {
    std::mt19937 random(7);
    const std::vector<std::string> names{"a", "A", "b", "file2", "file10", "", "Z", "\xC3\xA9"};
    std::vector<ExplorerOrder::SortKey<NodeID>> keys;
    // The ranges are small on purpose: four values, eight names and 40 ids for 60 keys. Ties on
    // value and name are therefore common, which forces the comparison down to its later
    // tie-breakers.
    for (std::uint32_t i = 0; i < 60; ++i) {
        const std::string& name = names[random() % names.size()];
        // The cast comes before the subtraction because the generator returns an unsigned number,
        // where 0 - 1 would wrap. The values run from -1 to 2, so a negative one is covered too.
        keys.push_back({static_cast<std::int64_t>(random() % 4) - 1, NameCollation::key(name),
                        NodeID{static_cast<std::uint32_t>(random() % 40)}});
    }
    for (const Key key : {Key::size, Key::name, Key::modified, Key::files}) {
        for (const bool ascending : {true, false}) {
            const ExplorerOrder order{key, ascending};
            SCOPED_TRACE(std::string(name(key)) + (ascending ? " ascending" : " descending"));
            for (const auto& a : keys) {
                EXPECT_FALSE(order.precedes(a, a));
                for (const auto& b : keys) {
                    // Exactly one of a < b, b < a, a == b.
                    const int holds = order.precedes(a, b) + order.precedes(b, a) + (a == b);
                    // A sum of 0 would mean that two different keys tie, leaving their order
                    // undefined. A sum of 2 would mean that both precede each other, or that a key
                    // precedes its equal.
                    EXPECT_EQ(holds, 1);
                    for (const auto& c : keys) {
                        // Transitivity: without it, a sort could give results that depend on the
                        // input order.
                        if (order.precedes(a, b) && order.precedes(b, c)) {
                            EXPECT_TRUE(order.precedes(a, c));
                        }
                    }
                }
            }
        }
    }
}

TEST(ExplorerOrder, SortsChildrenByValueThenNameThenID) {
    const ExplorerTree explorer = explorerOf(RulesTreeFixture("/r")
                                                 .file("B", 10, 100)
                                                 .file("a", 10, 200)
                                                 .file("file10", 10, 100)
                                                 .file("file2", 10, 100)
                                                 .file("big", 30, 50)
                                                 .file("same", 5)
                                                 .file("SAME", 5));
    struct Case {
        ExplorerOrder order;
        std::vector<std::string> names;
    };
    // By date, "a" leads with 200, the three files at 100 follow as B, file2, file10 by name, and
    // "big" comes next with 50. Direction reverses the value, or the name when that is the key,
    // but not the tie-breakers after it.
    const Case cases[] = {
        // Equal sizes go A to Z even when the size descends; file2 before file10.
        {.order = {Key::size, false}, .names = {"big", "a", "B", "file2", "file10", "same", "SAME"}},
        {.order = {Key::size, true}, .names = {"same", "SAME", "a", "B", "file2", "file10", "big"}},
        // Names the comparison calls equal keep id order in both directions.
        {.order = {Key::name, true}, .names = {"a", "B", "big", "file2", "file10", "same", "SAME"}},
        {.order = {Key::name, false}, .names = {"same", "SAME", "file10", "file2", "big", "B", "a"}},
        {.order = {Key::modified, false}, .names = {"a", "B", "file2", "file10", "big", "same", "SAME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.order.key)) + (c.order.ascending ? " up" : " down"));
        // A fresh cache for each case, so the order under test can't be answered from an earlier
        // case's result.
        ExplorerTree::SortCache cache;
        std::vector<std::string> names;
        for (const NodeID node : explorer.sortedChildren(explorer.root, c.order, cache))
            names.push_back(std::string(explorer.tree.nameBytes(node)));
        EXPECT_EQ(names, c.names);
        // Keys made elsewhere sort the same.
        ExplorerTree::SortCache other;
        // The same work in separate steps: childKeys reads the tree, sortedIDs needs just the keys
        // and the order, and storeSorted puts the result into a cache. Both routes must agree, or
        // the rows would depend on which one filled the cache.
        ExplorerTree::storeSorted(
            explorer.root, ExplorerTree::sortedIDs(explorer.childKeys(explorer.root, c.order.key), c.order),
            c.order, other);
        EXPECT_EQ(other.children.at(explorer.root), cache.children.at(explorer.root));
        // Sorting a list that is already in order must leave it unchanged.
        EXPECT_EQ(explorer.sorted(cache.children.at(explorer.root), c.order),
                  cache.children.at(explorer.root));
    }
}

TEST(ExplorerOrder, ListedEntriesCountOneAndWholeSeconds) {
    FolderListing::Entry entry = listed("x", 4096, 1'700'000'000);
    EXPECT_EQ(ExplorerOrder::sortValue(Key::files, entry), 1);
    EXPECT_EQ(ExplorerOrder::sortValue(Key::modified, entry), 1'700'000'000);
    EXPECT_EQ(ExplorerOrder::sortValue(Key::size, entry), 4096);
    // With the name key, the value is 0, so it ties and the name decides.
    EXPECT_EQ(ExplorerOrder::sortValue(Key::name, entry), 0);
    EXPECT_EQ(parse<Key>("files"), Key::files);
    // Parsing is case-sensitive; an unknown spelling gives nullopt instead of a default key.
    EXPECT_EQ(parse<Key>("Size"), std::nullopt);
}

TEST(ExplorerOutline, RowKindsFollowTheFirstMatchingLine) {
    // "locked" and "cloud" are given a child as well as a flag, to show that the flag wins over
    // having children when the kind and expandability are chosen.
    ExplorerTree explorer = explorerOf(RulesTreeFixture("/r")
                                           .file("locked/inner", 1)
                                           .folder("locked", 0, NodeFlags::unreadable)
                                           .aggregate("", 7)
                                           .file("link", 1, 0, NodeFlags::ofKind(NodeKind::symbolicLink))
                                           .file("plain.txt", 1)
                                           .file("Tool.app/binary", 1)
                                           .file("cloud/inner", 1)
                                           .folder("cloud", 0, NodeFlags::dataless)
                                           .folder("empty")
                                           .file("open/inner", 1));
    ExplorerOutline outline;
    outline.expanded.insert(at(explorer, "open"));
    outline.rebuild(&explorer, {Key::name, true});
    struct Expected {
        const char* name;
        Kind kind;
        bool expandable;
        bool expanded;
    };
    const Expected expected[] = {
        {"", Kind::smallFiles, false, false},
        {"cloud", Kind::folder, false, false}, // dataless: never opens, though the tree holds children
        {"empty", Kind::folder, false, false},
        {"link", Kind::other, false, false},
        {"locked", Kind::unreadable, false, false},
        {"open", Kind::folder, true, true},
        {"inner", Kind::file, false, false},
        {"plain.txt", Kind::file, false, false},
        {"Tool.app", Kind::package, false, false},
    };
    // This has to be an ASSERT: the loop below indexes expected by row number and would read past
    // its end if there were more rows than entries.
    ASSERT_EQ(outline.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < outline.rows.size(); ++i) {
        const ExplorerRow& row = outline.rows[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(outline.facts(row.id, explorer).name, expected[i].name);
        EXPECT_EQ(row.kind, expected[i].kind);
        EXPECT_EQ(row.isExpandable, expected[i].expandable);
        EXPECT_EQ(row.isExpanded, expected[i].expanded);
    }
    // Row 6 is "inner", the child of the open folder at row 5.
    EXPECT_EQ(outline.rows[6].depth, 1);
    // Guards the row's size, since an outline holds one per visible line. Larger data such as
    // names is fetched through facts.
    EXPECT_LE(sizeof(ExplorerRow), 16u);

    // No tree: no rows, and the cache stays, even under another order.
    const auto cached = outline.cache.children;
    outline.rebuild(nullptr, {Key::size, false});
    EXPECT_TRUE(outline.rows.empty());
    // cached is a copy taken before the call, so this comparison would notice a cleared or
    // re-sorted cache.
    EXPECT_EQ(outline.cache.children, cached);
    // A root without children gives no rows.
    ExplorerTree bare = explorerOf(RulesTreeFixture("/r").folder("x"));
    bare.root = at(bare, "x");
    outline.rebuild(&bare, {Key::size, false});
    EXPECT_TRUE(outline.rows.empty());
}

TEST(ExplorerOutline, LiveListingsMergeWithTheFolderNodes) {
    const ExplorerTree explorer = explorerOf(RulesTreeFixture("/r")
                                                 .file("mixed/movie.mkv", 500)
                                                 .file("mixed/sub/x", 50)
                                                 .aggregate("mixed", 30)
                                                 .file("plain/one", 10)
                                                 .aggregate("", 4));
    const NodeID mixed = at(explorer, "mixed");
    const NodeID plain = at(explorer, "plain");
    ExplorerOutline outline;
    outline.expanded = {explorer.root, mixed, plain};
    // A folder needs a listing when it holds an aggregate, the single row for its small files, and
    // has no listing yet.
    EXPECT_TRUE(outline.needsListing(mixed, explorer));
    EXPECT_TRUE(outline.needsListing(explorer.root, explorer));
    EXPECT_FALSE(outline.needsListing(plain, explorer)); // no aggregate to stand for
    // "movie.mkv" and "sub" clash with nodes in the tree, while the other entries exist only in
    // the listing. The listed size of 999 for the movie must not replace the node's 500.
    outline.setListing(mixed, {.entries = {listed("movie.mkv", 999), listed("b.txt", 20),
                                           listed("a\xFF.txt", 10), listed("sub", 0, 0, NodeKind::directory),
                                           listed("pipe", 0, 0, NodeKind::other), listed("big", 600)}});
    // A listing of a folder without an aggregate is ignored.
    outline.setListing(plain, {.entries = {listed("ghost", 1)}});
    // The root's own listing: its top rows are merged at depth 0.
    outline.setListing(explorer.root, {.entries = {listed("top.txt", 2)}});
    EXPECT_FALSE(outline.needsListing(mixed, explorer));
    outline.rebuild(&explorer, {Key::size, false});
    // Under "mixed" the sizes run 600, 500, 50, 20, 10, 0, with nodes and listed entries sorted as
    // one list. The aggregates of 30 and 4 are gone, because the listings now stand in for them.
    const std::vector<std::string> expected{
        "mixed",  "  big", "  movie.mkv", "  sub",  "  b.txt", "  a\xEF\xBF\xBD.txt",
        "  pipe", "plain", "  one",       "top.txt"};
    EXPECT_EQ(namesOf(outline, explorer), expected);
    const ExplorerRow& big = outline.rows[1];
    EXPECT_EQ(big.kind, Kind::listedFile);
    EXPECT_TRUE(big.id.isListed());
    const auto facts = outline.facts(big.id, explorer);
    EXPECT_EQ(facts.itemCount, 1);
    // The folder adds up to 500 + 50 + 30 = 580, so 600 / 580 would exceed 1 and is capped.
    EXPECT_DOUBLE_EQ(facts.share, 1.0);          // a listed entry larger than its folder
    EXPECT_EQ(outline.rows[2].kind, Kind::file); // the clash is shown once, as the node
    EXPECT_EQ(outline.rows[2].id, ExplorerRow::ID::ofNode(at(explorer, "mixed/movie.mkv")));
    // A listed path keeps the exact bytes of its name.
    EXPECT_EQ(outline.rowPath(outline.rows[5].id, explorer), "/r/mixed/a\xFF.txt");
    // The last row is "top.txt" from the root's listing. The root has no row of its own, so its
    // entries are not indented.
    EXPECT_EQ(outline.rows.back().depth, 0);

    // Closing drops the listing: the aggregate is back.
    outline.dropListing(mixed);
    outline.rebuild(&explorer, {Key::size, false});
    // The order is now movie.mkv with 500, sub with 50 and the aggregate with 30, at rows 1 to 3.
    EXPECT_EQ(outline.rows[1].kind, Kind::file);
    EXPECT_EQ(outline.rows[3].kind, Kind::smallFiles);
}

TEST(ExplorerOutline, ShareIsZeroUnderAnEmptyParent) {
    const ExplorerTree explorer =
        explorerOf(RulesTreeFixture("/r").file("zero/a", 0).file("b", 10).file("c", 30));
    ExplorerOutline outline;
    outline.expanded.insert(at(explorer, "zero"));
    outline.rebuild(&explorer, {Key::size, false});
    // Row 0 is "c", with 30 of the root's 40.
    EXPECT_DOUBLE_EQ(outline.facts(outline.rows[0].id, explorer).share, 0.75);
    // The parent's size is 0, so the share must be 0.0 and not the NaN that 0 / 0 would give.
    EXPECT_DOUBLE_EQ(outline.facts(ExplorerRow::ID::ofNode(at(explorer, "zero/a")), explorer).share, 0.0);
}

TEST(ExplorerOutline, ExpandsAncestorsOnce) {
    const ExplorerTree explorer = explorerOf(RulesTreeFixture("/r").file("a/b/c", 1).file("top", 1));
    ExplorerOutline outline;
    // The result lists just the folders newly opened by the call. The target itself is left out,
    // as is the root, so a second call returns nothing and "a/b/c" later adds only "a/b".
    EXPECT_EQ(outline.expandAncestors(at(explorer, "a/b"), explorer), std::vector<NodeID>{at(explorer, "a")});
    EXPECT_TRUE(outline.expandAncestors(at(explorer, "a/b"), explorer).empty());
    EXPECT_EQ(outline.expandAncestors(at(explorer, "a/b/c"), explorer),
              std::vector<NodeID>{at(explorer, "a/b")});
    EXPECT_TRUE(outline.expandAncestors(at(explorer, "top"), explorer).empty());
    EXPECT_TRUE(outline.expandAncestors(explorer.root, explorer).empty());
    // Node ids found in explorer also fit this copy, because it holds the same tree with a
    // different root.
    ExplorerTree inner = explorer;
    inner.root = at(explorer, "a/b");
    EXPECT_TRUE(outline.expandAncestors(at(explorer, "top"), inner).empty()); // not under the root
    EXPECT_TRUE(inner.pathFromRoot(at(explorer, "top")).empty());
}

TEST(ExplorerOutline, ArrowKeys) {
    const ExplorerTree explorer = explorerOf(RulesTreeFixture("/r")
                                                 .file("a/inner", 5)
                                                 .aggregate("a", 1)
                                                 .file("b/x", 3)
                                                 .file("f", 2)
                                                 .folder("hollow/shut"));
    const NodeID a = at(explorer, "a");
    const NodeID b = at(explorer, "b");
    const NodeID hollow = at(explorer, "hollow");
    ExplorerOutline outline;
    // "b" stays closed, so "b/x" exists in the tree but has no row. One case below uses it as a
    // focus that isn't shown.
    outline.expanded = {a, hollow};
    outline.setListing(a, {.entries = {listed("l", 1)}});
    outline.rebuild(&explorer, {Key::name, true});
    // a, inner, l, b, f, hollow, shut
    const auto& rows = outline.rows;
    // Later lines index rows up to 6, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 7u);
    const auto id = [&](std::size_t i) { return rows[i].id; };
    const auto node = [&](NodeID n) { return ExplorerRow::ID::ofNode(n); };
    struct Case {
        const char* what;
        Direction direction;
        std::optional<ExplorerRow::ID> focus;
        // An empty move means the key does nothing.
        std::optional<Move> move;
    };
    // Without a usable focus, up starts at the last row, while down and right start at the first.
    // Left goes to the parent's row, and does nothing on a top row, whose parent is the root and
    // isn't shown. The moves are compared and not applied, so the cases share the same seven rows.
    const Case cases[] = {
        {"up without focus", Direction::up, std::nullopt, Move::focusOn(id(6))},
        {"down without focus", Direction::down, std::nullopt, Move::focusOn(id(0))},
        {"right without focus", Direction::right, std::nullopt, Move::focusOn(id(0))},
        {"left without focus", Direction::left, std::nullopt, std::nullopt},
        {"up on a focus not shown", Direction::up, node(at(explorer, "b/x")), Move::focusOn(id(6))},
        {"up on the first", Direction::up, id(0), std::nullopt},
        {"down on the last", Direction::down, id(6), std::nullopt},
        {"down", Direction::down, id(1), Move::focusOn(id(2))},
        {"right on a closed folder", Direction::right, node(b), Move::expand(b)},
        {"right on an open folder", Direction::right, id(0), Move::focusOn(id(1))},
        {"right on another open folder", Direction::right, node(hollow), Move::focusOn(id(6))},
        {"right on a file", Direction::right, id(4), std::nullopt},
        {"right on a listed row", Direction::right, id(2), std::nullopt},
        {"left on an open folder", Direction::left, id(0), Move::collapse(a)},
        {"left on a listed row", Direction::left, id(2), Move::focusOn(node(a))},
        {"left on a child", Direction::left, id(1), Move::focusOn(node(a))},
        {"left on a top row", Direction::left, id(4), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outline.move(c.direction, c.focus, rows, &explorer), c.move);
    }
    EXPECT_EQ(outline.move(Direction::left, id(1), rows, nullptr), std::nullopt); // no tree
    // With no rows there is no first line to focus on.
    EXPECT_EQ(outline.move(Direction::down, std::nullopt, {}, &explorer), std::nullopt);

    // An open folder whose next line is not deeper.
    ExplorerOutline shut;
    shut.expanded = {hollow};
    shut.rebuild(&explorer, {Key::name, true});
    // A copy, so that the shown lines can differ from the outline's own rows.
    std::vector<ExplorerRow> lines = shut.rows;
    lines.pop_back(); // "shut" filtered out of the shown lines
    // "hollow" is already open, so there is nothing to expand, and with "shut" gone no child line
    // follows it. Move must go by the lines it is given, not by the outline's rows.
    EXPECT_EQ(shut.move(Direction::right, node(hollow), lines, &explorer), std::nullopt);
}

} // namespace
} // namespace kelvarin
