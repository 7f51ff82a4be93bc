/*
 * Checks how a scanned folder tree becomes a report of developer tools, and how that report is
 * then narrowed and completed. The first tests build a small tree, run a DeveloperScan with its
 * project markers and read the tools, items and entries of the result. The DeveloperReportViews
 * tests skip the scan and feed hand-made tools to the functions that filter by class, cutoff or
 * path and add up bytes. The last group attaches tool inventories to items and checks which
 * objects they can offer and how these count towards totals. Sizes and dates are chosen so that
 * the expected order and sums can be worked out by hand.
 */
#include "Features/ToolCards/DeveloperReport.h"

#include "DeveloperFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using namespace test;

// Returns a pointer into the report's own list, or null when the ecosystem has no tool there. It
// is valid while that report lives and its tools are unchanged, so keep the report in a named
// variable rather than passing a temporary.
const DeveloperTool* toolNamed(const DeveloperReport& report, std::string_view ecosystem) {
    const auto found = std::ranges::find(report.tools, ecosystem, &DeveloperTool::ecosystem);
    return found == report.tools.end() ? nullptr : &*found;
}

// The IDs keep the report's order, so comparing them checks the sorting as well as the content.
// For project folders the ID also carries the usage, as in "node.project-modules#inactive".
std::vector<std::string> itemIDs(const DeveloperTool& tool) {
    std::vector<std::string> ids;
    for (const DeveloperItem& item : tool.items)
        ids.push_back(item.id());
    return ids;
}

std::vector<std::string> ecosystems(const DeveloperReport& report) {
    std::vector<std::string> ids;
    for (const DeveloperTool& tool : report.tools)
        ids.push_back(tool.ecosystem);
    return ids;
}

// The one file in the tree matches no rule, so each ecosystem in the list is absent and no tool is
// made.
TEST(DeveloperReport, ANothingFoundScanListsEveryEcosystemAbsentOnceByName) {
    const DeveloperScan scan(RulesTreeFixture("/", kNow).file("Users/ann/notes.txt", 10).build(), {});
    const DeveloperReport report = scan.report();
    EXPECT_TRUE(report.tools.empty());
    // "AI coding tools", "Android", "Docker", "Homebrew", "Local AI models", "Node packages", ...;
    // never Xcode, which has no Linux form.
    EXPECT_EQ(report.absent, (std::vector<std::string>{"ai-coding", "android", "docker", "homebrew", "llm",
                                                       "node", "python", "rust"}));
    // Stops the test before the next line would follow a null tree.
    ASSERT_TRUE(report.tree);
    EXPECT_EQ(report.tree->rootPath, "/");
}

// A place that could not be read must not look absent, because nobody knows what it holds. It
// becomes an item without entries, and it is listed after the tools that have bytes.
TEST(DeveloperReport, APlaceOnlyRefusedMakesAnUnreadableItemWithoutStatusAtTheEnd) {
    const DeveloperScan scan(RulesTreeFixture("/", kNow).file("Users/ann/.npm/_cacache/index", 300).build(),
                             {});
    // The first path belongs to the Gradle cache rule and makes an item; the second belongs to no
    // rule and leaves no trace in the report.
    const DeveloperReport report = scan.report(
        {InaccessibleItem{"/Users/ann/.gradle/caches", InaccessibleItem::Reason::permissionDenied()},
         InaccessibleItem{"/Users/ann/elsewhere", InaccessibleItem::Reason::permissionDenied()}});
    EXPECT_EQ(ecosystems(report), (std::vector<std::string>{"node", "android"}));
    const DeveloperTool& android = *toolNamed(report, "android");
    ASSERT_EQ(android.items.size(), 1u);
    const DeveloperItem& item = android.items.front();
    EXPECT_EQ(item.id(), "android.gradle-cache");
    EXPECT_TRUE(item.isUnreadable);
    EXPECT_TRUE(item.entries.empty());
    // Without readable content there is nothing to judge, so no status is given. The class is
    // still "check", which keeps the item in one of the classes.
    EXPECT_FALSE(item.status());
    EXPECT_EQ(item.reportClass(), DeveloperClass::check);
    EXPECT_EQ(android.bytes(), 0);
    EXPECT_TRUE(android.needsPermission);
    // The permission flag belongs to the one tool with the refused place and doesn't spread to the
    // others.
    EXPECT_FALSE(toolNamed(report, "node")->needsPermission);
    EXPECT_EQ(std::ranges::count(report.absent, "android"), 0);
    EXPECT_EQ(std::ranges::count(report.absent, "node"), 0);
}

// All four node_modules folders are equally old, so their own dates can't explain the split. The
// package.json dates do: 200 days is past the 90 of the policy and makes "old" inactive, one day
// makes "live" active. The project "skip" is on the policy's ignore list and yields no entry.
TEST(DeveloperReport, ProjectFoldersSplitByUsageAndIgnoredProjectsStayOut) {
    const DeveloperScan scan(RulesTreeFixture("/", kNow)
                                 .file("Users/ann/Developer/old/node_modules/a.js", 500, kNow - 200 * kDay)
                                 .file("Users/ann/Developer/old/package.json", 1, kNow - 200 * kDay)
                                 .file("Users/ann/Developer/live/node_modules/a.js", 400, kNow - 200 * kDay)
                                 .file("Users/ann/Developer/live/package.json", 1, kNow - kDay)
                                 .file("Users/ann/Developer/loose/node_modules/a.js", 300, kNow - 200 * kDay)
                                 .file("Users/ann/Developer/skip/node_modules/a.js", 200, kNow - 200 * kDay)
                                 .file("Users/ann/Developer/skip/package.json", 1, kNow - 200 * kDay)
                                 .build(),
                             {"/Users/ann/Developer/old/package.json",
                              "/Users/ann/Developer/live/package.json",
                              "/Users/ann/Developer/skip/package.json"},
                             InactivityPolicy{90, {}, {"/Users/ann/Developer/skip"}});
    const DeveloperReport report = scan.report();
    const DeveloperTool& node = *toolNamed(report, "node");
    // A folder without a project marker is no project and makes no entry.
    EXPECT_EQ(itemIDs(node),
              (std::vector<std::string>{"node.project-modules#inactive", "node.project-modules#active"}));
    struct Case {
        DeveloperStatus::Kind status;
        DeveloperClass kind;
        const char* path;
    };
    // The rows follow the order of the items, largest first: 500 bytes inactive, then 400 active.
    // The loop below pairs them by index.
    const Case cases[] = {
        {.status = DeveloperStatus::Kind::check,
         .kind = DeveloperClass::check,
         .path = "/Users/ann/Developer/old/node_modules"},
        {.status = DeveloperStatus::Kind::inUse,
         .kind = DeveloperClass::keep,
         .path = "/Users/ann/Developer/live/node_modules"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const DeveloperItem& item = node.items[i];
        SCOPED_TRACE(item.id());
        EXPECT_EQ(item.status(), DeveloperStatus::of(cases[i].status));
        EXPECT_EQ(item.reportClass(), cases[i].kind);
        ASSERT_EQ(item.entries.size(), 1u);
        EXPECT_EQ(item.entries[0].path, cases[i].path);
        EXPECT_EQ(item.entries[0].name, "node_modules");
        // The root is the folder that holds the projects, not the project itself, so both items
        // name the same one.
        EXPECT_EQ(item.projectRoots, std::vector<std::string>{"/Users/ann/Developer"});
    }
    // The project takes its name from the folder that holds the marker. Its size is the 500 bytes
    // of node_modules alone; the one byte of package.json beside it is not part of what could be
    // removed.
    const DeveloperEntry& old = node.items[0].entries[0];
    EXPECT_EQ(old.projectName, "old");
    EXPECT_EQ(old.lastUsed, at(kNow - 200 * kDay));
    EXPECT_EQ(old.size, 500);
    EXPECT_EQ(node.items[0].lastChange(), at(kNow - 200 * kDay));
}

// The name is the part before a generated suffix, and it is cut when the suffix really looks like
// one. Sixteen letters are cut off "MyApp-abcdefghijklmnop"; a short suffix, an empty suffix and
// an empty name leave the folder name whole.
TEST(DeveloperReport, BuildDataFoldersAreNamedByTheirProject) {
    const char* base = "Users/ann/Library/Developer/Xcode/DerivedData/";
    // The sizes fall from 40 to 10, so the entries come out in the order written here.
    const DeveloperScan scan(RulesTreeFixture("/", kNow)
                                 .file(std::string(base) + "MyApp-abcdefghijklmnop/x", 40)
                                 .file(std::string(base) + "MyApp-abc123/x", 30)
                                 .file(std::string(base) + "MyApp-/x", 20)
                                 .file(std::string(base) + "-abc/x", 10)
                                 .build(),
                             {});
    const DeveloperReport report = scan.report();
    // Xcode is left out of the absent list, but a folder of it that exists is reported like that
    // of any other tool.
    const DeveloperTool& xcode = *toolNamed(report, "xcode");
    ASSERT_EQ(xcode.items.size(), 1u);
    std::vector<std::string> names;
    for (const DeveloperEntry& entry : xcode.items[0].entries)
        names.push_back(entry.projectName.value_or("(none)"));
    EXPECT_EQ(names, (std::vector<std::string>{"MyApp", "MyApp-abc123", "MyApp-", "-abc"}));
    EXPECT_EQ(xcode.items[0].status(), DeveloperStatus::of(DeveloperStatus::Kind::safe));
}

// Three tools tie at 100 bytes, node with 50 + 50 from two caches. Without a second sort key their
// order could change from one scan to the next, so ties go by ecosystem, and within a tool by the
// item's key.
TEST(DeveloperReport, EqualTotalsSortByEcosystemAndKey) {
    const DeveloperScan scan(RulesTreeFixture("/", kNow)
                                 .file("Users/ann/.cargo/registry/cache/c", 100)
                                 .file("Users/ann/Library/Caches/pip/p", 100)
                                 .file("Users/ann/Library/Caches/Yarn/y", 50)
                                 .file("Users/ann/.npm/_cacache/n", 50)
                                 .build(),
                             {});
    const DeveloperReport report = scan.report();
    EXPECT_EQ(ecosystems(report), (std::vector<std::string>{"node", "python", "rust"}));
    EXPECT_EQ(itemIDs(report.tools[0]), (std::vector<std::string>{"node.npm-cache", "node.yarn-cache"}));
    EXPECT_EQ(DeveloperReport::totalBytes(report.tools), 300);
}

// The same home folder is scanned once on the running system and once on another volume. The paths
// in the report have to carry the volume, or they would point into the running system.
TEST(DeveloperReport, ProjectRootsCarryTheScanRoot) {
    struct Case {
        const char* root;
        const char* expected;
    };
    const Case cases[] = {
        {.root = "/", .expected = "/Users/ann/Developer"},
        {.root = "/Volumes/Data", .expected = "/Volumes/Data/Users/ann/Developer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // The root "/" becomes an empty prefix, as joining it to an absolute path would give
        // "//Users".
        const std::string prefix = std::string(c.root) == "/" ? "" : c.root;
        // The rules are written for the home folder "/Users/ann" and moved under the volume
        // afterwards, so they match the tree's paths there.
        RuleSet rules = RuleSet::builtIn("/Users/ann", std::nullopt).filtered(RuleModule::developer);
        if (prefix.size())
            rules = rules.rooted(c.root);
        // The fixture takes paths relative to its root, while the project marker is passed as a
        // full path and needs the prefix.
        const DeveloperScan scan(RulesTreeFixture(c.root, kNow)
                                     .file("Users/ann/Developer/app/target/debug/x", 70, kNow - 200 * kDay)
                                     .file("Users/ann/Developer/app/Cargo.toml", 1, kNow - 200 * kDay)
                                     .build(),
                                 {prefix + "/Users/ann/Developer/app/Cargo.toml"}, {}, rules);
        const DeveloperReport report = scan.report();
        const DeveloperTool* rust = toolNamed(report, "rust");
        ASSERT_TRUE(rust);
        ASSERT_EQ(rust->items.size(), 1u);
        EXPECT_EQ(rust->items[0].id(), "rust.project-target#inactive");
        EXPECT_EQ(rust->items[0].projectRoots, std::vector<std::string>{c.expected});
        // For project items the tool lists the folder holding the projects, not each target
        // folder.
        EXPECT_EQ(rust->folders(), std::vector<std::string>{c.expected});
    }
}

// Docker's images, containers, volumes and cache are not files the scan can see. The disk image
// that was found serves as their anchor: each object rule gets an item tied to that place, to be
// filled once Docker has been asked.
TEST(DeveloperReport, TheContainerEngineDiskImageAnchorsItsObjectRules) {
    const DeveloperScan withDisk(
        RulesTreeFixture("/", kNow)
            .file("Users/ann/Library/Containers/com.docker.docker/Data/vms/0/disk.raw", 80)
            .build(),
        {});
    const DeveloperReport report = withDisk.report();
    const DeveloperTool& docker = *toolNamed(report, "docker");
    EXPECT_EQ(itemIDs(docker), (std::vector<std::string>{"docker.desktop-disk", "docker.build-cache",
                                                         "docker.stopped-container", "docker.unused-image",
                                                         "docker.unused-volume"}));
    EXPECT_EQ(docker.items[0].status(), DeveloperStatus::manage("Docker"));
    // Starts at 1 because item 0 is the disk image itself; the other four have no bytes yet and
    // follow in key order.
    for (std::size_t i = 1; i < docker.items.size(); ++i) {
        SCOPED_TRACE(docker.items[i].id());
        // The disk image is an entry inside the anchor: the objects' space is counted there.
        EXPECT_EQ(docker.items[i].anchor,
                  (DeveloperAnchor{"/Users/ann/Library/Containers/com.docker.docker/Data/vms", 80, true}));
        EXPECT_TRUE(docker.items[i].entries.empty());
    }
    // The 80 bytes are in the disk item and also noted in four anchors. Counting the anchors too
    // would give 400.
    EXPECT_EQ(docker.bytes(), 80);
    EXPECT_EQ(docker.folders(),
              std::vector<std::string>{"/Users/ann/Library/Containers/com.docker.docker/Data/vms"});

    // With no Docker folder in the tree there is no place to anchor to, so the object rules make
    // no items.
    const DeveloperScan without(RulesTreeFixture("/", kNow).file("Users/ann/.npm/_cacache/n", 5).build(), {});
    EXPECT_TRUE(DeveloperItem::anchorItems(without.tree, without.rules).empty());
}

// Two reports with the same content are equal even if one has dropped its tree. Code that depends
// on the tree must compare it separately.
TEST(DeveloperReport, EqualityIgnoresTheTree) {
    const DeveloperScan scan(RulesTreeFixture("/", kNow).file("Users/ann/.npm/_cacache/n", 5).build(), {});
    DeveloperReport a = scan.report();
    DeveloperReport b = a;
    b.tree = nullptr;
    EXPECT_EQ(a, b);
}

// Narrowed copies and class totals over hand-made tools.
class DeveloperReportViews : public ::testing::Test {
protected:
    // Makes an item with nothing but a rule and entries. Usage, retention, anchor and the
    // unreadable flag keep their defaults, so a test can change one of them and see its effect
    // alone.
    DeveloperItem plain(CleanupRule made, std::vector<DeveloperEntry> entries) {
        DeveloperItem item;
        item.rule = SharedRule(std::move(made));
        item.entries = std::move(entries);
        return item;
    }
};

// The entry dated exactly at the cutoff goes and the one a second earlier stays. An item without
// entries left disappears, and so does a tool without items, which is what happens to rust.
TEST_F(DeveloperReportViews, ACutoffKeepsEntriesStrictlyOlderAndLeavesAnchorsOut) {
    // Its entry is too new and is dropped, yet the item survives: that a place could not be read
    // stays worth showing whatever the cutoff.
    DeveloperItem unreadable = plain(rule("android.gradle-cache"), {entry("/g/a", 10, at(kNow))});
    unreadable.isUnreadable = true;
    const std::vector<DeveloperTool> tools{
        DeveloperTool{
            "node",
            {plain(rule("node.npm-cache", Risk::low), {entry("/n/at", 30, at(kNow - 90 * kDay)),
                                                       entry("/n/older", 20, at(kNow - 90 * kDay - 1))}),
             anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), {})},
            true},
        DeveloperTool{"android", {unreadable}, false},
        DeveloperTool{"rust", {plain(rule("rust.cargo-cache"), {entry("/r/new", 50, at(kNow))})}, false},
    };
    // The arguments are the class to keep, the cutoff, the paths to leave out and the tools. An
    // empty class or cutoff means no such filter.
    const DeveloperReport report = DeveloperReport::derive(std::nullopt, at(kNow - 90 * kDay), {}, tools);
    EXPECT_EQ(ecosystems(report), (std::vector<std::string>{"node", "android"}));
    ASSERT_EQ(report.tools[0].items.size(), 1u);
    EXPECT_EQ(report.tools[0].items[0].entries,
              std::vector<DeveloperEntry>{entry("/n/older", 20, at(kNow - 90 * kDay - 1))});
    EXPECT_TRUE(report.tools[0].needsPermission);
    EXPECT_TRUE(report.tools[1].items[0].entries.empty());
    // A narrowed copy lists no absent ecosystems. Rust was found and then filtered out, which is
    // not the same as absent.
    EXPECT_TRUE(report.absent.empty());

    // Leaving out the one path of rust empties its item and removes the tool, by the same rule as
    // the cutoff does.
    const DeveloperReport withoutCutoff =
        DeveloperReport::derive(std::nullopt, std::nullopt, {"/r/new"}, tools);
    EXPECT_EQ(ecosystems(withoutCutoff), (std::vector<std::string>{"node", "android"}));
    EXPECT_EQ(withoutCutoff.tools[0].items.size(), 2u); // the anchored item stays without a cutoff
    // With no tools to start from, all filters together must still give an empty report.
    EXPECT_TRUE(DeveloperReport::derive(DeveloperClass::safe, at(0), {"/x"}, {}).tools.empty());
}

// Low risk alone doesn't make an item safe. Medium confidence lowers it to "check", while an
// analysis-only action or a recent log moves it to "keep".
TEST_F(DeveloperReportViews, ClassesFollowRiskActionUsageAndRetention) {
    struct Case {
        const char* name;
        DeveloperItem item;
        DeveloperClass kind;
        std::optional<DeveloperStatus> status;
    };
    // The two log items share one rule and differ in retention alone, so the change from keep to
    // safe comes from the retention state.
    DeveloperItem recent = plain(rule("logs.app", Risk::low), {entry("/l", 1)});
    recent.retention = RetentionState::recent;
    DeveloperItem old = plain(rule("logs.app", Risk::low), {entry("/l", 1)});
    old.retention = RetentionState::old;
    DeveloperItem ignored = plain(rule("node.project-modules"), {entry("/p", 1)});
    ignored.usage = ProjectUsage::ignored;
    // Analysis-only items differ in status, not in class: if an app manages the data, the status
    // names it, as with Ollama; otherwise it is a plain "keep".
    const Case cases[] = {
        {"safe", plain(rule("node.npm-cache", Risk::low), {entry("/n", 1)}), DeveloperClass::safe,
         DeveloperStatus::of(DeveloperStatus::Kind::safe)},
        {"medium confidence", plain(rule("x.y", Risk::low, Confidence::medium), {entry("/n", 1)}),
         DeveloperClass::check, DeveloperStatus::of(DeveloperStatus::Kind::check)},
        {"protected", plain(rule("ai-coding.tool-data", Risk::protected_), {entry("/c", 1)}),
         DeveloperClass::keep, DeveloperStatus::of(DeveloperStatus::Kind::keep)},
        {"analysis with an app",
         plain(rule("llm.ollama-models", Risk::review, Confidence::high, RuleAction::analysisOnly),
               {entry("/o", 1)}),
         DeveloperClass::keep, DeveloperStatus::manage("Ollama")},
        {"analysis without an app",
         plain(rule("x.y", Risk::low, Confidence::high, RuleAction::analysisOnly), {entry("/o", 1)}),
         DeveloperClass::keep, DeveloperStatus::of(DeveloperStatus::Kind::keep)},
        {"recent", recent, DeveloperClass::keep, DeveloperStatus::of(DeveloperStatus::Kind::recent)},
        {"old", old, DeveloperClass::safe, DeveloperStatus::of(DeveloperStatus::Kind::safe)},
        {"ignored", ignored, DeveloperClass::keep, DeveloperStatus::of(DeveloperStatus::Kind::keep)},
    };
    // Each case becomes a tool named after it, so the checks after the loop can tell by name which
    // cases survived the class filter.
    std::vector<DeveloperTool> tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.reportClass(), c.kind);
        EXPECT_EQ(c.item.status(), c.status);
        tools.push_back(DeveloperTool{c.name, {c.item}, false});
    }
    // The two safe items are "safe" and "old". The keep class has protected, both analysis rows,
    // recent and ignored, five items of one byte each.
    EXPECT_EQ(DeveloperReport::itemsOfKind(DeveloperClass::safe, tools).size(), 2u);
    EXPECT_EQ(DeveloperReport::bytesOfKind(DeveloperClass::keep, tools), 5);
    const DeveloperReport safe = DeveloperReport::derive(DeveloperClass::safe, std::nullopt, {}, tools);
    // Both tools hold one byte, so the tie goes by name. "old" comes first although it was added
    // later, which shows that the narrowed copy is sorted anew.
    EXPECT_EQ(ecosystems(safe), (std::vector<std::string>{"old", "safe"}));
}

// pnpm links the files of its store into projects, so removing the store can free less than its
// size. The total of the class that contains it must then be presented as an upper limit.
TEST_F(DeveloperReportViews, APnpmStoreWithBytesMakesItsClassAnUpperBound) {
    const CleanupRule store = rule("node.pnpm-store", Risk::low, Confidence::high, RuleAction::toolCommand);
    const std::vector<DeveloperTool> full{DeveloperTool{"node", {plain(store, {entry("/s", 10)})}, false}};
    const std::vector<DeveloperTool> empty{DeveloperTool{"node", {plain(store, {entry("/s", 0)})}, false}};
    EXPECT_TRUE(DeveloperReport::includesPnpmStore(DeveloperClass::safe, full));
    // The store belongs to the safe class, so other classes keep an exact total. An empty store
    // adds nothing to overstate and doesn't count either.
    EXPECT_FALSE(DeveloperReport::includesPnpmStore(DeveloperClass::check, full));
    EXPECT_FALSE(DeveloperReport::includesPnpmStore(DeveloperClass::safe, empty));
}

TEST_F(DeveloperReportViews, FoldersListEachPlaceOnceAndParentsForOneLevelPatterns) {
    CleanupRule wrappers = rule("android.gradle-wrappers");
    // The rule is written with "~" and the entries lie under "/h". The result uses the entries'
    // real paths, so the pattern tells just whether to go up one level.
    wrappers.paths = {"~/.gradle/wrapper/dists/*"};
    wrappers.category = DataCategory::developer;
    CleanupRule cache = rule("android.gradle-cache");
    cache.paths = {"~/.gradle/caches"};
    const DeveloperTool tool{
        "android",
        {plain(cache, {entry("/h/.gradle/caches", 5)}),
         plain(wrappers, {entry("/h/.gradle/wrapper/dists/a", 3), entry("/h/.gradle/wrapper/dists/b", 3)})},
        false};
    EXPECT_EQ(tool.folders(), (std::vector<std::string>{"/h/.gradle/caches", "/h/.gradle/wrapper/dists"}));
    EXPECT_EQ(tool.category(), DataCategory::developer);
}

// Loaded inventories attached to items, and what those items can offer.
TEST(DeveloperToolObjects, AttachingFillsObjectsByKindAndEntriesByFolder) {
    // This item is made of real folders, so its objects are matched to entries by folder rather
    // than stored in a list of their own.
    CleanupRule devices = rule("xcode.simulators", Risk::review, Confidence::high, RuleAction::toolCommand);
    DeveloperItem folders;
    folders.rule = SharedRule(devices);
    folders.entries = {entry("/d/A", 10), entry("/d/B", 20), entry("/d/C", 30)};
    // Left over from an earlier inventory that no longer applies. Attaching has to clear it, or
    // the folder would show a device the tool no longer lists there.
    folders.entries[2].object = object(ToolObjectKind::simulatorDevice, "stale");
    DeveloperObject first = object(ToolObjectKind::simulatorDevice, "one");
    first.folder = "/d/A";
    // Claims the same folder as the object before it, to fix which of the two is kept.
    DeveloperObject second = object(ToolObjectKind::simulatorDevice, "two");
    second.folder = "/d/A";
    DeveloperObject third = object(ToolObjectKind::simulatorDevice, "three");
    third.folder = "/d/B";

    const DeveloperItem images =
        anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage),
                 {object(ToolObjectKind::dockerImage, "old")}, ToolInventoryState::loading());
    // No state is passed for this item below, so its object and its loading state must both come
    // through unchanged.
    DeveloperItem untouched =
        anchored(objectRule("docker.unused-volume", ToolObjectKind::dockerVolume),
                 {object(ToolObjectKind::dockerVolume, "v")}, ToolInventoryState::loading());
    const DeveloperTool tool{"mixed", {folders, images, untouched}, true};

    // A folder item is looked up by its rule ID, an anchored one by rule ID and anchor path
    // together. The same rule can therefore hold different inventories at different places.
    const DeveloperTool::InventoryStates states{
        {"xcode.simulators", listedState({first, second, third})},
        {inventoryKey("docker.unused-image", images.anchor->path),
         listedState({object(ToolObjectKind::dockerImage, "i1", 5),
                      object(ToolObjectKind::dockerVolume, "v1", 7),
                      object(ToolObjectKind::dockerImage, "i2", 9, {}, "inUse")})},
    };
    // Returns a changed copy. The original tool stays as built, which lets the later checks start
    // from the same items again.
    const DeveloperTool attached = tool.attachingInventories(states);
    EXPECT_TRUE(attached.needsPermission);
    const auto& entries = attached.items[0].entries;
    EXPECT_EQ(entries[0].object->object.id, "one"); // the first object of a folder wins
    EXPECT_EQ(entries[1].object->object.id, "three");
    EXPECT_FALSE(entries[2].object); // no folder matches: the old object goes
    ASSERT_EQ(attached.items[1].objects.size(), 2u);
    EXPECT_EQ(attached.items[1].objects[0].id(), "dockerImage:i1");
    EXPECT_EQ(attached.items[1].objects[1].id(), "dockerImage:i2");
    // i1 gives 5 bytes. i2 is listed as well, but it is in use, so its 9 are left out.
    EXPECT_EQ(attached.items[1].offerableBytes(), 5);
    EXPECT_EQ(attached.items[2], untouched); // no state: left as it was, inventory included

    // When the tool can't be reached, the objects held before are dropped too, since they could no
    // longer be acted on.
    const DeveloperTool unavailable = tool.attachingInventories(
        {{inventoryKey("docker.unused-image", images.anchor->path),
          ToolInventoryState::unavailable(ToolProblem{ToolProblem::Kind::notRunning, "Docker", {}})}});
    EXPECT_TRUE(unavailable.items[1].objects.empty());
    EXPECT_EQ(unavailable.items[1].offerableBytes(), 0);

    // An inventory all of the item's kind is attached as the inventory's own list, not a copy.
    const ToolInventoryState images2 = listedState({object(ToolObjectKind::dockerImage, "i3", 4)});
    const DeveloperTool shared =
        tool.attachingInventories({{inventoryKey("docker.unused-image", images.anchor->path), images2}});
    // Checks shared storage, not just equal content. The mixed listing above had to be filtered
    // into a new list; here nothing is filtered out, so no second list is made.
    EXPECT_TRUE(shared.items[1].objects.sharesWith(images2.listing()->objects));
    EXPECT_EQ(shared.items[1].offerableBytes(), 4);
}

// What can be offered now and what could be freed are two questions. Offering needs a finished
// listing, a rule that runs a tool command, no protection, no blocked reason and an object not yet
// in review. The bytes leave out blocked objects alone.
TEST(DeveloperToolObjects, OfferedObjectsNeedAListedToolCommandAndAreNotYetInReview) {
    const std::vector<DeveloperObject> objects{object(ToolObjectKind::dockerImage, "a", 1),
                                               object(ToolObjectKind::dockerImage, "b", 2, {}, "inUse"),
                                               object(ToolObjectKind::dockerImage, "c", 3)};
    // Stands for the review list. It asks for the rule as well as the object, so "c" held under
    // one rule remains on offer under another.
    const auto heldC = [](const std::string& ruleID, const ToolObject& o) {
        return ruleID == "docker.unused-image" && o.id == "c";
    };
    struct Case {
        const char* name;
        DeveloperItem item;
        std::vector<std::string> offered;
        std::int64_t bytes;
    };
    // In each row with objects the bytes are 1 + 3 = 4, as "b" is in use. They stay 4 while "c" is
    // in review, while the inventory loads and when the rule may not delete.
    const Case cases[] = {
        {"listed",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), objects,
                  listedState(objects)),
         {"a"},
         4},
        {"held under another rule",
         anchored(objectRule("docker.other", ToolObjectKind::dockerImage), objects, listedState(objects)),
         {"a", "c"},
         4},
        {"loading",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), objects,
                  ToolInventoryState::loading()),
         {},
         4},
        {"protected",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage, Risk::protected_), objects,
                  listedState(objects)),
         {},
         4},
        {"analysis only",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage, Risk::review,
                             RuleAction::analysisOnly),
                  objects, listedState(objects)),
         {},
         4},
        {"nothing listed",
         anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), {}, listedState({})),
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        for (const ToolObject& o : c.item.offerableObjects(heldC))
            ids.push_back(o.id);
        EXPECT_EQ(ids, c.offered);
        EXPECT_EQ(c.item.offerableBytes(), c.bytes);
    }
}

// Objects inside a counted entry (Docker Desktop's disk image) add nothing to the totals; those of
// an anchor no entry counts (Docker Engine's data folder) add their offerable bytes, as the rows
// show them.
TEST(DeveloperToolObjects, TotalsCountObjectsNoEntryCounts) {
    const std::vector<DeveloperObject> objects{object(ToolObjectKind::dockerImage, "a", 40),
                                               object(ToolObjectKind::dockerImage, "b", 3)};
    const CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    // In the engine case no entry measures the data folder, so the objects themselves have to
    // supply the bytes. The desktop copy differs in a single flag, which says that an entry
    // already includes them.
    DeveloperItem engine = anchored(images, objects, listedState(objects));
    DeveloperItem desktop = engine;
    desktop.anchor->countedByEntries = true;
    DeveloperItem disk;
    disk.rule =
        SharedRule(rule("docker.desktop-disk", Risk::review, Confidence::high, RuleAction::analysisOnly));
    disk.entries = {entry("/Users/ann/.docker/desktop/vms/0/data/Docker.raw", 1000)};
    struct Case {
        const char* name;
        std::vector<DeveloperItem> items;
        std::int64_t total;
    };
    // Engine gives 40 + 3 = 43. Desktop stays at the 1000 of the disk file, not 1043, because the
    // images are inside it.
    const Case cases[] = {
        {"engine", {engine}, 43},
        {"desktop", {disk, desktop}, 1000},
        {"engine not listed yet", {anchored(images, {})}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DeveloperTool> tools{DeveloperTool{"docker", c.items, false}};
        EXPECT_EQ(tools[0].bytes(), c.total);
        EXPECT_EQ(DeveloperReport::totalBytes(tools), c.total);
        // The class totals must follow the same rule as the tool total. The disk is analysis only
        // and lands in "keep"; if the objects inside it were counted in their class, the sum would
        // be too large.
        EXPECT_EQ(DeveloperReport::bytesOfKind(DeveloperClass::check, tools) +
                      DeveloperReport::bytesOfKind(DeveloperClass::keep, tools),
                  c.total);
    }
}

// Two sizes of the maximum minus 10 can't be added in 64 bits, and signed overflow is undefined in
// C++. The sum has to be checked before adding and stops at the maximum. The item has no listing
// yet, so this holds for objects kept from before as well.
TEST(DeveloperToolObjects, OfferableBytesSaturateNearTheTop) {
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 10;
    const DeveloperItem item = anchored(
        objectRule("docker.unused-image", ToolObjectKind::dockerImage),
        {object(ToolObjectKind::dockerImage, "a", huge), object(ToolObjectKind::dockerImage, "b", huge)});
    EXPECT_EQ(item.offerableBytes(), std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace kelvarin
