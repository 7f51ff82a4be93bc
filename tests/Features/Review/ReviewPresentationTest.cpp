/*
 * Checks how a list of review items and a phase become what the tray shows. Small helpers build
 * items, rules and label facts in memory. The tests go from one item's class and label, through
 * groups and tray entries, to a whole presentation with its maps, rows and meter, and to the rows
 * of a finished run. A presentation made from an earlier one, or updated in place, is held against
 * one made afresh from the same input. Items are matched by id, so a test builds an item once and
 * copies it where it should stay the same item.
 */
#include "Features/Review/ReviewPresentation.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Review/ResultRow.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Features/Review/Safety.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "Rules/FootprintRule.h"
#include "Rules/LargeFileKind.h"
#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

namespace kelvarin {
namespace {

using test::itemAt;

// The inode is a random byte plus one, so it lies between 1 and 256: never zero, but two items may
// share it. A test must tell its items apart by id or path, not by inode. The rule is only an ID
// here, and it need not be among the rules a test passes on, which some cases use to get an item
// of no known rule.
ReviewItem item(std::string path, std::optional<std::string> rule, std::int64_t bytes = 100) {
    ReviewItem i = itemAt(std::move(path), static_cast<std::uint64_t>(Uuid::random().bytes()[0]) + 1, bytes);
    i.ruleID = std::move(rule);
    return i;
}

// The item with its box ticked the other way.
ReviewItem flipped(ReviewItem changed) {
    // The copy keeps its id, so a presentation sees the same item with another tick and not a new
    // item.
    changed.isSelected = !changed.isSelected;
    return changed;
}

// Every rule made here is in the developer category and has no project, no selection and no
// promise to come back. A test that needs one of those sets it on the rule afterwards.
CleanupRule rule(std::string id, std::string ecosystem) {
    CleanupRule r;
    r.id = std::move(id);
    r.ecosystem = std::move(ecosystem);
    r.category = DataCategory::developer;
    return r;
}

// Takes the list by value so the rules can be moved into the map. The key is a copy of the rule's
// ID, made before the rule itself is moved. If two rules had the same ID, the first would stay.
RulesByID rulesOf(std::vector<CleanupRule> rules) {
    RulesByID out;
    for (CleanupRule& r : rules)
        out.emplace(r.id, std::move(r));
    return out;
}

// Knows one extension, so a label made with it has exactly one case with a type and can show what
// happens to all the others, files without an extension included.
class TableTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        if (extension == "mp4")
            return TypeClass::video;
        return std::nullopt;
    }
};

// Lives at namespace scope because the facts below keep its address; a local table would be gone
// before a label is made.
const TableTypes types;
// Answers the same for every path, so a test decides with one flag whether its items are folders.
// The disk is not asked, and none of the paths used here need to exist.
LabelFacts facts(bool directories = false) {
    return {&types, [directories](const std::string&) { return directories; }, nullptr};
}

TEST(Safety, ClassOfOneItem) {
    struct Case {
        RuleAction action;
        Risk risk;
        Confidence confidence;
        Safety safety;
    };
    // The action comes first: a tool's command is one way even with the most protected risk and an
    // unknown confidence. For the other actions, low risk together with high confidence is safe,
    // and if either is missing the item has to be checked first. An item that is only analysed is
    // classed by the same two values as one that goes to the Trash.
    const Case cases[] = {
        {.action = RuleAction::toolCommand,
         .risk = Risk::protected_,
         .confidence = Confidence::unknown,
         .safety = Safety::oneWay},
        {.action = RuleAction::moveToTrash,
         .risk = Risk::low,
         .confidence = Confidence::high,
         .safety = Safety::safe},
        {.action = RuleAction::analysisOnly,
         .risk = Risk::low,
         .confidence = Confidence::high,
         .safety = Safety::safe},
        {.action = RuleAction::moveToTrash,
         .risk = Risk::low,
         .confidence = Confidence::medium,
         .safety = Safety::checkFirst},
        {.action = RuleAction::moveToTrash,
         .risk = Risk::low,
         .confidence = Confidence::unknown,
         .safety = Safety::checkFirst},
        {.action = RuleAction::moveToTrash,
         .risk = Risk::review,
         .confidence = Confidence::high,
         .safety = Safety::checkFirst},
    };
    for (const Case& c : cases) {
        ReviewItem i;
        i.action = c.action;
        i.risk = c.risk;
        i.confidence = c.confidence;
        EXPECT_EQ(safetyOf(i), c.safety) << name(c.safety);
    }
    EXPECT_EQ(title(Safety::oneWay), "One way");
}

// The group's ID is built from what the item belongs to. A tool's object gives the rule, its kind,
// its own ID and its engine, so equal names in two engines never meet in a group. An owned item
// gives the owner's path and the rule, or the item's path if it has no rule. An item in a project
// gives the rule and the project's root. Otherwise a cache goes by its rule alone.
TEST(ReviewGroup, IdsByObjectOwnerRuleAndProject) {
    const RulesByID rules = rulesOf({rule("caches.chrome", "caches"), rule("installers.dmg", "installers"),
                                     rule("logs.app-logs", "logs"), rule("rust.project-target", "rust")});
    ReviewItem object = item("/d/img", "docker.unused-image");
    object.toolObject = ToolObject{ToolObjectKind::dockerImage, "sha256:1", "web", std::nullopt, {}};
    // A copy that differs only in its context, so the end of the ID, "@default" against
    // "@desktop-linux", can come from nothing else.
    ReviewItem engineObject = object;
    engineObject.toolObject->context = "default";
    ReviewItem owned = item("/h/Library/Caches/app", "app.caches");
    owned.owner = ItemOwner{"App", "/Applications/App.app"};
    ReviewItem ownedNoRule = item("/h/x/file", std::nullopt);
    ownedNoRule.owner = ItemOwner{"App", "/Applications/App.app"};
    ReviewItem inProject = item("/p/shop/target", "rust.project-target");
    inProject.project = ProjectGuard{"/p/shop", "Cargo.toml", 0, 90, {}};
    struct Case {
        ReviewItem item;
        std::string id;
    };
    // Installers, logs and items whose rule is not in the map stand alone under their own path,
    // even though a rule's ID is set. Each of them is judged by itself, while two items of the
    // cache rule share one group and so one row.
    const Case cases[] = {
        // Saved before engines were told apart: Docker Desktop's.
        {.item = object, .id = "docker.unused-image|dockerImage:sha256:1@desktop-linux"},
        {.item = engineObject, .id = "docker.unused-image|dockerImage:sha256:1@default"},
        {.item = owned, .id = "/Applications/App.app|app.caches"},
        {.item = ownedNoRule, .id = "/Applications/App.app|/h/x/file"},
        {.item = item("/c/chrome", "caches.chrome"), .id = "caches.chrome"},
        {.item = item("/dl/a.dmg", "installers.dmg"), .id = "/dl/a.dmg"},
        {.item = item("/l/app.log", "logs.app-logs"), .id = "/l/app.log"},
        {.item = item("/x/unknown", "nobody.knows"), .id = "/x/unknown"},
        {.item = inProject, .id = "rust.project-target|/p/shop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReviewGroup::groupID(c.item, rules), c.id);
}

TEST(ReviewGroup, GroupsInFirstAppearanceOrderWithTotals) {
    const RulesByID rules = rulesOf({rule("caches.chrome", "caches")});
    ReviewItem a = item("/c/one", "caches.chrome", 100);
    ReviewItem b = item("/x/file", std::nullopt, 7);
    ReviewItem c = item("/c/two", "caches.chrome", 50);
    // Unticked, it still counts in the group's items and bytes but not in the selected ones.
    c.select(false);
    // The file stands between the two cache items in the list, yet the second one joins the group
    // the first one opened. That group has 100 + 50 = 150 bytes, of which 100 are selected. The
    // item without a rule makes the second group, titled by the last part of its path.
    const auto groups = ReviewGroup::groups({a, b, c}, rules, facts());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, "caches.chrome");
    EXPECT_EQ(groups[0].itemIDs, (std::vector<Uuid>{a.id, c.id}));
    EXPECT_EQ(groups[0].bytes, 150);
    EXPECT_EQ(groups[0].selectedCount, 1);
    EXPECT_EQ(groups[0].selectedBytes, 100);
    EXPECT_EQ(groups[1].label.title, "file");
}

// One item that needs more care decides for the whole group, since the group is shown as one row.
// One way outranks check first, and that outranks safe, whatever the order of the items: the cases
// put the careful item first, in the middle and last.
TEST(ReviewGroup, MixedGroupTakesTheMostCautiousClass) {
    const RulesByID rules = rulesOf({rule("caches.chrome", "caches")});
    ReviewItem safe = item("/c/one", "caches.chrome");
    ReviewItem check = item("/c/two", "caches.chrome");
    check.risk = Risk::review;
    ReviewItem tool = item("/c/three", "caches.chrome");
    tool.action = RuleAction::toolCommand;
    struct Case {
        std::vector<ReviewItem> items;
        Safety safety;
    };
    const Case cases[] = {
        {.items = {safe, safe}, .safety = Safety::safe},
        {.items = {safe, check}, .safety = Safety::checkFirst},
        {.items = {check, safe}, .safety = Safety::checkFirst},
        {.items = {safe, tool, check}, .safety = Safety::oneWay},
        {.items = {tool, safe}, .safety = Safety::oneWay},
    };
    for (const Case& c : cases) {
        std::vector<ReviewItem> items;
        for (ReviewItem i : c.items) {
            // A case may hold the same item twice, as the first one does, so each copy gets an id
            // of its own and counts as a separate item.
            i.id = Uuid::random();
            items.push_back(i);
        }
        const auto groups = ReviewGroup::groups(items, rules, facts());
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].safety, c.safety);
    }
}

TEST(ItemLabel, FromCatalogRulesFootprintsAndFiles) {
    // The requirement is what makes the label take the project's name: "/p/shop/target" is titled
    // "shop", the folder that holds it, because every project's build folder would otherwise have
    // the same title.
    CleanupRule project = rule("rust.project-target", "rust");
    project.project = ProjectRequirement{};
    // The selection marks files a person picked. Their label shows the kind of file and no
    // ecosystem, though the rule has one.
    CleanupRule picked = rule("files.user-picked", "files");
    picked.selection = RuleSelection{};
    const RulesByID rules =
        rulesOf({rule("node.npm-cache", "node"), project, picked, rule("installers.any", "installers")});
    // Taken from the catalog, with its title worked out from the same rule's group below, so the
    // case holds whichever footprint rule stands first.
    const std::string footprintID = FootprintRule::builtIn().front().id;
    const ItemOwner owner{"App", "/Applications/App.app"};
    struct Case {
        std::optional<std::string> rule;
        std::string path;
        std::optional<std::string> object;
        bool directory;
        std::string title;
        std::optional<std::string> ecosystem;
        std::string symbol;
        bool keepsOwner;
    };
    // An object's name goes before the rule's title: the same npm rule gives "npm cache" for the
    // folder and "redis" for the object. A rule that is not in the map still gives its ecosystem,
    // the part before the dot in "pyx.thing", while the title comes from the path. For picked
    // files the symbol follows the type: "film" for mp4, "doc" where no type is known, and a
    // folder's symbol for a folder.
    const Case cases[] = {
        {.rule = std::nullopt,
         .path = "/a/b/notes.txt",
         .object = std::nullopt,
         .directory = false,
         .title = "notes.txt",
         .ecosystem = std::nullopt,
         .symbol = "folder.fill",
         .keepsOwner = false},
        {.rule = "node.npm-cache",
         .path = "/h/.npm/_cacache",
         .object = std::nullopt,
         .directory = true,
         .title = "npm cache",
         .ecosystem = "node",
         .symbol = "shippingbox.fill",
         .keepsOwner = false},
        {.rule = "node.npm-cache",
         .path = "/h/.npm",
         .object = "redis",
         .directory = true,
         .title = "redis",
         .ecosystem = "node",
         .symbol = "shippingbox.fill",
         .keepsOwner = false},
        {.rule = "rust.project-target",
         .path = "/p/shop/target",
         .object = std::nullopt,
         .directory = true,
         .title = "shop",
         .ecosystem = "rust",
         .symbol = "folder.fill",
         .keepsOwner = false},
        {.rule = "installers.any",
         .path = "/dl/setup.dmg",
         .object = std::nullopt,
         .directory = false,
         .title = "setup.dmg",
         .ecosystem = "installers",
         .symbol = "folder.fill",
         .keepsOwner = false},
        {.rule = "files.user-picked",
         .path = "/m/film.mp4",
         .object = std::nullopt,
         .directory = false,
         .title = "film.mp4",
         .ecosystem = std::nullopt,
         .symbol = "film",
         .keepsOwner = false},
        {.rule = "files.user-picked",
         .path = "/m/gone",
         .object = std::nullopt,
         .directory = false,
         .title = "gone",
         .ecosystem = std::nullopt,
         .symbol = "doc",
         .keepsOwner = false},
        {.rule = "files.user-picked",
         .path = "/m/folder",
         .object = std::nullopt,
         .directory = true,
         .title = "folder",
         .ecosystem = std::nullopt,
         .symbol = "folder.fill",
         .keepsOwner = false},
        {.rule = "pyx.thing",
         .path = "/x/thing",
         .object = std::nullopt,
         .directory = false,
         .title = "thing",
         .ecosystem = "pyx",
         .symbol = "folder.fill",
         .keepsOwner = false},
        {.rule = footprintID,
         .path = "/h/Library/x",
         .object = std::nullopt,
         .directory = true,
         .title = std::string(appDataGroupTitle(FootprintRule::builtIn().front().group)),
         .ecosystem = std::nullopt,
         .symbol = "folder.fill",
         .keepsOwner = true},
        // A Linux application's data is labelled by its group as well.
        {.rule = "footprint.linux.flatpak-data",
         .path = "/h/.var/app/org.x.Y",
         .object = std::nullopt,
         .directory = true,
         .title = "Sandbox data",
         .ecosystem = std::nullopt,
         .symbol = "folder.fill",
         .keepsOwner = true},
        {.rule = "footprint.linux.cache-name",
         .path = "/h/.cache/vim",
         .object = std::nullopt,
         .directory = true,
         .title = "Caches",
         .ecosystem = std::nullopt,
         .symbol = "folder.fill",
         .keepsOwner = true},
    };
    for (const Case& c : cases) {
        // Every case is given the same owner, and the label decides whether to keep it. Only the
        // footprint rules do, since their titles, such as "Caches", say nothing about whose data
        // it is.
        const ItemLabel label = ItemLabel::make(c.rule, rules, c.path, owner, c.object, facts(c.directory));
        EXPECT_EQ(label.title, c.title) << c.path;
        EXPECT_EQ(label.ecosystem, c.ecosystem) << c.path;
        EXPECT_EQ(label.symbol, c.symbol) << c.path;
        EXPECT_EQ(label.owner.has_value(), c.keepsOwner) << c.path;
    }
}

// Entries form a flat list in which a heading comes before what it covers. Owners, and the items
// without one, come in the order in which they first appear, and all groups of an owner are
// gathered there even if others stood between them. Inside an owner the safe groups come before
// those to check first, so "a2" is listed above "a1" although it came later.
TEST(ReviewTrayEntry, OwnersInFirstAppearanceSplitBySafety) {
    auto group = [](std::string id, std::optional<ItemOwner> owner, Safety safety) {
        ReviewGroup g;
        g.id = std::move(id);
        g.label.owner = std::move(owner);
        g.safety = safety;
        return g;
    };
    const ItemOwner a{"A", "/Applications/A.app"};
    const ItemOwner b{"B", "/Applications/B.app"};
    const std::vector<ReviewGroup> groups{group("a1", a, Safety::checkFirst),
                                          group("n1", std::nullopt, Safety::safe),
                                          group("a2", a, Safety::safe), group("b1", b, Safety::oneWay)};
    std::vector<std::string> ids;
    for (const ReviewTrayEntry& entry : ReviewTrayEntry::entries(groups))
        ids.push_back(entry.id());
    // Groups without an owner have no owner entry, and their safety heading ends with an empty
    // path: "safety:safe:". The owner's path in the other headings keeps their IDs apart when two
    // owners both have a heading of the same class.
    EXPECT_EQ(ids, (std::vector<std::string>{"owner:/Applications/A.app", "safety:safe:/Applications/A.app",
                                             "row:a2", "safety:checkFirst:/Applications/A.app", "row:a1",
                                             "safety:safe:", "row:n1", "owner:/Applications/B.app",
                                             "safety:oneWay:/Applications/B.app", "row:b1"}));
}

// Safe data is promised to come back only where it does: an uninstalled AppImage, low in risk and
// known, goes to the Trash and never comes back by itself; a cache does.
TEST(ReviewPresentation, TheSafeClassPromisesToComeBackOnlyWhereTheDataDoes) {
    CleanupRule cache = rule("dev.cache", "Tool");
    // This flag is the only thing that sets the cache's promise apart; the installer's rule is
    // left without it.
    cache.regenerable = true;
    const RulesByID rules = rulesOf({cache, rule("installers.downloads", "installers")});
    const ItemOwner app{"Editor", "/home/u/Applications/Editor.AppImage"};
    const auto owned = [&](ReviewItem i) {
        i.owner = app;
        return i;
    };
    const std::string comesBack = "Comes back on its own when needed, so it is checked for you.";
    const std::string staysGone =
        "Known to be safe to remove, so it is checked for you. It does not come back on its own.";
    struct Case {
        const char* name;
        std::vector<ReviewItem> items;
        std::vector<std::string> groupDetails; // in list order
        std::string headingDetail;             // of the first safe heading
    };
    // Each group speaks for itself, but a heading covers several. In the third case the cache's
    // row says it comes back and the installer's says it does not, so the heading above both makes
    // the weaker statement, which is true of both. An item with no known rule has nobody to
    // promise its return and is treated like the AppImage.
    const Case cases[] = {
        {.name = "a cache",
         .items = {item("/c/a", "dev.cache"), item("/c/b", "dev.cache")},
         .groupDetails = {comesBack},
         .headingDetail = comesBack},
        {.name = "an uninstalled AppImage",
         .items = {owned(item(app.path, "footprint.linux.appimage"))},
         .groupDetails = {staysGone},
         .headingDetail = staysGone},
        {.name = "a cache and a downloaded installer under one heading",
         .items = {item("/c/a", "dev.cache"), item("/dl/tool.deb", "installers.downloads")},
         .groupDetails = {comesBack, staysGone},
         .headingDetail = staysGone},
        {.name = "an item of no known rule",
         .items = {item("/x/file", std::nullopt)},
         .groupDetails = {staysGone},
         .headingDetail = staysGone},
    };
    const LabelFacts labels = facts();
    const std::optional<Freeing> freeing;
    const std::vector<ReviewItem> lastRun;
    const std::vector<RunningApplication> running;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewPresentation shown({.items = c.items,
                                        .rules = rules,
                                        .facts = labels,
                                        .phase = ReviewPhase{ReviewPhase::Editing{}},
                                        .detailGroupID = std::nullopt,
                                        .freeing = freeing,
                                        .lastRun = lastRun,
                                        .running = running});
        std::vector<std::string> details;
        for (const QVariant& map : shown.groupMaps) {
            // All the items are of the safe class, so a difference in the details can only come
            // from whether the data comes back.
            EXPECT_EQ(map.toMap().value("safety").toString(), "safe");
            details.push_back(map.toMap().value("safetyDetail").toString().toStdString());
        }
        EXPECT_EQ(details, c.groupDetails);
        // The entries hold owners, headings and rows in one list, told apart by their kind. The
        // AppImage has an owner, so its heading is not the first entry and has to be searched for.
        const auto heading = std::ranges::find_if(shown.entryMaps, [](const QVariant& map) {
            return map.toMap().value("kind").toString() == "safety";
        });
        ASSERT_NE(heading, shown.entryMaps.end());
        EXPECT_EQ(heading->toMap().value("safetyTitle").toString(), "Safe to clean");
        EXPECT_EQ(heading->toMap().value("safetyDetail").toString().toStdString(), c.headingDetail);
    }
    // The other classes say what they always say.
    EXPECT_EQ(detail(Safety::oneWay, true), detail(Safety::oneWay, false));
    EXPECT_EQ(detail(Safety::checkFirst, true), detail(Safety::checkFirst, false));
}

// The tray's presentation made from a list and a phase alone: the entries, their maps and their
// rows agree one for one, and the open group is marked on the meter only until the run finished.
TEST(ReviewPresentation, TurnsAListAndAPhaseIntoGroupsEntriesAndRows) {
    const RulesByID rules = rulesOf({rule("dev.cache", "Tool")});
    const std::vector<ReviewItem> items{item("/p/a", "dev.cache", 300), item("/p/b", "dev.cache", 200),
                                        item("/q/c", std::nullopt, 50)};
    const LabelFacts labels = facts();
    const std::optional<Freeing> freeing;
    const std::vector<ReviewItem> lastRun;
    const std::vector<RunningApplication> running;
    // Changes only the phase and the open group, so a difference between two of these
    // presentations comes from one of them.
    const auto present = [&](const ReviewPhase& phase, const std::optional<std::string>& open) {
        return ReviewPresentation({.items = items,
                                   .rules = rules,
                                   .facts = labels,
                                   .phase = phase,
                                   .detailGroupID = open,
                                   .freeing = freeing,
                                   .lastRun = lastRun,
                                   .running = running});
    };
    const ReviewPresentation editing = present(ReviewPhase{ReviewPhase::Editing{}}, std::nullopt);
    ASSERT_FALSE(editing.groups().empty());
    // The groups must hold each item once: 300 + 200 for the two of one rule and 50 for the file
    // make 550. An item left out or put into two groups would change the sum.
    std::int64_t bytes = 0;
    for (const ReviewGroup& group : editing.groups())
        bytes += group.bytes;
    EXPECT_EQ(bytes, 550);
    EXPECT_EQ(editing.groupMaps.size(), qsizetype(editing.groups().size()));
    EXPECT_TRUE(editing.resultRows.empty());
    ASSERT_EQ(editing.entryMaps.size(), qsizetype(editing.entries.size()));
    ASSERT_EQ(editing.entryRows.size(), editing.entries.size());
    // A model's roles start at Qt::UserRole, while a row's values are counted from 0, so the
    // difference is the index. Reading the values with the role itself would run past their end.
    const int kind = RowListModel::role(TrayEntryRole::kind) - Qt::UserRole;
    const int entryId = RowListModel::role(TrayEntryRole::entryId) - Qt::UserRole;
    for (std::size_t i = 0; i < editing.entries.size(); ++i) {
        const QVariantMap map = editing.entryMaps[qsizetype(i)].toMap();
        SCOPED_TRACE(editing.entries[i].id());
        // An entry's ID can contain a path, so the maps and rows carry its path key. All three
        // places must agree, since a row is found again by this key.
        EXPECT_EQ(map.value("id").toString(), pathKey(editing.entries[i].id()));
        EXPECT_EQ(editing.entryRows[i].key, map.value("id").toString());
        EXPECT_EQ(editing.entryRows[i].values[entryId], map.value("id"));
        EXPECT_EQ(editing.entryRows[i].values[kind], map.value("kind"));
    }

    const std::string first = editing.groups().front().id;
    const auto opened = [](const ReviewPresentation& shown) {
        return std::ranges::count_if(shown.meter.segments, [](const auto& s) { return s.isOpen; });
    };
    // A count of one also shows that the other group's segment is not marked.
    EXPECT_EQ(opened(present(ReviewPhase{ReviewPhase::Editing{}}, first)), 1);
    EXPECT_EQ(opened(present(ReviewPhase{ReviewPhase::Finished{}}, first)), 0);
}

// Two engines may hold objects of one name: while the list holds Docker objects of more than one
// engine, each Docker row names its engine; with one engine, or for any other item, no row does.
// A presentation made from the shown one names them as a fresh one does when an engine comes.
TEST(ReviewPresentation, DockerRowsNameTheirEngineWhenTwoEnginesHoldObjects) {
    const RulesByID rules = rulesOf({rule("docker.stopped-container", "docker"), rule("dev.cache", "Tool")});
    // Gives every object the same name, so only the engine can tell two rows apart. The path is
    // put together from the ID before the ID is moved into the object; the other way round it
    // would be lost from the path. The rule stays the same even for other kinds, as only the kind
    // and the context matter here.
    const auto object = [](ToolObjectKind kind, std::string id, std::optional<std::string> context) {
        ReviewItem i = item("/var/lib/docker/" + id, "docker.stopped-container");
        i.action = RuleAction::toolCommand;
        i.toolObject = ToolObject{kind, std::move(id), "kfix-stopped2", std::nullopt, {}};
        i.toolObject->context = std::move(context);
        return i;
    };
    const ReviewItem engine = object(ToolObjectKind::dockerContainer, "c1", "default");
    const ReviewItem rootless = object(ToolObjectKind::dockerContainer, "c2", "rootless");
    const ReviewItem desktop = object(ToolObjectKind::dockerContainer, "c3", "desktop-linux");
    const ReviewItem savedBefore = object(ToolObjectKind::dockerVolume, "v1", std::nullopt);
    const ReviewItem model = object(ToolObjectKind::ollamaModel, "m1", "other");
    const ReviewItem file = item("/p/a", "dev.cache");
    const LabelFacts labels = facts();
    const std::optional<Freeing> freeing;
    const std::optional<std::string> open;
    const std::vector<ReviewItem> lastRun;
    const std::vector<RunningApplication> running;
    const ReviewPhase phase{ReviewPhase::Editing{}};
    // Without the last two arguments the presentation is made afresh. With them it starts from an
    // earlier one and is told which items came, changed or left.
    const auto present = [&](const std::vector<ReviewItem>& items,
                             const ReviewPresentation* previous = nullptr,
                             const std::unordered_set<Uuid>* touched = nullptr) {
        return ReviewPresentation({.items = items,
                                   .rules = rules,
                                   .facts = labels,
                                   .phase = phase,
                                   .detailGroupID = open,
                                   .freeing = freeing,
                                   .lastRun = lastRun,
                                   .running = running,
                                   .previous = previous,
                                   .touched = touched});
    };
    struct Case {
        const char* name;
        std::vector<ReviewItem> items;
        std::vector<QString> engines; // per group, in the list's order
    };
    // What counts is the number of engines and not of contexts or objects. An object without a
    // context belongs to Docker Desktop, so beside "desktop-linux" it makes one engine and beside
    // "default" it makes two. A container and an image of the same engine make one. The Ollama
    // model has a context of its own, "other", and still does not count, so the Docker row next to
    // it names nothing.
    const Case cases[] = {
        {"Docker Engine and rootless Docker, same name",
         {engine, file, rootless},
         {"Docker Engine", "", "Rootless Docker"}},
        {"Docker Desktop beside Docker Engine", {desktop, engine}, {"Docker Desktop", "Docker Engine"}},
        {"saved without an engine: Docker Desktop's",
         {savedBefore, engine},
         {"Docker Desktop", "Docker Engine"}},
        {"one engine", {engine, object(ToolObjectKind::dockerImage, "i1", "default"), file}, {"", "", ""}},
        {"Docker Desktop alone, saved before or not", {desktop, savedBefore}, {"", ""}},
        {"another tool's object is no engine's", {model, engine, file}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewPresentation shown = present(c.items);
        // Each item has to make a group of its own here, since the expected engines are listed by
        // group.
        ASSERT_EQ(shown.groupMaps.size(), qsizetype(c.engines.size()));
        for (std::size_t g = 0; g < c.engines.size(); ++g) {
            const QVariantMap map = shown.groupMaps[qsizetype(g)].toMap();
            if (!c.engines[g].isEmpty()) { // beside the name, not in it
                EXPECT_EQ(map.value("title").toString(), "kfix-stopped2");
            }
            EXPECT_EQ(map.value("engine").toString(), c.engines[g]) << g;
        }
    }

    // A second engine coming names the rows kept from the shown presentation too; its leaving
    // unnames them.
    const std::vector<ReviewItem> one{engine, file}, two{engine, file, rootless};
    const std::unordered_set<Uuid> came{rootless.id};
    const ReviewPresentation before = present(one);
    // Only the new object is named as touched, yet the row of the other engine's object has to
    // change as well. A presentation that took over every untouched group as it was would leave
    // that row without its engine.
    const ReviewPresentation after = present(two, &before, &came);
    EXPECT_EQ(after.groupMaps, present(two).groupMaps);
    EXPECT_EQ(after.entryRows, present(two).entryRows);
    // The same set now stands for an item that left: its id is in the earlier list and not in the
    // new one.
    EXPECT_EQ(present(one, &after, &came).groupMaps, before.groupMaps);
}

// A presentation made from the one shown keeps the maps of the groups that did not change, and
// reads the same as one made afresh, whatever changed: the list, the checks or the running
// applications; told which items changed, it groups only those again, and still reads the same.
TEST(ReviewPresentation, MadeFromTheShownOneReadsAsAFreshOne) {
    const RulesByID rules = rulesOf({rule("dev.cache", "Tool")});
    // Groups: dev.cache {a, d}, /q/b, /q/c.
    const ReviewItem a = item("/p/a", "dev.cache", 300), b = item("/q/b", std::nullopt, 200),
                     d = item("/p/d", "dev.cache", 20), c = item("/q/c", std::nullopt, 50);
    const ReviewItem e = item("/q/e", std::nullopt, 7), f = item("/p/f", "dev.cache", 9);
    // The items are made once and copied into the cases, so their ids stay the same and a
    // presentation can see which of them it already had.
    const std::vector<ReviewItem> items{a, b, d, c};
    const LabelFacts labels = facts();
    const std::optional<Freeing> freeing;
    const std::optional<std::string> open;
    const std::vector<ReviewItem> lastRun;
    struct Shown {
        std::vector<ReviewItem> items = {};
        ReviewPhase phase = {};
        std::vector<RunningApplication> running = {};
    };
    // With no earlier presentation everything is made new. With one but no touched set, the
    // presentation has to find out for itself what changed; the set only tells it where to look.
    const auto present = [&](const Shown& shown, const ReviewPresentation* previous,
                             const std::unordered_set<Uuid>* touched = nullptr) {
        return ReviewPresentation({.items = shown.items,
                                   .rules = rules,
                                   .facts = labels,
                                   .phase = shown.phase,
                                   .detailGroupID = open,
                                   .freeing = freeing,
                                   .lastRun = lastRun,
                                   .running = shown.running,
                                   .previous = previous,
                                   .touched = touched});
    };
    struct Case {
        const char* name;
        Shown after;
        // The items that changed, came or left.
        std::vector<ReviewItem> touched;
        // How many group maps the presentation takes over from the shown one.
        int kept;
    };
    // Three groups are shown at first. A ticked, added or removed item costs its own group's map
    // and no other, so most cases keep two. Moving items about keeps all three, as does a new item
    // with a group of its own, which only adds a fourth. When a whole group leaves, the remaining
    // two are kept. A found change on disk, or an application that starts, keeps none: either
    // could alter the note of any group, so all the maps are made again.
    const Case cases[] = {
        {.name = "nothing changed", .after = {.items = items}, .touched = {}, .kept = 3},
        {.name = "one item unselected", .after = {.items = {a, flipped(b), d, c}}, .touched = {b}, .kept = 2},
        {.name = "an item of a group of two unselected",
         .after = {.items = {a, b, flipped(d), c}},
         .touched = {d},
         .kept = 2},
        {.name = "one item gone", .after = {.items = {a, d, c}}, .touched = {b}, .kept = 2},
        {.name = "a group's first item gone", .after = {.items = {b, d, c}}, .touched = {a}, .kept = 2},
        {.name = "a group gone and another item unselected",
         .after = {.items = {a, d, flipped(c)}},
         .touched = {b, c},
         .kept = 1},
        {.name = "an item came in the middle",
         .after = {.items = {a, b, e, d, c}},
         .touched = {e},
         .kept = 3},
        {.name = "an item came first and joined a group",
         .after = {.items = {f, a, b, d, c}},
         .touched = {f},
         .kept = 2},
        {.name = "untouched items moved", .after = {.items = {a, d, c, b}}, .touched = {}, .kept = 3},
        {.name = "an untouched item left", .after = {.items = {a, b, d}}, .touched = {}, .kept = 2},
        {.name = "an item changed on disk",
         .after = {.items = items,
                   .phase = {ReviewPhase::Changed{
                       {ItemCheck{b, Revalidation::of(Revalidation::Kind::missing)}}}}},
         .touched = {},
         .kept = 0},
        {.name = "an application runs",
         .after = {.items = items, .running = {{"com.app", "Browser"}}},
         .touched = {},
         .kept = 0},
    };
    // Shared by all the cases and never changed, so each one starts from the same state.
    const ReviewPresentation before = present({.items = items}, nullptr);
    ASSERT_EQ(before.groups().size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the ids of items that left as well as of those that changed or came. In "an
        // untouched item left" it stays empty on purpose: an item missing from the list must be
        // noticed without being told.
        std::unordered_set<Uuid> touched;
        for (const ReviewItem& changed : c.touched)
            touched.insert(changed.id);
        const ReviewPresentation fresh = present(c.after, nullptr);
        // Both ways have to give the same result and keep the same number of maps. The set is
        // there to save work, not to decide what is shown.
        for (const bool told : {false, true}) {
            SCOPED_TRACE(told ? "told what changed" : "not told");
            const ReviewPresentation made = present(c.after, &before, told ? &touched : nullptr);
            // The fresh presentation is the measure for everything that can be seen: groups, maps,
            // rows and the meter.
            EXPECT_EQ(made.groups(), fresh.groups());
            EXPECT_EQ(made.groupMaps, fresh.groupMaps);
            EXPECT_EQ(made.entryMaps, fresh.entryMaps);
            EXPECT_EQ(made.entryRows, fresh.entryRows);
            EXPECT_EQ(made.meter, fresh.meter);
            // Groups and entries are also looked up by ID. After a move or a removal the positions
            // shift, so a lookup taken over from the earlier presentation unchanged would point at
            // the wrong place.
            for (const ReviewGroup& group : fresh.groups())
                EXPECT_EQ(made.groupAt(group.id), fresh.groupAt(group.id)) << group.id;
            for (std::size_t e = 0; e < fresh.entries.size(); ++e)
                EXPECT_EQ(made.entryAt(fresh.entries[e].id()), e);
            // Counts the maps that still share their data with one of the earlier maps. Comparing
            // their contents would not do, because a map made again with the same values is equal
            // but was not kept.
            int kept = 0;
            for (qsizetype i = 0; i < made.groupMaps.size(); ++i) {
                const QVariantMap map = made.groupMaps[i].toMap();
                kept += int(std::ranges::any_of(before.groupMaps, [&](const QVariant& shown) {
                    return shown.toMap().isSharedWith(map);
                }));
            }
            EXPECT_EQ(kept, c.kept);
        }
    }
}

// A tick brings the shown presentation up to date where it is, and it then reads as one made
// afresh, owners' headers and the open segment included, with the entries whose rows changed told;
// any other change is refused and leaves it as it was.
TEST(ReviewPresentation, UpdatedInPlaceReadsAsAFreshOne) {
    const RulesByID rules =
        rulesOf({rule("dev.cache", "Tool"), rule("app.caches", "App"), rule("app.logs", "App")});
    const ItemOwner app{"App", "/Applications/App.app"};
    // Gives an item the application as its owner. Groups of one application share a header, so a
    // tick in one of them has to reach that header too and not only the group's own row.
    const auto owned = [&](std::string path, std::string ruleID, std::int64_t bytes) {
        ReviewItem i = item(std::move(path), std::move(ruleID), bytes);
        i.owner = app;
        return i;
    };
    // Groups: dev.cache {a, d}, /q/b, App's app.caches {x, y} and app.logs {z}, /q/c.
    const ReviewItem a = item("/p/a", "dev.cache", 300), b = item("/q/b", std::nullopt, 200),
                     d = item("/p/d", "dev.cache", 20), c = item("/q/c", std::nullopt, 50);
    const ReviewItem x = owned("/h/x", "app.caches", 70), y = owned("/h/y", "app.caches", 30),
                     z = owned("/h/z", "app.logs", 5), e = item("/q/e", std::nullopt, 7);
    const std::vector<ReviewItem> items{a, b, x, d, y, z, c};
    const LabelFacts labels = facts();
    const std::optional<Freeing> freeing;
    const std::vector<ReviewItem> lastRun;
    // A group is open from the start, so a case that leaves it alone checks that its segment stays
    // marked, and one that opens another checks that the mark moves.
    struct Shown {
        std::vector<ReviewItem> items = {};
        std::optional<std::string> open = "/q/b";
        std::vector<RunningApplication> running = {};
    };
    const ReviewPhase phase{ReviewPhase::Editing{}};
    // Carries no earlier presentation, because the update works on the object it is called on. The
    // same input also makes the fresh presentation; only the touched set differs.
    const auto input = [&](const Shown& shown, const std::unordered_set<Uuid>* touched) {
        return ReviewPresentation::Input{.items = shown.items,
                                         .rules = rules,
                                         .facts = labels,
                                         .phase = phase,
                                         .detailGroupID = shown.open,
                                         .freeing = freeing,
                                         .lastRun = lastRun,
                                         .running = shown.running,
                                         .touched = touched,
                                         .valuesOnly = true};
    };
    // Made from the item with its tick changed and its risk raised. The tick alone could be
    // updated in place, but the risk moves the item from safe to check first, and its row belongs
    // under another heading then.
    ReviewItem risky = flipped(b);
    risky.risk = Risk::review;
    struct Case {
        const char* name;
        Shown after;
        std::vector<ReviewItem> touched;
        bool inPlace;
    };
    // In place, only values may change: ticks, in one group or several, and which group is open.
    // The entries and their order must stay as they are. That is why an item that left is refused,
    // and so is one that took another's place, where the list has the same length and only the id
    // shows the difference. A running application is refused too, since it may change the notes of
    // groups that no touched item belongs to.
    const Case cases[] = {
        {.name = "nothing changed", .after = {.items = items}, .touched = {}, .inPlace = true},
        {.name = "one item unselected",
         .after = {.items = {a, flipped(b), x, d, y, z, c}},
         .touched = {b},
         .inPlace = true},
        {.name = "a group's second item unselected",
         .after = {.items = {a, b, x, flipped(d), y, z, c}},
         .touched = {d},
         .inPlace = true},
        {.name = "an application's item unselected",
         .after = {.items = {a, b, x, d, flipped(y), z, c}},
         .touched = {y},
         .inPlace = true},
        {.name = "two groups of an application unselected",
         .after = {.items = {a, b, flipped(x), d, flipped(y), flipped(z), c}},
         .touched = {x, y, z},
         .inPlace = true},
        {.name = "the detail opened",
         .after = {.items = items, .open = "dev.cache"},
         .touched = {},
         .inPlace = true},
        {.name = "the detail opened on another group and an item unselected",
         .after = {.items = {a, b, x, d, y, z, flipped(c)}, .open = "/q/c"},
         .touched = {c},
         .inPlace = true},
        {.name = "an item gone", .after = {.items = {a, x, d, y, z, c}}, .touched = {b}, .inPlace = false},
        {.name = "an item in another's place",
         .after = {.items = {a, e, x, d, y, z, c}},
         .touched = {b, e},
         .inPlace = false},
        {.name = "an item's class changed",
         .after = {.items = {a, risky, x, d, y, z, c}},
         .touched = {b},
         .inPlace = false},
        {.name = "an application runs",
         .after = {.items = items, .running = {{"com.app", "Browser"}}},
         .touched = {},
         .inPlace = false},
    };
    const ReviewPresentation before(input({.items = items}, nullptr));
    // The two caches of the application and its log make two groups, so with the shared cache and
    // the two files there are five.
    ASSERT_EQ(before.groups().size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unordered_set<Uuid> touched;
        for (const ReviewItem& changed : c.touched)
            touched.insert(changed.id);
        const Shown& after = c.after;
        const ReviewPresentation fresh(input(after, nullptr));
        // Each case works on its own copy, since the update changes the object itself. The
        // original is still needed afterwards, to compare the refused cases with and to find which
        // rows differ.
        ReviewPresentation shown = before;
        std::vector<std::size_t> changedEntries;
        ASSERT_EQ(shown.update(input(after, &touched), changedEntries), c.inPlace);
        // A refused update must leave nothing half done, so the result is then compared with the
        // state before it and not with the fresh one.
        const ReviewPresentation& wanted = c.inPlace ? fresh : before;
        EXPECT_EQ(shown.groups(), wanted.groups());
        EXPECT_EQ(shown.entries, wanted.entries);
        EXPECT_EQ(shown.groupMaps, wanted.groupMaps);
        EXPECT_EQ(shown.entryMaps, wanted.entryMaps);
        EXPECT_EQ(shown.entryRows, wanted.entryRows);
        EXPECT_EQ(shown.meter, wanted.meter);
        // Worked out apart from the update by comparing the fresh rows with the earlier ones. If
        // the update was refused, the loop does not run and the list stays empty, so the update
        // must not have reported an entry either.
        std::vector<std::size_t> differ;
        for (std::size_t i = 0; c.inPlace && i < fresh.entryRows.size(); ++i)
            if (!(fresh.entryRows[i] == before.entryRows[i]))
                differ.push_back(i);
        // The order in which entries are reported is left open, so they are sorted first. An entry
        // reported twice, or one whose row did not change, still fails the comparison.
        std::ranges::sort(changedEntries);
        EXPECT_EQ(changedEntries, differ);
        // Told nothing of the items, nothing is changed in place.
        ReviewPresentation untold = before;
        EXPECT_FALSE(untold.update(input(after, nullptr), changedEntries));
    }
}

TEST(ReviewNote, ForGroupAndReviewAgain) {
    ReviewGroup group;
    const ReviewItem first = item("/c/one", "caches.chrome");
    const ReviewItem second = item("/c/two", "caches.chrome");
    group.itemIDs = {first.id, second.id};
    // Names the application that has to be closed, so a running one can be matched to the group
    // even if no check has found it.
    group.requiresNotRunning = {"com.app"};
    const RunningApplication browser{"com.app", "Browser"};
    auto check = [](const ReviewItem& i, Revalidation r) { return ItemCheck{i, std::move(r)}; };
    const ItemCheck running = check(first, Revalidation::appRunning(browser));
    const ItemCheck missing = check(second, Revalidation::of(Revalidation::Kind::missing));
    const ItemCheck project =
        check(second, Revalidation::changed(Revalidation::Change::of(Revalidation::Change::Kind::project)));
    // Belongs to an item outside the group, so it must never lead to a note on it.
    const ItemCheck other = check(item("/x", std::nullopt), Revalidation::of(Revalidation::Kind::missing));

    // The most important finding wins, not the first. A running application goes before a missing
    // item although the missing one is listed first, and a changed project goes before a missing
    // item in the same way. Only if no check concerns the group does a running application it
    // requires closed give the note, and with none running there is no note at all.
    EXPECT_EQ(ReviewNote::forGroup(group, {missing, running}, {}),
              (ReviewNote{ReviewNote::Close{"Browser"}}));
    EXPECT_EQ(ReviewNote::forGroup(group, {missing}, {}),
              (ReviewNote{ReviewNote::Changed{CleanupReason::Code::missing}}));
    EXPECT_EQ(ReviewNote::forGroup(group, {missing, project}, {}),
              (ReviewNote{ReviewNote::Changed{CleanupReason::Code::projectChanged}}));
    EXPECT_EQ(ReviewNote::forGroup(group, {other}, {browser}), (ReviewNote{ReviewNote::Close{"Browser"}}));
    EXPECT_EQ(ReviewNote::forGroup(group, {other}, {}), std::nullopt);
    // A folder that cannot move on its disk: after what the press found, before a running app.
    const std::unordered_set<Uuid> stuck{second.id};
    EXPECT_EQ(ReviewNote::forGroup(group, {missing}, {browser}, stuck),
              (ReviewNote{ReviewNote::Changed{CleanupReason::Code::missing}}));
    EXPECT_EQ(ReviewNote::forGroup(group, {other}, {browser}, stuck), (ReviewNote{ReviewNote::CannotMove{}}));
    // The stuck item here is not one of the group's, so the running application is named as if
    // nothing were stuck.
    EXPECT_EQ(ReviewNote::forGroup(group, {}, {browser}, {other.item.id}),
              (ReviewNote{ReviewNote::Close{"Browser"}}));
    EXPECT_FALSE((ReviewNote{ReviewNote::CannotMove{}}).canReviewAgain());

    // Of the notes tried here, only the one for a missing item offers another review. A changed
    // project, an installed application, a running one and a folder that cannot move do not.
    EXPECT_TRUE((ReviewNote{ReviewNote::Changed{CleanupReason::Code::missing}}).canReviewAgain());
    EXPECT_FALSE((ReviewNote{ReviewNote::Changed{CleanupReason::Code::projectChanged}}).canReviewAgain());
    EXPECT_FALSE((ReviewNote{ReviewNote::Changed{CleanupReason::Code::appInstalled}}).canReviewAgain());
    EXPECT_FALSE((ReviewNote{ReviewNote::Close{"Browser"}}).canReviewAgain());

    // The row's note line asks for the application to be closed, not only names it.
    const QVariantMap map = ReviewPresentation::groupMap(group, {running}, {});
    EXPECT_EQ(map.value("note").toString(), "close");
    EXPECT_EQ(map.value("noteText").toString(), "Close Browser first");
}

TEST(ResultRow, FoldsByGroupAndOutcomeMovedFirst) {
    const RulesByID rules = rulesOf({rule("caches.chrome", "caches")});
    const ReviewItem a = item("/c/one", "caches.chrome", 10);
    const ReviewItem b = item("/c/two", "caches.chrome", 20);
    const ReviewItem c = item("/c/three", "caches.chrome", 40);
    ReviewItem tool = item("/t/cache", "homebrew.downloads", 1000);
    tool.action = RuleAction::toolCommand;
    // A result without a reason or a measured size leaves those fields empty, as happens for most
    // of the results below.
    auto result = [](const ReviewItem& i, ItemStatus status, std::optional<CleanupReason::Code> reason = {},
                     std::optional<std::int64_t> freed = {}) {
        ItemResult r;
        r.reviewItemID = i.id;
        r.path = i.path();
        r.status = status;
        if (reason)
            r.reason = CleanupReason{*reason, std::nullopt};
        r.freedBytes = freed;
        return r;
    };
    CleanupReport report;
    // The failed item comes first in the report, but the rows begin with what was moved: 10 + 20 =
    // 30 bytes in one row. The same item fails twice, first without a reason and then with one,
    // and gives one failed row that carries the reason. The result for "/elsewhere" matches none
    // of the run's items and makes no row, so three rows remain.
    report.results = {result(c, ItemStatus::failed),
                      result(a, ItemStatus::trashed),
                      result(b, ItemStatus::trashed),
                      result(tool, ItemStatus::cleanedByTool, std::nullopt, 300),
                      result(item("/elsewhere", std::nullopt), ItemStatus::trashed),
                      result(c, ItemStatus::failed, CleanupReason::Code::trashFailed)};
    const auto rows = ResultRow::rows(report, {a, b, c, tool}, rules, facts());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "caches.chrome|moved");
    EXPECT_EQ(rows[0].reviewItemIDs, (std::vector<Uuid>{a.id, b.id}));
    EXPECT_EQ(rows[0].bytes, 30);
    EXPECT_EQ(rows[1].outcome, ResultRow::Outcome::freed);
    EXPECT_EQ(rows[1].bytes, 300); // measured, not the item's size
    EXPECT_EQ(rows[2].id, "caches.chrome|failed");
    EXPECT_EQ(rows[2].reason, CleanupReason::Code::trashFailed);

    struct Case {
        ItemStatus status;
        ResultRow::Outcome outcome;
    };
    // A deleted item counts as moved, as it left its folder all the same. Pending and unavailable
    // items count as unknown, because neither says what became of the item.
    const Case outcomes[] = {{ItemStatus::needsReview, ResultRow::Outcome::changed},
                             {ItemStatus::pending, ResultRow::Outcome::unknown},
                             {ItemStatus::unavailable, ResultRow::Outcome::unknown},
                             {ItemStatus::deleted, ResultRow::Outcome::moved},
                             {ItemStatus::skipped, ResultRow::Outcome::skipped}};
    for (const Case& o : outcomes)
        EXPECT_EQ(ResultRow::outcomeOf(o.status), o.outcome);
    // The rows take their group and title from the run's items, so without those even a full
    // report gives none.
    EXPECT_TRUE(ResultRow::rows(report, {}, rules, facts()).empty());
}

// A result whose tool's command ended in doubt sends the user to look: at the tool for an object
// it holds in a folder the user cannot open (Docker Engine's, under root's own), at the folder for
// every other item, other tools' objects and Docker Desktop's included.
TEST(ResultRow, AnObjectInAFolderTheUserCannotOpenIsCheckedInItsTool) {
    // Every object is cleaned by its tool's command, so the cases differ in the kind of object,
    // its engine and the folder it lies in.
    const auto object = [](const char* path, const char* rule, ToolObject toolObject) {
        ReviewItem made = item(path, rule, 1000);
        made.action = RuleAction::toolCommand;
        made.toolObject = std::move(toolObject);
        return made;
    };
    struct Case {
        const char* name;
        ReviewItem item;
        CleanupReason::Code code;
        const char* reasonTitle;
    };
    // Cleaned by a tool as well, but it is a plain folder with no object behind it, so it is the
    // folder that has to be looked at.
    ReviewItem cache = item("/home/u/.npm/_cacache", "node.npm-cache", 1000);
    cache.action = RuleAction::toolCommand;
    // The code gives the first sentence and the object the second. Only "default" sends the user
    // to Docker. The Docker Desktop image has no context set, which stands for Docker Desktop, and
    // the rootless one lies under the user's home, so both name the folder. The two codes are
    // spread over both kinds of answer to show that the one does not decide the other.
    const Case cases[] = {
        {"a Docker Engine image",
         object("/var/lib/docker", "docker.unused-image",
                ToolObject{.kind = ToolObjectKind::dockerImage,
                           .id = "0123456789ab",
                           .name = "web",
                           .context = "default"}),
         CleanupReason::Code::toolTimedOut, "Its tool took too long. Check Docker."},
        {"a Docker Engine volume interrupted",
         object("/var/lib/docker", "docker.unused-volume",
                ToolObject{.kind = ToolObjectKind::dockerVolume,
                           .id = "web_db",
                           .name = "web_db",
                           .context = "default"}),
         CleanupReason::Code::interruptedToolCommand, "Interrupted. Check Docker."},
        {"a Docker Desktop image",
         object("/home/u/.docker/desktop", "docker.unused-image",
                ToolObject{.kind = ToolObjectKind::dockerImage, .id = "0123456789ac", .name = "web"}),
         CleanupReason::Code::toolTimedOut, "Its tool took too long. Check the folder."},
        {"a rootless Docker image",
         object("/home/u/.local/share/docker", "docker.unused-image",
                ToolObject{.kind = ToolObjectKind::dockerImage,
                           .id = "0123456789ad",
                           .name = "web",
                           .context = "rootless"}),
         CleanupReason::Code::interruptedToolCommand, "Interrupted. Check the folder."},
        {"a Homebrew formula",
         object("/home/linuxbrew/.linuxbrew/Cellar", "homebrew.old-versions",
                ToolObject{.kind = ToolObjectKind::homebrewFormula, .id = "wget", .name = "wget"}),
         CleanupReason::Code::toolTimedOut, "Its tool took too long. Check the folder."},
        {"an Ollama model",
         object("/home/u/.ollama/models", "llm.ollama-model",
                ToolObject{.kind = ToolObjectKind::ollamaModel, .id = "llama3:8b", .name = "llama3:8b"}),
         CleanupReason::Code::interruptedToolCommand, "Interrupted. Check the folder."},
        {"a cache", cache, CleanupReason::Code::toolTimedOut, "Its tool took too long. Check the folder."},
    };
    const RulesByID rules =
        rulesOf({rule("docker.unused-image", "docker"), rule("docker.unused-volume", "docker"),
                 rule("homebrew.old-versions", "homebrew"), rule("llm.ollama-model", "ollama"),
                 rule("node.npm-cache", "node")});
    const LabelFacts labels = facts();
    const std::vector<RunningApplication> running;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupReport report;
        ItemResult r;
        r.reviewItemID = c.item.id;
        r.path = c.item.path();
        // The command may or may not have done its work, so the outcome is unknown and the reason
        // has to tell the user where to look.
        r.status = ItemStatus::unknown;
        r.reason = CleanupReason{c.code, std::nullopt};
        report.results.push_back(r);
        const std::vector<ReviewItem> items{c.item};
        const ReviewPresentation shown({.items = items,
                                        .rules = rules,
                                        .facts = labels,
                                        .phase = ReviewPhase{ReviewPhase::Finished{report}},
                                        .detailGroupID = std::nullopt,
                                        .freeing = std::nullopt,
                                        .lastRun = items,
                                        .running = running});
        ASSERT_EQ(shown.resultMaps.size(), 1);
        EXPECT_EQ(shown.resultMaps[0].toMap().value("reasonTitle").toString(), c.reasonTitle);
    }
}

// A folder a disk was mounted inside while it moved, left in the Trash since it could not go back,
// has a row of its own that says why and where it lies; another item of its group that the same
// reason kept, or that is only missing from the Trash, keeps the usual rows.
TEST(ResultRow, AFolderLeftInTheTrashWithADiskInsideSaysWhereItLies) {
    const RulesByID rules = rulesOf({rule("dev.builds", "builds")});
    // All four are of one rule and would share a single row if their results were alike.
    const std::vector<ReviewItem> run{item("/p/one/build", "dev.builds"), item("/p/two/build", "dev.builds"),
                                      item("/p/three/build", "dev.builds"),
                                      item("/p/four/build", "dev.builds")};
    const auto result = [](const ReviewItem& i, ItemStatus status, CleanupReason::Code code,
                           std::optional<std::string> trashPath = std::nullopt) {
        ItemResult r;
        r.reviewItemID = i.id;
        r.path = i.path();
        r.status = status;
        r.trashPath = std::move(trashPath);
        r.reason = CleanupReason{code, std::nullopt};
        return r;
    };
    using enum CleanupReason::Code;
    CleanupReport report;
    // The first two have the same status and the same reason but lie in different places, so each
    // keeps a row and names its own path. The third was never moved: it has no path in the Trash
    // and gets the plain title. The fourth is unknown as well, but for another reason, and must
    // not borrow the words about the disk.
    report.results = {
        result(run[0], ItemStatus::unknown, mountedInside, "/home/u/.local/share/Trash/files/build"),
        result(run[1], ItemStatus::unknown, mountedInside, "/home/u/.local/share/Trash/files/build.2"),
        result(run[2], ItemStatus::failed, mountedInside),
        result(run[3], ItemStatus::unknown, trashLocationUnknown)};
    const LabelFacts labels = facts(true);
    const std::vector<RunningApplication> running;
    // The list is empty, as it can be after a run, so the rows have to be made from the run's own
    // items.
    const ReviewPresentation shown({.items = {},
                                    .rules = rules,
                                    .facts = labels,
                                    .phase = ReviewPhase{ReviewPhase::Finished{report}},
                                    .detailGroupID = std::nullopt,
                                    .freeing = std::nullopt,
                                    .lastRun = run,
                                    .running = running});
    std::vector<std::pair<QString, QString>> rows;
    for (const QVariant& row : shown.resultMaps)
        rows.emplace_back(row.toMap().value("outcome").toString(),
                          row.toMap().value("reasonTitle").toString());
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{
                        {"unknown", "A disk is mounted inside it: it stayed in the Trash at "
                                    "/home/u/.local/share/Trash/files/build"},
                        {"unknown", "A disk is mounted inside it: it stayed in the Trash at "
                                    "/home/u/.local/share/Trash/files/build.2"},
                        {"failed", "A disk is mounted inside it"},
                        {"unknown", "Check the Trash"},
                    }));
}

// Folders the disk could not move without the risk of replacing another say so, on a row of their
// own; an item of the same group the Trash refused for another reason keeps the usual title.
TEST(ResultRow, FoldersTheDiskCouldNotMoveSayWhy) {
    const RulesByID rules = rulesOf({rule("dev.builds", "builds")});
    const std::vector<ReviewItem> run{item("/p/one/build", "dev.builds"), item("/p/two/build", "dev.builds"),
                                      item("/p/three/build", "dev.builds")};
    // Status and code are the same for every item, so only the detail can keep two rows apart.
    const auto failed = [](const ReviewItem& i, std::string detail) {
        ItemResult r;
        r.reviewItemID = i.id;
        r.path = i.path();
        r.status = ItemStatus::failed;
        r.reason = CleanupReason{CleanupReason::Code::trashFailed, std::move(detail)};
        return r;
    };
    CleanupReport report;
    // The refusal for another reason stands between the two alike ones. Those two still fold into
    // one row with both items, and the third gets a row of its own after it.
    report.results = {failed(run[0], SystemTrash::folderNeedsExclusiveRename),
                      failed(run[1], "Permission denied"),
                      failed(run[2], SystemTrash::folderNeedsExclusiveRename)};
    const LabelFacts labels = facts(true);
    const std::vector<RunningApplication> running;
    const ReviewPresentation shown({.items = {},
                                    .rules = rules,
                                    .facts = labels,
                                    .phase = ReviewPhase{ReviewPhase::Finished{report}},
                                    .detailGroupID = std::nullopt,
                                    .freeing = std::nullopt,
                                    .lastRun = run,
                                    .running = running});
    // The number of items is compared too, as two rows with the right titles could still have
    // divided the three items wrongly.
    std::vector<std::tuple<QString, QString, qsizetype>> rows;
    for (const QVariant& row : shown.resultMaps)
        rows.emplace_back(row.toMap().value("outcome").toString(),
                          row.toMap().value("reasonTitle").toString(),
                          row.toMap().value("reviewItemIDs").toList().size());
    EXPECT_EQ(rows,
              (std::vector<std::tuple<QString, QString, qsizetype>>{
                  {"failed", "This disk cannot move a folder without the risk of replacing another.", 2},
                  {"failed", "Could not be moved", 1},
              }));
}

// A finished run's row shows its icon, title, status, size and symbol: no app's name stands beside
// the title, only a Docker object's engine while the run held two engines' objects.
TEST(ReviewPresentation, ResultRowsNameOnlyADockerObjectsEngineBesideTheirTitle) {
    const RulesByID rules = rulesOf({rule("dev.cache", "Tool"), rule("docker.stopped-container", "docker")});
    // The name goes to the owner and not into the item's path, so an application's name in a row's
    // text could only have come from the owner. The third application is given an empty name, to
    // see that its ID does not take the name's place.
    const auto sandbox = [](std::string id, std::string appName, std::int64_t bytes) {
        ReviewItem i = item("/home/u/.var/app/" + id, "footprint.linux.flatpak-data", bytes);
        i.owner = ItemOwner{.name = std::move(appName), .path = "/var/lib/flatpak/app/" + id};
        return i;
    };
    const auto container = [](std::string id, std::string context) {
        ReviewItem i = item("/var/lib/docker/" + id, "docker.stopped-container");
        i.action = RuleAction::toolCommand;
        i.toolObject =
            ToolObject{ToolObjectKind::dockerContainer, std::move(id), "kfix-stopped", std::nullopt, {}};
        i.toolObject->context = std::move(context);
        return i;
    };
    // The three sandboxes have the same rule, size and title and differ only in their owner. They
    // must stay three rows all the same, with only the icon to tell them apart. The two containers
    // come from different engines, which is what makes their rows name one.
    const std::vector<ReviewItem> run{sandbox("org.gimp.GIMP", "GIMP", 2'200'000),
                                      sandbox("org.kde.krita", "Krita", 2'200'000),
                                      sandbox("org.example.Nameless", "", 2'200'000),
                                      item("/p/a", "dev.cache"),
                                      container("c1", "default"),
                                      container("c2", "desktop-linux")};
    CleanupReport report;
    for (const ReviewItem& i : run) {
        ItemResult r;
        r.reviewItemID = i.id;
        r.path = i.path();
        r.status = ItemStatus::trashed;
        report.results.push_back(r);
    }
    const LabelFacts labels = facts(true);
    const std::optional<Freeing> freeing;
    const std::vector<RunningApplication> running;
    const ReviewPresentation shown({.items = {},
                                    .rules = rules,
                                    .facts = labels,
                                    .phase = ReviewPhase{ReviewPhase::Finished{report}},
                                    .detailGroupID = std::nullopt,
                                    .freeing = freeing,
                                    .lastRun = run,
                                    .running = running});
    std::vector<QString> engines;
    std::size_t sandboxRows = 0;
    for (const QVariant& row : shown.resultMaps) {
        const QVariantMap map = row.toMap();
        engines.push_back(map.value("engine").toString());
        if (map.value("title").toString() == "Sandbox data")
            ++sandboxRows;
        // The owner's name and path feed the icon only; no text the row shows names the app.
        for (const auto& [key, value] : map.asKeyValueRange()) {
            // These keys are left out because they hold the application's name and path by design.
            // Every other text of the row is searched for the names, so a new field that showed
            // one would fail here as well.
            if (key.startsWith("owner"))
                continue;
            for (const char* app : {"GIMP", "Krita", "org.example.Nameless"})
                EXPECT_FALSE(value.toString().contains(app)) << key.toStdString() << ": " << app;
        }
    }
    EXPECT_EQ(sandboxRows, 3u);
    // Sorted so that the order of the rows does not matter. The four rows that are not Docker's
    // come first, as empty texts.
    std::ranges::sort(engines);
    EXPECT_EQ(engines, (std::vector<QString>{"", "", "", "", "Docker Desktop", "Docker Engine"}));
}

TEST(ReasonTitle, EveryCodeHasATitleAndSharedOnesMatch) {
    // Goes through the codes of the enum itself, so a code added later without a title fails here
    // without a change to the test.
    for (CleanupReason::Code code : enumCases<CleanupReason::Code>())
        EXPECT_FALSE(reasonTitle(code).empty()) << name(code);
    using enum CleanupReason::Code;
    // Different codes may share a title where the user would do the same about them: a changed
    // inode and a changed date both mean that the item is no longer the one that was scanned.
    EXPECT_EQ(reasonTitle(changedInode), "Changed since the scan");
    EXPECT_EQ(reasonTitle(changedModificationDate), "Changed since the scan");
    EXPECT_EQ(reasonTitle(trashLocationUnknown), "Check the Trash");
    EXPECT_EQ(reasonTitle(interruptedNotDeleted), "Could not be moved");
    EXPECT_EQ(reasonTitle(toolObjectChanged), "Its tool has another one by that name now");
    EXPECT_EQ(reasonTitle(cancelled), "Stopped before this one");
}

TEST(ReviewMeterModel, OrderOpenBurningAndWidths) {
    auto group = [](std::string id, Safety safety, std::int64_t bytes) {
        ReviewGroup g;
        g.id = std::move(id);
        g.safety = safety;
        g.bytes = bytes;
        return g;
    };
    // The groups are given in another order than the one expected: safe first, then one way, then
    // check first. The open group and the burning one are named by ID, so each mark has to follow
    // its group to the new place. A quarter of the tool's segment is burned and the check's
    // segment keeps 0.
    const ReviewMeterModel model({group("check", Safety::checkFirst, 5), group("safe", Safety::safe, 10),
                                  group("tool", Safety::oneWay, 7)},
                                 std::string("safe"), std::pair<std::string, double>{"tool", 0.25});
    ASSERT_EQ(model.segments.size(), 3u);
    EXPECT_EQ(model.segments[0].id(), "safe");
    EXPECT_TRUE(model.segments[0].isOpen);
    EXPECT_EQ(model.segments[1].burned, 0.25);
    EXPECT_EQ(model.segments[2].id(), "check");
    EXPECT_EQ(model.segments[2].burned, 0);
    EXPECT_EQ(model.bytes(Safety::oneWay), 7);

    struct Case {
        std::vector<std::int64_t> sizes;
        double width;
        std::vector<double> widths;
    };
    // With a gap of 2 and a least width of 4, sizes of a thousand million and 1 share 200 - 2 =
    // 198: the small one is raised to 4 and the large one gets the remaining 194. Two equal sizes
    // in 102 get 50 each. A single segment in a width of 1 takes just that 1, as the least width
    // must not push it past the meter. Sizes that are all 0 get no width, so nothing is divided by
    // their sum.
    const Case cases[] = {
        {.sizes = {}, .width = 200, .widths = {}},
        {.sizes = {0, 0}, .width = 200, .widths = {0, 0}},
        {.sizes = {1'000'000'000, 1}, .width = 200, .widths = {194, 4}},
        {.sizes = {1, 1}, .width = 102, .widths = {50, 50}},
        {.sizes = {5}, .width = 1, .widths = {1}},
    };
    for (const Case& c : cases) {
        std::vector<ReviewGroup> groups;
        for (std::int64_t size : c.sizes)
            groups.push_back(group("g" + std::to_string(groups.size()), Safety::safe, size));
        // Neither an open group nor a burning one is given, so the widths follow from the sizes
        // alone.
        const auto widths = ReviewMeterModel(groups, std::nullopt, std::nullopt).widths(c.width, 2, 4);
        ASSERT_EQ(widths.size(), c.widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-6) << i;
    }
}

} // namespace
} // namespace kelvarin
