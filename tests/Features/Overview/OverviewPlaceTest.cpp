/*
 * Checks how OverviewPlace turns a finished scan tree or a running scan's preview into the title,
 * totals and item list of one folder. treeOf lays out a root with one level of children for
 * fromTree to read, while the preview test builds its nodes by hand for fromPreview. Both are
 * asked for each item's kind and category and whether the size is only a lower bound. The other
 * tests take the static helpers alone: the ordering with its cut at forty, and the display name.
 */
#include "Features/Overview/OverviewPlace.h"
#include "Features/Overview/OverviewTexts.h"
#include "StorageEngine/TreeFragment.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Kind = OverviewPlace::Item::Kind;

// The defaults describe an empty, readable folder, so a test names only what differs: {.name =
// "void"} is a folder with no bytes and no items.
struct Child {
    std::string name;
    NodeKind kind = NodeKind::directory;
    std::int64_t size = 0;
    std::uint32_t items = 0;
    NodeFlags flags{};
};

// A folder and its direct children, with the sizes, item counts and flags the scan would give them.
ScanTree treeOf(std::string root, const std::vector<Child>& children, NodeFlags rootFlags = {}) {
    TreeFragment fragment(0);
    std::int64_t total = 0;
    std::uint32_t items = 0;
    // The root is appended before its children because they need its id as their parent, so its
    // totals have to be summed first in a pass of their own.
    for (const Child& c : children) {
        total += c.size;
        items += c.items;
    }
    const NodeID rootID = fragment.append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory) | rootFlags,
                                          total, total, items, 0, root);
    NodeID first = NodeID::none();
    for (const Child& c : children) {
        const NodeID id =
            fragment.append(rootID, NodeFlags::ofKind(c.kind) | c.flags, c.size, c.size, c.items, 0, c.name);
        if (first.isNone())
            first = id;
    }
    // Children are stored as a start and a count, not as a list of ids. The loop above appends
    // them back to back with nothing between, so the first id and the number of children cover
    // them.
    fragment.childStart[rootID.index()] = first;
    fragment.childCount[rootID.index()] = static_cast<std::uint32_t>(children.size());
    return ScanTree(root, rootID, {std::move(fragment)});
}

// Returns the first item with exactly this name, or null. The pointer leads into place.items, so
// the place must outlive it and its items must stay unchanged while it is used.
const OverviewPlace::Item* itemNamed(const OverviewPlace& place, std::string_view name) {
    for (const auto& item : place.items)
        if (item.name == name)
            return &item;
    return nullptr;
}

TEST(OverviewPlace, TreeItemsTakeTheirKindFromTheirFlags) {
    // The sizes add up to 500 + 40 + 4 + 30 = 574 and the item counts to 12 + 7 + 3 + 1 + 1 = 24,
    // the totals expected below.
    const ScanTree tree = treeOf(
        "/data",
        {
            {.name = "Projects", .size = 500, .items = 12},
            {.name = "", .kind = NodeKind::file, .size = 40, .items = 7, .flags = NodeFlags::aggregate},
            {.name = "locked", .size = 0, .items = 3, .flags = NodeFlags::unreadable},
            {.name = "void"},
            {.name = "latest", .kind = NodeKind::symbolicLink, .size = 4, .items = 1},
            {.name = "notes.txt", .kind = NodeKind::file, .size = 30, .items = 1},
        },
        NodeFlags::subtreeIncomplete);
    Classification classification;
    // Categories are keyed by node id, which treeOf does not hand out, so the node is looked up by
    // name in the finished tree.
    const NodeID projects = test::RulesTreeFixture::find(tree, "Projects");
    classification.categories[projects] = DataCategory::developer;

    const OverviewPlace place =
        OverviewPlace::fromTree(tree, tree.root, CityCategory{}, classification, "Main Disk");
    EXPECT_EQ(place.title, "data");
    EXPECT_EQ(place.size, 574);
    EXPECT_EQ(place.files, 24);
    // Unreadable and empty folders count; the aggregate, files and links do not.
    EXPECT_EQ(place.folders, 3);
    EXPECT_TRUE(place.isLowerBound);
    EXPECT_TRUE(place.trail.empty());
    EXPECT_TRUE(place.path.empty());
    ASSERT_EQ(place.items.size(), 6u);
    EXPECT_EQ(place.items.front().name, "Projects");
    // A child classified as developer data takes that category in an unclassified district.
    EXPECT_EQ(place.items.front().category, CityCategory::of(DataCategory::developer));

    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case c :
         {Case{"Projects", Kind::folder}, Case{"", Kind::smallFiles}, Case{"locked", Kind::unreadable},
          Case{"void", Kind::empty}, Case{"latest", Kind::file}, Case{"notes.txt", Kind::file}}) {
        SCOPED_TRACE(c.name);
        const auto* item = itemNamed(place, c.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind, c.kind);
        // Projects is left out because its category was checked above. The others have no
        // classification, and neither has the district passed in, so they stay at the default.
        if (c.kind != Kind::folder) {
            EXPECT_EQ(item->category, CityCategory{});
        }
    }
    EXPECT_EQ(itemNamed(place, "")->files, 7);
}

// After a scan of "/", the folders other disks are mounted on hold nothing of this one: the list
// says a disk is mounted there, with no size, rather than calling it empty.
TEST(OverviewPlace, AFolderADiskIsMountedOnIsNotCalledEmpty) {
    // mnt, boot and opt are equally bare, with no bytes and no items; the mountPoint flag is all
    // that sets the first two apart from opt.
    const ScanTree tree = treeOf("/", {
                                          {.name = "usr", .size = 4'000'000, .items = 40},
                                          {.name = "mnt", .flags = NodeFlags::mountPoint},
                                          {.name = "boot", .flags = NodeFlags::mountPoint},
                                          {.name = "opt"},
                                      });
    const OverviewPlace place = OverviewPlace::fromTree(tree, tree.root, CityCategory{}, {}, "Main Disk");
    EXPECT_EQ(place.folders, 4);
    struct Case {
        const char* name;
        Kind kind;
        const char* detail;
        const char* size;
    };
    for (const Case c : {Case{"usr", Kind::folder, "40 files", "4 MB"},
                         Case{"mnt", Kind::mountedDisk, "A disk is mounted here", ""},
                         Case{"boot", Kind::mountedDisk, "A disk is mounted here", ""},
                         Case{"opt", Kind::empty, "Empty", ""}}) {
        SCOPED_TRACE(c.name);
        const auto* item = itemNamed(place, c.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(OverviewTexts::placeItemDetail(*item).toStdString(), c.detail);
        EXPECT_EQ(OverviewTexts::placeItemSize(*item).toStdString(), c.size);
    }
}

TEST(OverviewPlace, LargestFirstKeepsFortyAndBreaksTiesByNameThenBytesThenNode) {
    std::vector<OverviewPlace::Item> items;
    for (std::uint32_t i = 1; i <= 41; ++i)
        items.push_back({.id = NodeID{i}, .name = "f" + std::to_string(i), .size = 100 + i});
    const auto kept = OverviewPlace::largestFirst(items);
    ASSERT_EQ(kept.size(), 40u);
    EXPECT_EQ(kept.front().name, "f41");
    EXPECT_EQ(kept.back().name, "f2"); // the smallest, f1, is gone
    // Drops f41 from the end of the unsorted list, leaving exactly forty: at the limit nothing is
    // cut.
    items.resize(40);
    EXPECT_EQ(OverviewPlace::largestFirst(items).size(), 40u);

    // Equal sizes: plain string order puts upper case first; a name that only differs in bad bytes
    // (the same display text) goes by its bytes, and identical names by node id.
    const std::vector<OverviewPlace::Item> ties{
        {.id = NodeID{9}, .name = "beta", .size = 5},  {.id = NodeID{3}, .name = "Beta", .size = 5},
        {.id = NodeID{8}, .name = "x\xFF", .size = 5}, {.id = NodeID{7}, .name = "x\xFE", .size = 5},
        {.id = NodeID{6}, .name = "same", .size = 5},  {.id = NodeID{2}, .name = "same", .size = 5},
        {.id = NodeID{1}, .name = "small", .size = 1},
    };
    const auto sorted = OverviewPlace::largestFirst(ties);
    std::vector<std::uint32_t> order;
    for (const auto& item : sorted)
        order.push_back(item.id.raw);
    // By name: Beta (3), beta (9), the two called same as 2 and 6, then the name ending in FE (7)
    // before the one ending in FF (8). small comes last because of its size, though its id is the
    // lowest.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 9, 2, 6, 7, 8, 1}));
}

TEST(OverviewPlace, PreviewItemsAreFoldersUnreadableOrCompleteEmpties) {
    // parent is an index into the list below while id is the node id, and here the two differ by
    // one: done sits at index 5 with id 6. A node without a parent is the root, at depth 0.
    auto node = [](const char* name, std::optional<std::int64_t> parent, std::uint32_t id, std::int64_t bytes,
                   std::int64_t files, bool complete, bool unreadable = false, bool unknown = false) {
        ScanPreview::Node n = test::previewNode(name, parent, id, bytes);
        n.files = files;
        n.depth = parent ? 1 : 0;
        n.isComplete = complete;
        n.isUnreadable = unreadable;
        n.containsUnknown = unknown;
        return n;
    };
    const ScanPreview preview({
        node("/", std::nullopt, 1, 900, 30, false),
        node("Users", 0, 2, 600, 20, false),
        node("pending", 0, 3, 0, 0, false),
        node("empty", 0, 4, 0, 0, true),
        node("root-only", 0, 5, 0, 0, true, true),
        node("done", 0, 6, 300, 10, true, false, true),
    });
    Classification classification;
    // Only done gets a category of its own; Users falls back to the documents category of the
    // district passed in.
    classification.categories[NodeID{6}] = DataCategory::system;
    const OverviewPlace place = OverviewPlace::fromPreview(
        preview, 0, CityCategory::of(DataCategory::documents), classification, "Main Disk");
    EXPECT_EQ(place.title, "Main Disk");
    EXPECT_EQ(place.size, 900);
    EXPECT_EQ(place.files, 30);
    EXPECT_EQ(place.folders, 5);
    EXPECT_TRUE(place.isLowerBound);
    ASSERT_EQ(place.items.size(), 5u);
    EXPECT_EQ(itemNamed(place, "Users")->kind, Kind::folder);
    EXPECT_EQ(itemNamed(place, "pending")->kind, Kind::folder); // not listed to the end yet
    EXPECT_EQ(itemNamed(place, "empty")->kind, Kind::empty);
    // This node is complete, unreadable and without bytes, so it would pass for empty as well;
    // unreadable has to win.
    EXPECT_EQ(itemNamed(place, "root-only")->kind, Kind::unreadable);
    EXPECT_EQ(itemNamed(place, "done")->category, CityCategory::of(DataCategory::system));
    EXPECT_EQ(itemNamed(place, "Users")->category, CityCategory::of(DataCategory::documents));

    // A complete entry with nothing unknown below is exact; one with something unknown is not.
    EXPECT_FALSE(OverviewPlace::fromPreview(preview, 3, {}, classification, "").isLowerBound);
    EXPECT_TRUE(OverviewPlace::fromPreview(preview, 5, {}, classification, "").isLowerBound);
}

TEST(OverviewPlace, DisplayNames) {
    struct Case {
        const char* name;
        const char* startup;
        const char* title;
    };
    // "/" has no last part to show, so the startup name replaces it when there is one. A trailing
    // slash does not leave an empty title, and the cut-off UTF-8 sequence C3 turns into the
    // replacement character EF BF BD.
    const Case cases[] = {
        {"/", "Main Disk", "Main Disk"},
        {"/", "", "/"},
        {"/Volumes/Backup", "Main Disk", "Backup"},
        {"/home/me/Projects/", "Main Disk", "Projects"},
        {"Music", "Main Disk", "Music"},
        {"caf\xC3", "", "caf\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverviewPlace::displayName(c.name, c.startup), c.title);
    }
}

} // namespace
} // namespace kelvarin
