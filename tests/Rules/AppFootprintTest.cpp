/*
 * Writes small home folders into a temporary tree and checks which files and folders the rules
 * assign to an installed app, and with what group, risk, rule and confidence. In most tests the
 * path is the same: create files, call scan() to get a tree and a rule set, pass both with
 * hand-made InstalledApp values to AppFootprint::build, then look up a footprint by the app's
 * path. Files have to exist before scan(), since the tree is a snapshot. GroupRowsAndTotals needs
 * no disk at all, and the FolderIndex test sets a hand-built tree against a different state on
 * disk.
 */
#include "Rules/AppFootprint.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/FolderIndex.h"
#include "Rules/LinuxPlaces.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace kelvarin {
namespace {

using test::TempTree;

// Gives bundleID and desktopID the same value, so a test that needs them to differ changes one
// afterwards. The path matters most: AppFootprint::build returns its footprints under it, and the
// tests look them up by it.
InstalledApp app(AppSourceKind kind, std::string path, std::optional<std::string> id,
                 std::optional<std::string> execName = std::nullopt) {
    InstalledApp made;
    made.kind = kind;
    made.path = std::move(path);
    made.name = "App";
    made.bundleID = id;
    made.desktopID = id;
    made.execName = std::move(execName);
    return made;
}

// A home on disk, scanned, with the rule set the program uses on it.
class FootprintFixture {
public:
    // The root is resolved first because the expected paths are built from home and compared as
    // plain strings; a symlink in the temporary folder's path would make equal places look
    // different. value() throws if the path can't be resolved.
    FootprintFixture() : home(FileSystemEnvironment::realPath(tree.root().string()).value()) {}

    // Call this after the last file is written and before result or rules is used. Until then both
    // are empty defaults, and a file added later is missing from the tree.
    void scan() {
        result = Scanner().scan(ScanConfiguration(home, 1'000'000, 2));
        rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    }

    // Keys are relative to home: the cut drops home and the slash after it, so it suits footprints
    // whose items all lie below home, and not a package whose bundle is in /usr/share. The values
    // point into the footprint, which must outlive the map.
    std::map<std::string, const FootprintItem*> byPath(const AppFootprint& footprint) const {
        std::map<std::string, const FootprintItem*> items;
        for (const auto& item : footprint.items)
            items[item.path.substr(home.size() + 1)] = &item;
        return items;
    }

    // Has to stay declared before home: members are initialized in this order, and home is
    // computed from the tree's root.
    TempTree tree;
    std::string home;
    ScanResult result;
    RuleSet rules;
};

TEST(AppFootprint, FindsEveryLinuxRulesPlaces) {
    FootprintFixture f;
    const std::string id = "org.gnome.TextEditor";
    f.tree.file(".local/share/flatpak/app/" + id + "/x86_64/stable/files/bin", 40'000);
    f.tree.file(".var/app/" + id + "/config/settings", 8'000);
    f.tree.file(".config/" + id + "/a", 4'000);
    f.tree.file(".local/share/" + id + "/b", 4'000);
    f.tree.file(".cache/" + id + "/c", 4'000);
    f.tree.file(".local/state/" + id + "/d", 4'000);
    f.tree.text(".config/autostart/" + id + ".desktop", "[Desktop Entry]\n");
    f.tree.file(".config/vim/vimrc", 4'000);
    f.tree.file(".cache/vim/swap", 4'000);
    f.tree.file(".local/share/vim/x", 4'000);
    // Bait for the package named firefox, whose id and program name both equal this folder's name.
    // The dconf folder below plays the same part for the app whose program is dconf.
    f.tree.file("snap/firefox/common/x", 4'000);
    f.tree.file(".config/dconf/user", 4'000);
    f.tree.folder(".local/share/applications");
    const std::string image = f.home + "/Applications/Tool.AppImage";
    f.tree.file("Applications/Tool.AppImage", 9'000);
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    f.tree.text(".local/share/applications/appimagekit_" + md5 + "-Tool.desktop", "x");
    f.tree.text(".local/share/icons/hicolor/48x48/apps/appimagekit_" + md5 + "_tool.png", "x");
    f.tree.text(".local/share/icons/hicolor/256x256/apps/appimagekit_" + md5 + "_tool.png", "x");
    f.tree.text(".local/share/mime/packages/appimagekit_" + md5 + "-tool.xml", "x");
    // Another image's integration file. Its name has the same form but not this md5, so Tool must
    // not pick it up.
    f.tree.text(".local/share/applications/appimagekit_ffff-Other.desktop", "x");
    f.scan();

    const std::string deploy = f.home + "/.local/share/flatpak/app/" + id + "/x86_64/stable";
    InstalledApp flatpak = app(AppSourceKind::flatpakUser, deploy, id);
    InstalledApp vim = app(AppSourceKind::package, "/usr/share/applications/vim.desktop", "vim", "vim");
    // The package's path is a desktop file outside the scanned home, so the tree holds no size for
    // it. The 3,174,400 bytes given here are what the bundle item should show.
    vim.bundleBytes = 3'100 * 1024;
    InstalledApp firefox =
        app(AppSourceKind::package, "/usr/share/applications/firefox.desktop", "firefox", "firefox");
    InstalledApp dconf = app(AppSourceKind::manual, "/opt/d.desktop", "d", "dconf");
    InstalledApp tool = app(AppSourceKind::appImage, image, std::nullopt, "Tool");
    // Ties the image to its desktop file, two icons and MIME package through the md5 in their
    // names, which neither its path nor its program name contains.
    tool.integrationID = md5;
    tool.desktopID.reset();

    const auto footprints =
        AppFootprint::build({flatpak, vim, firefox, dconf, tool}, f.result.tree, f.rules, {});

    const auto items = f.byPath(footprints.at(deploy));
    struct Expected {
        std::string path;
        AppDataGroup group;
        Risk risk;
        const char* rule;
    };
    const Expected expected[] = {
        {".local/share/flatpak/app/" + id + "/x86_64/stable", AppDataGroup::bundle, Risk::review,
         "footprint.linux.flatpak-app"},
        {".var/app/" + id, AppDataGroup::containers, Risk::review, "footprint.linux.flatpak-data"},
        {".config/" + id, AppDataGroup::preferences, Risk::review, "footprint.linux.config-id"},
        {".local/share/" + id, AppDataGroup::applicationSupport, Risk::review, "footprint.linux.data-id"},
        {".cache/" + id, AppDataGroup::caches, Risk::low, "footprint.linux.cache-id"},
        {".local/state/" + id, AppDataGroup::savedState, Risk::review, "footprint.linux.state-id"},
        {".config/autostart/" + id + ".desktop", AppDataGroup::launchAgents, Risk::protected_,
         "footprint.linux.autostart"},
    };
    // Equal counts, together with the lookup of each expected path below, leave no room for an
    // unexpected item. The vim, snap and dconf folders in the same home would show up here if the
    // flatpak claimed them.
    ASSERT_EQ(items.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        ASSERT_TRUE(items.contains(e.path));
        const FootprintItem& item = *items.at(e.path);
        EXPECT_EQ(item.group, e.group);
        EXPECT_EQ(item.risk, e.risk);
        EXPECT_EQ(item.ruleID, e.rule);
        EXPECT_EQ(item.confidence, Confidence::high);
        EXPECT_FALSE(item.isShared);
    }
    // The size is space taken on disk, so it is a lower bound: with 4 KiB blocks, 8,000 bytes take
    // 8,192. A missing size counts as 0 and fails.
    EXPECT_GE(items.at(".var/app/" + id)->bytes.value_or(0), 8'000);
    EXPECT_EQ(footprints.at(deploy).items.front().path, deploy);

    // A package: its program's name, with medium confidence; its bundle from the package's size.
    const AppFootprint& vimPrint = footprints.at(vim.path);
    // The bundle comes first, then the vim folders in .config, .cache and .local/share. The loop
    // below starts at 1 to skip the bundle.
    ASSERT_EQ(vimPrint.items.size(), 4u);
    EXPECT_EQ(vimPrint.items[0].bytes, 3'100 * 1024);
    EXPECT_EQ(vimPrint.items[0].risk, Risk::protected_);
    for (std::size_t i = 1; i < vimPrint.items.size(); ++i) {
        EXPECT_EQ(vimPrint.items[i].confidence, Confidence::medium);
        EXPECT_TRUE(vimPrint.items[i].ruleID->ends_with("-name"));
    }
    // A package never claims a snap's data, and no program claims the desktop's own folders.
    EXPECT_EQ(footprints.at(firefox.path).items.size(), 1u);
    EXPECT_EQ(footprints.at(dconf.path).items.size(), 1u);

    const AppFootprint& toolPrint = footprints.at(image);
    // The image itself plus the four files that carry its md5; the one with ffff is left out.
    ASSERT_EQ(toolPrint.items.size(), 5u);
    EXPECT_EQ(toolPrint.items[0].risk, Risk::low);
    EXPECT_EQ(toolPrint.items[0].ruleID, "footprint.linux.appimage");
    EXPECT_GE(toolPrint.items[0].bytes.value_or(0), 9'000);
    for (std::size_t i = 1; i < toolPrint.items.size(); ++i) {
        EXPECT_EQ(toolPrint.items[i].group, AppDataGroup::other);
        EXPECT_NE(toolPrint.items[i].path.find(md5), std::string::npos);
    }
}

TEST(AppFootprint, SnapDataAndSharedFlatpakData) {
    FootprintFixture f;
    f.tree.file("snap/firefox/common/x", 4'000);
    f.tree.file(".var/app/org.x.Y/data", 4'000);
    f.scan();
    InstalledApp snap = app(AppSourceKind::snap, "/snap/firefox", "firefox");
    // Differs from the folder name firefox, so the data folder can't be found by comparing it with
    // the whole desktopID.
    snap.desktopID = "firefox_firefox";
    const InstalledApp user = app(AppSourceKind::flatpakUser, "/u/app/org.x.Y/x86_64/stable", "org.x.Y");
    const InstalledApp system =
        app(AppSourceKind::flatpakSystem, "/var/lib/flatpak/app/org.x.Y/x86_64/stable", "org.x.Y");
    const auto footprints = AppFootprint::build({snap, user, system}, f.result.tree, f.rules, {});
    const auto& snapItems = footprints.at(snap.path).items;
    ASSERT_EQ(snapItems.size(), 2u);
    EXPECT_EQ(snapItems[1].path, f.home + "/snap/firefox");
    EXPECT_EQ(snapItems[1].group, AppDataGroup::containers);
    // Both installations use the same id and so the same data folder under .var/app. It appears in
    // both footprints and is marked shared, while each bundle has its own path and is not.
    for (const auto* flatpak : {&user, &system}) {
        const auto& items = footprints.at(flatpak->path).items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].path, f.home + "/.var/app/org.x.Y");
        EXPECT_TRUE(items[1].isShared);
        EXPECT_FALSE(items[0].isShared);
    }
}

TEST(AppFootprint, UnreadableRuleFolderIsUnchecked) {
    FootprintFixture f;
    f.tree.file(".cache/org.x.Y/c", 4'000);
    f.tree.file(".var/app/org.x.Y/c", 4'000);
    f.scan();
    const InstalledApp user = app(AppSourceKind::flatpakUser, "/u/app/org.x.Y/x86_64/stable", "org.x.Y");
    // The last argument names folders that could not be read. The cache folder was in fact scanned
    // and is in the tree, yet it yields no item: the group is reported as unchecked instead,
    // leaving the bundle and the .var/app folder.
    const auto footprints = AppFootprint::build({user}, f.result.tree, f.rules, {f.home + "/.cache"});
    const AppFootprint& footprint = footprints.at(user.path);
    EXPECT_EQ(footprint.unchecked, std::set<AppDataGroup>{AppDataGroup::caches});
    ASSERT_EQ(footprint.items.size(), 2u);
    const auto rows = footprint.groups();
    // Bundle, containers, and an empty row for caches. That row is how a caller can tell "not
    // checked" from "nothing found".
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().group, AppDataGroup::caches);
    EXPECT_TRUE(rows.back().items.empty());
    EXPECT_FALSE(footprint.isBundleOnly());
}

TEST(AppFootprint, GroupRowsAndTotals) {
    AppFootprint footprint;
    // Four billion exceeds a signed 32-bit integer, so a narrowing anywhere in the sums would
    // show.
    footprint.items = {{.path = "/a", .group = AppDataGroup::bundle, .bytes = 4'000'000'000},
                       {.path = "/c", .group = AppDataGroup::caches, .bytes = 4'000'000'000},
                       {.path = "/p", .group = AppDataGroup::preferences, .bytes = std::nullopt},
                       {.path = "/q", .group = AppDataGroup::preferences, .bytes = 10}};
    const auto rows = footprint.groups();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].group, AppDataGroup::bundle);
    EXPECT_EQ(rows[1].group, AppDataGroup::caches);
    // The unknown size of /p adds nothing but does not make the row's total unknown: 10 comes from
    // /q, and both items stay in the row.
    EXPECT_EQ(rows[2].bytes, 10);
    EXPECT_EQ(rows[2].items.size(), 2u);
    EXPECT_EQ(footprint.bundleBytes(), 4'000'000'000);
    // Caches and preferences, 4,000,000,000 + 10, without the bundle.
    EXPECT_EQ(footprint.dataBytes(), 4'000'000'010);
    AppFootprint bundleOnly;
    bundleOnly.items.push_back({.path = "/a", .group = AppDataGroup::bundle});
    EXPECT_TRUE(bundleOnly.isBundleOnly());
}

// Tree and disk disagree on purpose: in-tree/x has 100 bytes on disk and 777 in the tree, so the
// answer reveals its source. The later-* entries and the link exist on disk alone, like things
// created after a scan.
TEST(FolderIndex, AnswersFromTheTreeThenTheDisk) {
    TempTree disk;
    const std::string home = FileSystemEnvironment::realPath(disk.root().string()).value();
    disk.file(".cache/in-tree/x", 100);
    disk.file(".cache/later-file", 8'192);
    disk.folder(".cache/later-folder");
    disk.symlink(home + "/.cache/later-file", ".cache/link");
    const auto rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    const auto tree = test::RulesTreeFixture(home)
                          .file(".cache/in-tree/x", 777)
                          .folder(".config", 0, NodeFlags::unreadable)
                          .file(".config/y", 5)
                          .build();
    const FolderIndex index(tree, rules, {home + "/.local/share"});

    EXPECT_EQ(index.allocatedSize(home + "/.cache/in-tree").bytes, 777);
    // The readable child's 5 bytes still count; the flag is set because the tree marks the folder
    // unreadable.
    EXPECT_EQ(index.allocatedSize(home + "/.config"), (FolderIndex::Size{5, true}));
    EXPECT_GE(index.allocatedSize(home + "/.cache/later-file").bytes.value_or(0), 8'192);
    // A file missing from the tree is measured on disk, but a folder is not, and a link is not
    // followed to the file it points to. Both give no size.
    EXPECT_FALSE(index.allocatedSize(home + "/.cache/later-folder").bytes);
    EXPECT_FALSE(index.allocatedSize(home + "/.cache/link").bytes);
    EXPECT_TRUE(index.isDirectory(home + "/.cache/later-folder"));
    EXPECT_FALSE(index.isDirectory(home + "/.cache/link"));

    const auto cache = index.listings(home + "/.cache");
    ASSERT_EQ(cache.size(), 1u);
    ASSERT_TRUE(cache[0]->names);
    // The names come from the disk: in-tree, later-file, later-folder and link. The tree knows
    // just the first.
    EXPECT_EQ(cache[0]->names->size(), 4u);
    const auto data = index.listings(home + "/.local/share");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_FALSE(data[0]->names);
    const auto state = index.listings(home + "/.local/state");
    ASSERT_EQ(state.size(), 1u);
    // A folder that does not exist gives an empty list, unlike .local/share above, whose names are
    // unset because it was passed as unreadable. Mixing the two up would turn "could not look"
    // into "nothing there".
    EXPECT_EQ(state[0]->names, std::vector<std::string>{});
    // A "*" piece stands for each real subfolder; inside an unreadable folder it stays unread.
    EXPECT_EQ(index.listings(home + "/.local/share/icons/hicolor/*/apps").size(), 1u);
    EXPECT_FALSE(index.listings(home + "/.local/share/icons/hicolor/*/apps")[0]->names);
}

} // namespace
} // namespace kelvarin
