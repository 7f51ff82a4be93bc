/*
 * Checks how the removal of an app is decided, previewed, summed up and shown. Footprint items,
 * mostly made by hand and in one case built from a catalog, a scan and the rules, go with an
 * AppRemoval into UninstallPlan::build, which gives the proposed items and, by path, the reasons
 * for what stays. UninstallPlan::split and AppVisuals::previewSegments must agree with that plan
 * in bytes before anything moves; UninstallOutcome::compute then turns the paths that went into
 * totals and leftovers. Files a plan is judged on are created in a temporary tree first, since
 * existence, owner and change time come from the disk. The last cases need no files: they fix
 * tags, bar widths and texts, then the filter, search and order of the app list.
 */
#include "Features/Applications/UninstallPlan.h"
#include "Features/Applications/AppVisuals.h"
#include "Features/Applications/ApplicationsRows.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/AppCatalog.h"
#include "Rules/LinuxFootprintRules.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/AppImageFile.h"
#include "tests/Support/ChangeTime.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/TempTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::TempTree;

// The defaults describe the strongest match: high confidence and not shared, so a case spells out
// only what weakens an item. Empty bytes mean the size is unknown, which is not the same as 0: an
// unknown size ends as notChecked, while an empty folder of 0 bytes can still be proposed.
FootprintItem item(std::string path, AppDataGroup group, std::optional<std::int64_t> bytes, Risk risk,
                   Confidence confidence = Confidence::high, bool shared = false, std::string rule = "r") {
    return FootprintItem{.path = std::move(path),
                         .group = group,
                         .bytes = bytes,
                         .ruleID = std::move(rule),
                         .confidence = confidence,
                         .risk = risk,
                         .evidence = "why",
                         .isShared = shared};
}

// The member order matters: home is made from tree, and removal from home, and members are
// initialized in the order they are declared. The tree, declared first, is also destroyed last.
struct Home {
    TempTree tree;
    std::string home = tree.folder("home").string();
    // The user is the effective one, who owns the files the tree creates, so ownership refuses
    // nothing unless a case changes it. No package check is set either; a case that needs one
    // assigns packageOwns itself.
    AppRemoval removal{.home = home,
                       .user = ::geteuid(),
                       .packageOwns = {},
                       .installations = {home + "/.local/share/flatpak"}};
};

TEST(UninstallPlan, EachItemGetsTheFirstReasonThatHolds) {
    Home h;
    const std::string appImage = h.tree.file("home/Applications/Tool.AppImage", 100).string();
    // Beside the home, not in it, so mayMove refuses it although this user owns it; the reason
    // becomes needsPassword.
    const std::string outside = h.tree.file("opt/Tool.AppImage", 100).string();
    const std::string integration =
        h.tree.file("home/.local/share/applications/appimagekit_1_tool.desktop", 10).string();
    const std::string config = h.tree.folder("home/.config/tool").string();
    const std::string shared = h.tree.folder("home/.cache/shared").string();
    const std::string ignored = h.tree.folder("home/.local/share/ignored").string();
    // Never created. The footprint still gives it 4 bytes, so this shows that a known size is not
    // enough: the path must exist when the plan is built.
    const std::string gone = h.home + "/.cache/gone";
    const std::string autostart = h.tree.file("home/.config/autostart/tool.desktop", 5).string();
    const std::string flatpak =
        h.tree.folder("home/.local/share/flatpak/app/org.x.Tool/x86_64/stable").string();

    // With no bundleID the app has only its path to be known by, and that path becomes the guard
    // checked on every item below.
    InstalledApp app{.path = appImage, .name = "Tool"};
    app.kind = AppSourceKind::appImage;
    const IgnoredFolders ignoredFolders({ignored});
    // The order here is the order of plan.items, which the checks by index rely on. The config
    // item is kept from being selected by Risk::review and medium confidence, and the shared cache
    // by its flag alone, since it is otherwise low risk and high confidence.
    const std::vector<FootprintItem> items{
        item(appImage, AppDataGroup::bundle, 100, Risk::low),
        item(integration, AppDataGroup::other, 10, Risk::low),
        item(config, AppDataGroup::preferences, 0, Risk::review, Confidence::medium),
        item(shared, AppDataGroup::caches, 0, Risk::low, Confidence::high, true),
        item(ignored, AppDataGroup::applicationSupport, 0, Risk::low),
        item(h.home + "/.config/unsized", AppDataGroup::preferences, std::nullopt, Risk::low),
        item(gone, AppDataGroup::caches, 4, Risk::low),
        item(autostart, AppDataGroup::launchAgents, 5, Risk::low),
        item(flatpak, AppDataGroup::bundle, std::nullopt, Risk::protected_),
        item(outside, AppDataGroup::bundle, 100, Risk::low),
    };
    const UninstallPlan plan = UninstallPlan::build(app, items, {}, ignoredFolders, h.removal);

    const std::map<std::string, RemainReason> left{
        {config, RemainReason::notSelected}, {shared, RemainReason::shared},
        {ignored, RemainReason::ignored},    {h.home + "/.config/unsized", RemainReason::notChecked},
        {gone, RemainReason::notChecked},    {autostart, RemainReason::shownOnly},
        {flatpak, RemainReason::shownOnly},  {outside, RemainReason::needsPassword},
    };
    // The whole map is compared, so an extra reason fails as well as a missing one. The AppImage
    // and its integration file have none: a selected item has no reason to stay.
    EXPECT_EQ(plan.left, left);
    // Stops the test here on a wrong count, because the lines below index up to 3.
    ASSERT_EQ(plan.items.size(), 4u);
    // In footprint order: the AppImage and its integration file selected, the rest proposed unselected.
    EXPECT_EQ(plan.items[0].path(), appImage);
    EXPECT_TRUE(plan.items[0].isSelected);
    EXPECT_EQ(plan.items[1].path(), integration);
    EXPECT_TRUE(plan.items[1].isSelected);
    EXPECT_FALSE(plan.items[2].isSelected);
    EXPECT_EQ(plan.items[3].path(), shared);
    EXPECT_FALSE(plan.items[3].isSelected);
    // The item came in as Risk::low; being shared raises it to review, so it is not shown as
    // harmless to other apps.
    EXPECT_EQ(plan.items[3].risk, Risk::review);
    for (const ReviewItem& r : plan.items) {
        EXPECT_EQ(r.source, ModuleID::applications);
        EXPECT_EQ(r.action, RuleAction::moveToTrash);
        // No identifier: the AppImage's own file is what its running process shows.
        EXPECT_EQ(r.requiresNotRunning, std::vector<std::string>{appImage});
        // The owner is the app's name and path on the leftovers too, not only on the AppImage
        // itself, so each item can be traced back to the app it was planned for.
        EXPECT_EQ(r.owner, (ItemOwner{"Tool", appImage}));
    }
}

// Each item carries the change time it was seen with, a file's and a folder's own: the re-check
// before the move compares it, and catches an edit that put size and date back.
TEST(UninstallPlan, ItemsCarryTheChangeTimesTheyWereSeenWith) {
    Home h;
    const std::string appImage = h.tree.file("home/Applications/Tool.AppImage", 100).string();
    const std::string cache = h.tree.folder("home/.cache/tool").string();
    // Written before the plan is built, because adding an entry to a folder updates the folder's
    // own change time. Done after the build, it would make the time stored in the plan out of
    // date.
    h.tree.file("home/.cache/tool/blob", 50);
    InstalledApp app{.path = appImage, .name = "Tool"};
    app.kind = AppSourceKind::appImage;
    const UninstallPlan plan = UninstallPlan::build(app,
                                                    {item(appImage, AppDataGroup::bundle, 100, Risk::low),
                                                     item(cache, AppDataGroup::caches, 50, Risk::low)},
                                                    {}, {}, h.removal);
    ASSERT_EQ(plan.items.size(), 2u);
    for (const ReviewItem& made : plan.items) {
        SCOPED_TRACE(made.path());
        // Makes sure a time could be read at all: two missing times would compare as equal and the
        // next check would prove nothing.
        ASSERT_TRUE(test::changeTimeOf(made.path()));
        EXPECT_EQ(made.changeTime, test::changeTimeOf(made.path()));
    }
}

// A program installed by hand cannot tell its files from another's: what matches its name is
// offered in Review, never selected, and the program itself stays.
TEST(UninstallPlan, GuardsByTheAppsIdsAndOffersAHandInstalledAppsNameMatches) {
    Home h;
    const std::string byID = h.tree.folder("home/.config/org.x.Tool").string();
    const std::string byName = h.tree.folder("home/.config/tool").string();
    // The launcher file is the app's path, while bundleID is what its items are guarded by. The
    // file is in the home and owned by the user, so it is the protected risk of its footprint
    // item, not its place, that keeps it out of the plan.
    InstalledApp app{.path = h.tree.file("home/.local/share/applications/org.x.Tool.desktop", 5).string(),
                     .name = "Tool",
                     .bundleID = "org.x.Tool"};
    app.kind = AppSourceKind::manual;
    const std::string cache = h.tree.folder("home/.cache/tool").string();
    // Three ways to stay unselected: byID is a sure match but has Risk::review, byName has both
    // review risk and medium confidence, and the cache is low risk but matched by name with medium
    // confidence. Only the first item, which is protected, is not offered at all.
    const std::vector<FootprintItem> items{item(app.path, AppDataGroup::bundle, 5, Risk::protected_,
                                                Confidence::high, false, "footprint.linux.bundle"),
                                           item(byID, AppDataGroup::preferences, 0, Risk::review,
                                                Confidence::high, false, "footprint.linux.config-id"),
                                           item(byName, AppDataGroup::preferences, 0, Risk::review,
                                                Confidence::medium, false, "footprint.linux.config-name"),
                                           item(cache, AppDataGroup::caches, 0, Risk::low, Confidence::medium,
                                                false, "footprint.linux.cache-name")};
    const UninstallPlan plan = UninstallPlan::build(app, items, {}, {}, h.removal);
    std::vector<std::string> offered;
    for (const ReviewItem& made : plan.items) {
        offered.push_back(made.path());
        EXPECT_FALSE(made.isSelected) << made.path();
        EXPECT_EQ(made.action, RuleAction::moveToTrash);
        EXPECT_EQ(made.requiresNotRunning, std::vector<std::string>{"org.x.Tool"});
    }
    EXPECT_EQ(offered, (std::vector<std::string>{byID, byName, cache}));
    // The launcher is shownOnly because it cannot be picked here, while the two name matches are
    // notSelected: they stay only as long as nobody ticks them.
    EXPECT_EQ(plan.left.at(app.path), RemainReason::shownOnly);
    EXPECT_EQ(plan.left.at(byName), RemainReason::notSelected);
    EXPECT_EQ(plan.left.at(cache), RemainReason::notSelected);
}

// The deployed app becomes a tool command instead of a move, as Flatpak keeps its own records of
// what is installed. The data folder is an ordinary move but depends on the app being gone, and
// the cache depends on nothing.
TEST(UninstallPlan, AUserFlatpakIsRemovedByFlatpakAndItsDataWaitsForIt) {
    Home h;
    // A whole ref has four parts: kind, identifier, architecture and branch. The deploy folder is
    // the installation's folder followed by this same ref, and the tool item must carry the ref in
    // full.
    const std::string ref = "app/org.x.Tool/x86_64/stable";
    const std::string deploy = h.tree.folder("home/.local/share/flatpak/" + ref).string();
    const std::string data = h.tree.folder("home/.var/app/org.x.Tool").string();
    const std::string cache = h.tree.folder("home/.cache/org.x.Tool").string();
    InstalledApp app{.path = deploy, .name = "Tool", .bundleID = "org.x.Tool"};
    app.kind = AppSourceKind::flatpakUser;
    app.ref = ref;
    const std::vector<FootprintItem> items{
        item(deploy, AppDataGroup::bundle, 4096, Risk::review, Confidence::high, false,
             "footprint.linux.flatpak-app"),
        item(data, AppDataGroup::containers, 0, Risk::review, Confidence::high, false,
             "footprint.linux.flatpak-data"),
        item(cache, AppDataGroup::caches, 0, Risk::low, Confidence::high, false, "footprint.linux.cache-id")};
    const UninstallPlan plan = UninstallPlan::build(app, items, {}, {}, h.removal);
    ASSERT_EQ(plan.items.size(), 3u);

    // Found by index, as the plan keeps the footprint's order: the app, its data, its cache.
    const ReviewItem& tool = plan.items[0];
    EXPECT_EQ(tool.action, RuleAction::toolCommand);
    EXPECT_EQ(tool.risk, Risk::review);
    EXPECT_FALSE(tool.isSelected);
    ASSERT_TRUE(tool.toolObject);
    EXPECT_EQ(tool.toolObject->kind, ToolObjectKind::flatpakApp);
    EXPECT_EQ(tool.toolObject->id, ref);
    // Taken from the footprint item's 4096 bytes, so the tool item shows the same size as the list
    // although no path is moved for it.
    EXPECT_EQ(tool.allocatedSize, 4096);
    EXPECT_EQ(tool.requiresNotRunning, std::vector<std::string>{"org.x.Tool"});
    // The app is offered but not preselected, so until it is ticked it counts as staying, with a
    // reason like any other unticked item.
    EXPECT_EQ(plan.left.at(deploy), RemainReason::notSelected);

    const ReviewItem& own = plan.items[1];
    EXPECT_EQ(own.action, RuleAction::moveToTrash);
    // Ties the data to the app's removal: the item may go only once org.x.Tool is absent, and
    // flatpakOnly limits that question to Flatpak. The cache below has no such condition and is
    // selected at once.
    EXPECT_EQ(own.requiresAbsentApp,
              (AbsentApp{.identifier = "org.x.Tool", .appGroups = {}, .flatpakOnly = true}));
    EXPECT_FALSE(plan.items[2].requiresAbsentApp);
    EXPECT_TRUE(plan.items[2].isSelected);

    // A ref that is not whole gives no tool item; the app then stays.
    app.ref = "org.x.Tool";
    // Without the kind, architecture and branch there is nothing exact to hand to Flatpak, so the
    // app's item is dropped and the count falls from 3 to 2. The data and cache items are still
    // made.
    EXPECT_EQ(UninstallPlan::build(app, items, {}, {}, h.removal).items.size(), 2u);
    // The preview counts the app as going with its listed size.
    EXPECT_EQ(UninstallPlan::split(items, {}).first, 4096);
}

// The same item, low risk and high confidence, is offered for each kind, so the kind alone decides
// the tick. The cache of an app that remains installed would only be filled again, so it is left
// for the user to choose.
TEST(UninstallPlan, AnAppThatStaysInstalledHasNothingPreselected) {
    Home h;
    const std::string cache = h.tree.folder("home/.cache/org.x.Tool").string();
    const std::vector<FootprintItem> items{
        item(cache, AppDataGroup::caches, 0, Risk::low, Confidence::high, false, "footprint.linux.cache-id")};
    for (const AppSourceKind kind :
         {AppSourceKind::flatpakSystem, AppSourceKind::snap, AppSourceKind::package, AppSourceKind::manual,
          AppSourceKind::appImage, AppSourceKind::flatpakUser}) {
        SCOPED_TRACE(std::string(name(kind)));
        InstalledApp app{
            .path = "/usr/share/applications/org.x.Tool.desktop", .name = "Tool", .bundleID = "org.x.Tool"};
        app.kind = kind;
        const UninstallPlan plan = UninstallPlan::build(app, items, {}, {}, h.removal);
        ASSERT_EQ(plan.items.size(), 1u);
        // AppImages and the user's own Flatpaks are the kinds whose app this plan can take away
        // itself. The system's Flatpaks, snaps, packages and programs installed by hand stay, so
        // their leftovers are offered unticked.
        const bool removedHere = kind == AppSourceKind::appImage || kind == AppSourceKind::flatpakUser;
        EXPECT_EQ(plan.items[0].isSelected, removedHere);
    }
}

// The app counts as gone only if two sources agree: Flatpak gave a list without it, and the
// callback finds it neither deployed nor running. Doubt counts as installed.
TEST(UninstallPlan, FlatpakAloneSaysWhetherTheAppIsGone) {
    struct Case {
        const char* what;
        // Empty optional and empty set differ: the first is no answer and gives installed, the
        // second is an answer that lists nothing, after which the callback decides.
        std::optional<std::set<std::string>> listed;
        bool deployedOrRunning;
        bool installed;
    };
    // Each of the first three rows has a single sign that the app is there, so each sign is shown
    // to be enough alone. The last row lists another app, which must not count for this one.
    const Case cases[] = {
        {"no answer from Flatpak", std::nullopt, false, true},
        {"still listed by a system installation", std::set<std::string>{"org.x.Tool"}, false, true},
        {"deployed or running", std::set<std::string>{}, true, true},
        {"gone everywhere", std::set<std::string>{"org.x.Other"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(flatpakAppInstalled("org.x.Tool", c.listed,
                                      [&](std::string_view) { return c.deployedOrRunning; }),
                  c.installed);
    }
}

// Every refused path breaks one condition while the others hold, so a check that stops working
// shows up by itself. The accepted file shows that the conditions can be met together.
TEST(AppRemoval, OnlyTheUsersOwnFilesInTheHomeOutsideInstallationsAndPackages) {
    Home h;
    const std::string mine = h.tree.file("home/Applications/Tool.AppImage", 1).string();
    const std::string packaged = h.tree.file("home/.local/bin/packaged", 1).string();
    const std::string inside = h.tree.file("home/.local/share/flatpak/app/x/file", 1).string();
    const std::string outside = h.tree.file("usr/share/applications/x.desktop", 1).string();
    // Claims exactly one file, which is otherwise like the movable one: in the home, owned by the
    // user and outside the installation.
    h.removal.packageOwns = [&](const std::string& path) { return path == packaged; };
    EXPECT_TRUE(h.removal.mayMove(mine));
    EXPECT_FALSE(h.removal.mayMove(packaged));
    EXPECT_FALSE(h.removal.mayMove(inside));
    EXPECT_FALSE(h.removal.mayMove(outside));
    // A path that does not exist has no owner to compare, so the answer is no rather than a guess
    // from its place.
    EXPECT_FALSE(h.removal.mayMove(h.home + "/missing"));
    // Paths that only read as the home's or as outside an installation: a dropped file's URL keeps
    // them as written.
    for (const std::string& odd :
         {h.home + "/../usr/share/applications/x.desktop", h.home + "/.local/share/./flatpak/app/x/file",
          h.home + "/.local/share//flatpak/app/x/file"})
        EXPECT_FALSE(h.removal.mayMove(odd)) << odd;
    // Another user's file in the home.
    AppRemoval other = h.removal;
    // Changes the user that is asked about instead of the file's owner, which would need root to
    // change. It is done on a copy, so h.removal keeps the real user.
    other.user = ::geteuid() + 1;
    EXPECT_FALSE(other.mayMove(mine));
}

// $HOME reaches the home through a link: the user's files are judged where the scan holds the home, and
// a Flatpak installation named through the link stays out.
TEST(AppRemoval, AHomeReachedThroughALinkIsJudgedWhereItLies) {
    test::HomeThroughALink home;
    home.tree.file("var/homes/u/Applications/Tool.AppImage", 1);
    home.tree.file("var/homes/u/fp/app/x/file", 1);
    // Must be set before AppRemoval::current() is called, as that collects the installations from
    // the environment, and must live until the end of the test. The folder is given through the
    // link on purpose, while the checks below ask with the real path.
    const ScopedVariable user("FLATPAK_USER_DIR", (home.named + "/fp").c_str());
    AppRemoval removal = AppRemoval::current();
    // Replaces the machine's own package lookup, so the two answers depend only on the home and
    // the installation.
    removal.packageOwns = [](const std::string&) { return false; };
    EXPECT_TRUE(removal.mayMove(home.real + "/Applications/Tool.AppImage"));
    EXPECT_FALSE(removal.mayMove(home.real + "/fp/app/x/file"));
}

// AppImages of a home reached through links: $HOME names the home through one above it, and
// ~/Applications is a link to another folder of the home. The catalog lists each where it lies, so
// its plan moves a path with no link on the way (the move to the Trash refuses any), and the plan
// holds what was made for it: the integrator's menu entry and icons, named after the MD5 of the
// path as the user's home spells it, and the menu entry the user made to start it.
TEST(UninstallPlan, AnAppImageOfALinkedHomeGoesWithTheEntriesAndIconsMadeForIt) {
    TempTree tree;
    // The temporary folder may itself be reached through a link. Resolving the root first makes
    // every path built from real free of links, which the comparisons at the end rely on.
    const std::string root = FileSystemEnvironment::realPath(tree.root().string()).value();
    const std::string real = root + "/var/homes/u";
    const std::string named = root + "/homes/u";
    tree.symlink("var/homes", "homes");
    tree.text("var/homes/u/Software/Krita.AppImage", test::appImageBytes());
    tree.text("var/homes/u/Software/Tool.AppImage", test::appImageBytes());
    // A relative link target is read from the folder the link is in, so this leads to Software
    // beside it. Together with the link above the home, one AppImage can be named through two
    // links: homes, then Applications.
    tree.symlink("Software", "var/homes/u/Applications");
    // The spelling with both links. The MD5 is taken of this text, so hashing the real path would
    // give another value and the entries and icons would not be found.
    const std::string kritaNamed = named + "/Applications/Krita.AppImage";
    const std::string krita = AppCatalog::integrationID(kritaNamed);
    const std::string tool = AppCatalog::integrationID(named + "/Applications/Tool.AppImage");
    const std::string menu = "var/homes/u/.local/share/applications/";
    const std::string icons = "var/homes/u/.local/share/icons/hicolor/256x256/apps/";
    // Writes a file by its path in the tree and returns where it really lies: the leading
    // "var/homes/u/" is cut and real put in front, so "var/homes/u/.local/x" gives real +
    // "/.local/x". The argument must start with that prefix, since its length is cut without a
    // check.
    const auto made = [&](const std::string& relative, std::string_view text) {
        tree.text(relative, text);
        return real + "/" + relative.substr(std::string("var/homes/u/").size());
    };
    const std::string kritaEntry =
        made(menu + "appimagekit_" + krita + "-Krita.desktop",
             "[Desktop Entry]\nType=Application\nName=Krita\nExec=" + kritaNamed + " %F\n");
    const std::string kritaIcon = made(icons + "appimagekit_" + krita + "_krita.png", "png");
    // Its file name holds no MD5 and its Name= is not the app's, so the program in Exec= is what
    // ties it to Krita. The quotes and the argument after the path must not get in the way.
    const std::string ownEntry =
        made(menu + "my-krita.desktop",
             "[Desktop Entry]\nType=Application\nName=Painting\nExec=\"" + kritaNamed + "\" --nosplash\n");
    const std::string toolIcon = made(icons + "appimagekit_" + tool + "_tool.png", "png");
    // Belongs to an AppImage that does not exist and to neither MD5 above. The returned path is
    // dropped because no plan may hold it, and it must not be listed as an app either.
    made(menu + "appimagekit_0123-Gone.desktop",
         "[Desktop Entry]\nType=Application\nName=Gone\nExec=" + named + "/Applications/Gone.AppImage\n");

    // Sets the places by hand instead of reading the machine's. The AppImage folder is given as
    // Applications, which is a link, so the catalog has to resolve it; the dpkg and snap folders
    // are never created, so no package or snap joins the list.
    AppCatalog catalog;
    catalog.places.home = real;
    catalog.places.namedHome = named;
    catalog.places.dataHome = real + "/.local/share";
    catalog.places.appImageFolders = {real + "/Applications"};
    catalog.places.dpkgAdmin = root + "/no-dpkg";
    catalog.places.snapDesktop = root + "/no-snapd";
    const std::vector<InstalledApp> apps = catalog.discover();
    // Just the two AppImages: the three menu entries, including the one the user made and the one
    // left by Gone, add no apps of their own.
    ASSERT_EQ(apps.size(), 2u);

    // From here the data takes the full path: the scan of the real home and the rules give each
    // app a footprint, keyed by the path the catalog found, and the plan is built from that
    // footprint.
    const ScanTree scanned = Scanner().scan(ScanConfiguration(real, 1'000'000, 2)).tree;
    const RuleSet rules = RuleSet::builtIn(real, std::nullopt).withLinuxPlaces(XdgBases{});
    const auto footprints = AppFootprint::build(apps, scanned, rules, {});
    const AppRemoval removal{.home = real, .user = ::geteuid(), .packageOwns = {}, .installations = {}};
    struct Case {
        const char* name;
        std::string lies;
        std::set<std::string> planned;
    };
    // Krita has both kinds of menu entry and an icon, Tool an icon alone. As the sets are compared
    // whole, neither app may take what was made for the other.
    const Case cases[] = {
        {.name = "Krita",
         .lies = real + "/Software/Krita.AppImage",
         .planned = {real + "/Software/Krita.AppImage", kritaEntry, kritaIcon, ownEntry}},
        {.name = "Tool",
         .lies = real + "/Software/Tool.AppImage",
         .planned = {real + "/Software/Tool.AppImage", toolIcon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto app = std::ranges::find(apps, std::string(c.name), &InstalledApp::name);
        ASSERT_NE(app, apps.end());
        // The listed path is in Software, where the file lies, not in Applications, where the
        // catalog was told to look.
        EXPECT_EQ(app->path, c.lies);
        EXPECT_EQ(app->source, InstalledApp::Source::user);
        const UninstallPlan plan =
            UninstallPlan::build(*app, footprints.at(app->path).items, {}, IgnoredFolders{}, removal);
        std::set<std::string> planned;
        for (const ReviewItem& item : plan.items) {
            planned.insert(item.path());
            EXPECT_TRUE(item.isSelected) << item.path();
            EXPECT_EQ(FileSystemEnvironment::realPath(item.path()), item.path()) << "a link on the way";
        }
        EXPECT_EQ(planned, c.planned);
        // Everything found for the app is selected, so nothing may be left with a reason.
        EXPECT_TRUE(plan.left.empty());
    }
}

// An AppImage that may not move (here on another disk, reached through a link) stays, and so does
// what was made to start it: its menu entries and icons are neither proposed nor counted as going,
// while its data still is. One that moves takes them along.
TEST(UninstallPlan, AnAppImageThatStaysKeepsWhatWasMadeToStartIt) {
    // The same five items are planned twice and only the AppImage's own path changes, so any
    // difference in the result comes from whether that one file may move.
    Home h;
    const std::string away = h.tree.file("disk/Applications/Tool.AppImage", 100).string();
    const std::string mine = h.tree.file("home/Software/Tool.AppImage", 100).string();
    const std::string entry =
        h.tree.file("home/.local/share/applications/appimagekit_1-Tool.desktop", 10).string();
    const std::string icon =
        h.tree.file("home/.local/share/icons/hicolor/64x64/apps/appimagekit_1_tool.png", 20).string();
    const std::string ownEntry = h.tree.file("home/.local/share/applications/tool.desktop", 5).string();
    const std::string cache = h.tree.folder("home/.cache/tool").string();
    // The sizes are all different, so a wrong sum points to the item behind it: 100 for the
    // AppImage, 10 and 20 for the integrator's entry and icon, 5 for the user's entry and 40 for
    // the cache. The rule IDs matter: they mark which items exist only to start the AppImage.
    const auto footprint = [&](const std::string& file) {
        return std::vector<FootprintItem>{item(file, AppDataGroup::bundle, 100, Risk::low, Confidence::high,
                                               false, std::string(appImageRuleID)),
                                          item(entry, AppDataGroup::other, 10, Risk::low, Confidence::high,
                                               false, "footprint.linux.appimage-entry"),
                                          item(icon, AppDataGroup::other, 20, Risk::low, Confidence::high,
                                               false, "footprint.linux.appimage-icons"),
                                          item(ownEntry, AppDataGroup::other, 5, Risk::low, Confidence::high,
                                               false, "footprint.linux.appimage-user-entry"),
                                          item(cache, AppDataGroup::caches, 40, Risk::low, Confidence::high,
                                               false, "footprint.linux.cache-name")};
    };
    struct Case {
        const char* what;
        std::string file;
        std::set<std::string> planned;
        std::map<std::string, RemainReason> left;
        // What goes first, then what stays, in bytes.
        std::pair<std::int64_t, std::int64_t> split;
    };
    // On another disk the AppImage, entry, icon and own entry stay, 100 + 10 + 20 + 5 = 135, and
    // only the cache's 40 goes. In the home all of it goes: 135 + 40 = 175, with nothing left. The
    // three files kept with the app could be moved on their own; they stay because it does.
    const Case cases[] = {
        {.what = "on another disk",
         .file = away,
         .planned = {cache},
         .left = {{away, RemainReason::needsPassword},
                  {entry, RemainReason::keptWithApp},
                  {icon, RemainReason::keptWithApp},
                  {ownEntry, RemainReason::keptWithApp}},
         .split = {40, 135}},
        {.what = "in the home",
         .file = mine,
         .planned = {mine, entry, icon, ownEntry, cache},
         .split = {175, 0}},
    };
    const auto mayMove = [&](const std::string& path) { return h.removal.mayMove(path); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledApp app{.path = c.file, .name = "Tool"};
        app.kind = AppSourceKind::appImage;
        const std::vector<FootprintItem> items = footprint(c.file);
        const UninstallPlan plan = UninstallPlan::build(app, items, {}, {}, h.removal);
        std::set<std::string> planned;
        for (const ReviewItem& made : plan.items) {
            planned.insert(made.path());
            EXPECT_TRUE(made.isSelected) << made.path();
        }
        EXPECT_EQ(planned, c.planned);
        EXPECT_EQ(plan.left, c.left);
        // The preview says the same before anything is planned, bar and caption alike.
        EXPECT_EQ(UninstallPlan::split(items, mayMove), c.split);
        // Adds up the segments that are going. A color ending in "@0.25" is a faded one, for what
        // stays, so it is passed over; the sum must match the caption's first number.
        std::int64_t barGoes = 0;
        for (const AppVisuals::Segment& segment :
             AppVisuals::previewSegments(AppFootprint{.items = items, .unchecked = {}}, mayMove))
            if (!segment.color.endsWith("@0.25"))
                barGoes += segment.bytes;
        EXPECT_EQ(barGoes, c.split.first);
    }
}

// The five items cover a moved app, an unknown size, a shared item of 0 bytes, one with a reason
// from the plan and one more that moved. Known sizes total 180 bytes, which the later sums divide
// between gone and staying.
TEST(UninstallOutcome, CountsWhatMovedAndSaysWhyTheRestStayed) {
    const std::vector<FootprintItem> items{
        item("/h/a", AppDataGroup::bundle, 100, Risk::low),
        item("/h/b", AppDataGroup::caches, std::nullopt, Risk::low),
        item("/h/c", AppDataGroup::preferences, 0, Risk::review, Confidence::high, true),
        item("/h/d", AppDataGroup::applicationSupport, 30, Risk::review),
        item("/h/e", AppDataGroup::other, 50, Risk::low),
    };
    // With nothing gone there is no outcome to show. A moved path that is not one of the items, as
    // in the next line, counts as nothing too.
    EXPECT_FALSE(UninstallOutcome::compute(items, {}, nullptr, {}));
    EXPECT_FALSE(UninstallOutcome::compute(items, {}, nullptr, {"/elsewhere"}));

    UninstallPlan plan;
    // Only this item has a reason in the plan. The others fall back on what they are: /h/c is
    // marked as shared, and /h/b, with no mark, counts as not selected.
    plan.left["/h/d"] = RemainReason::ignored;
    // Two groups are given as unchecked, yet one placeholder appears: caches already has /h/b
    // among what remains, while logs has no item and would otherwise go unmentioned.
    const auto outcome =
        UninstallOutcome::compute(items, {AppDataGroup::logs, AppDataGroup::caches}, &plan, {"/h/a", "/h/e"});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->movedBytes, 150);
    EXPECT_EQ(outcome->movedCount, 2);
    std::vector<std::pair<std::string, RemainReason>> remaining;
    for (const auto& r : outcome->remaining)
        remaining.emplace_back(r.item.path, r.reason);
    // Largest first; 0 before unknown; the unread logs group as an empty placeholder.
    const std::vector<std::pair<std::string, RemainReason>> expected{{"/h/d", RemainReason::ignored},
                                                                     {"/h/c", RemainReason::shared},
                                                                     {"/h/b", RemainReason::notSelected},
                                                                     {"", RemainReason::notChecked}};
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(outcome->remaining.back().item.group, AppDataGroup::logs);
    // The 30 bytes of /h/d: /h/c adds 0, and the unknown size and the placeholder add nothing.
    EXPECT_EQ(outcome->remainingBytes(), 30);

    // The callback says no to /h/e, yet its 50 bytes go along with the 100 of /h/a: this low-risk
    // item does not wait on that answer, which concerns the app's own file. /h/d stays because of
    // its review risk.
    const auto [moves, stays] = UninstallPlan::split(items, [](const std::string& p) { return p == "/h/a"; });
    EXPECT_EQ(moves, 150);
    EXPECT_EQ(stays, 30);
    // With no callback an ordinary app file is taken to stay, so its 100 bytes join the 30 of /h/d
    // and only /h/e goes.
    const auto [none, all] = UninstallPlan::split(items, {});
    EXPECT_EQ(none, 50);
    EXPECT_EQ(all, 130);

    // A tool item has no moved path: Flatpak's list no longer holding its ref counts it gone, but
    // removed for good, not in the Trash.
    const auto removed = UninstallOutcome::compute(items, {}, nullptr, {"/h/e"}, {"/h/a"});
    // Paths removed by a tool come in a list of their own and are counted apart from the moved
    // ones, so /h/a adds to removedBytes and not to movedBytes.
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->movedBytes, 50);
    EXPECT_EQ(removed->movedCount, 1);
    EXPECT_EQ(removed->removedBytes, 100);
    EXPECT_EQ(removed->removedCount, 1);
    EXPECT_EQ(removed->remainingBytes(), 30);
    // The ring is the Trash's share of the whole: 50 of 180.
    EXPECT_DOUBLE_EQ(AppVisuals::ringFraction(*removed), 50.0 / 180.0);
    // A removal by a tool alone is enough for an outcome, although nothing was moved. The ring
    // then stays at 0, as it shows only the Trash's share.
    const auto onlyRemoved = UninstallOutcome::compute(items, {}, nullptr, {}, {"/h/a"});
    ASSERT_TRUE(onlyRemoved);
    EXPECT_EQ(onlyRemoved->movedBytes, 0);
    EXPECT_EQ(AppVisuals::ringFraction(*onlyRemoved), 0.0);
}

TEST(AppVisuals, TagsBarsRingsAndReasons) {
    test::testApplication();
    using G = AppDataGroup;
    const auto high = item("/a", G::caches, 1, Risk::low);
    const auto medium = item("/b", G::caches, 1, Risk::low, Confidence::medium);
    const auto shared = item("/c", G::caches, 1, Risk::low, Confidence::high, true);
    struct Case {
        G group;
        std::vector<FootprintItem> items;
        bool unchecked, inTrash;
        std::optional<TagKind> kind;
    };
    // Each row also carries signs that would earn a weaker tag, so the table fixes the order.
    // Being in the Trash wins over shared and medium; launch agents are shown only, even with a
    // shared item; shared wins over medium, and medium over high. The unchecked mark counts for
    // the empty group but not for caches with items found.
    const Case cases[] = {
        {G::caches, {shared, medium}, false, true, TagKind::inTrash},
        {G::launchAgents, {}, true, false, TagKind::unchecked},
        {G::launchAgents, {}, false, false, TagKind::shownOnly},
        {G::launchAgents, {shared}, false, false, TagKind::shownOnly},
        {G::caches, {medium, shared}, false, false, TagKind::shared},
        {G::caches, {high, medium}, true, false, TagKind::medium},
        {G::caches, {high}, false, false, TagKind::high},
        {G::caches, {}, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppVisuals::tagKind(c.group, c.items, c.unchecked, c.inTrash), c.kind);

    // A part of 0 still gets a width of 4, so it stays visible. That leaves 97 for the others,
    // divided as 10 to 90: 9.7 and 87.3. The three add up to 101, so 2 of the 103 are not covered
    // by bars.
    const std::vector<double> widths = AppVisuals::barWidths({10, 0, 90}, 103);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[0], 9.7, 1e-9);
    EXPECT_NEAR(widths[1], 4, 1e-9);
    EXPECT_NEAR(widths[2], 87.3, 1e-9);
    EXPECT_TRUE(AppVisuals::barWidths({}, 100).empty());
    // With a total of 0 there is no share to work out, so each part keeps the minimum of 4.
    EXPECT_EQ(AppVisuals::barWidths({0, 0}, 100), (std::vector<double>{4, 4}));

    // An outcome with no bytes at all gives 0 instead of dividing by zero. The next one has 30
    // moved and 10 remaining, so 30 / 40 = 0.75.
    EXPECT_EQ(AppVisuals::ringFraction(UninstallOutcome{}), 0.0);
    EXPECT_EQ(AppVisuals::ringFraction(UninstallOutcome{
                  .movedBytes = 30,
                  .movedCount = 1,
                  .remaining = {{item("/x", G::caches, 10, Risk::low), RemainReason::notSelected}}}),
              0.75);

    // The app's own file says why it stays by how it was installed; the same symbol, other texts.
    EXPECT_EQ(AppVisuals::remainDisplay(RemainReason::shownOnly, G::bundle, AppSourceKind::snap).second,
              "Installed by snapd: remove it with `snap remove` (needs an administrator); snapd keeps a "
              "snapshot of its data for 31 days");
    // The advice about snapd belongs to the app's own file. The same reason on another group of
    // the same snap gets the general text.
    EXPECT_EQ(AppVisuals::remainDisplay(RemainReason::shownOnly, G::caches, AppSourceKind::snap).second,
              "Shown only: remove it by hand");
    EXPECT_EQ(
        AppVisuals::remainDisplay(RemainReason::needsPassword, G::bundle, AppSourceKind::appImage).first,
        AppVisuals::remainDisplay(RemainReason::shownOnly, G::caches, AppSourceKind::snap).first);
    EXPECT_TRUE(AppVisuals::keptReason(AppSourceKind::appImage, true).isEmpty());

    // The preview: what goes on the left, under "goes", then what stays, faded, on the right, each
    // part in the groups' order; a caption from zero when nothing goes.
    AppFootprint footprint{.items = {item("/app", G::bundle, 10, Risk::protected_), high, medium},
                           .unchecked = {}};
    // With no callback the app's file stays. The two cache items are both low risk, but the medium
    // confidence of one keeps it, so the caches group is split into a going and a staying segment:
    // three segments from two groups.
    const auto segments = AppVisuals::previewSegments(footprint, {});
    ASSERT_EQ(segments.size(), 3u);
    // The caches' going half first, then the app's own file and the caches' other half, staying.
    const QStringList colors{segments[0].color, segments[1].color, segments[2].color};
    EXPECT_EQ(colors, (QStringList{"category:system", "category:applications@0.25", "category:system@0.25"}));
    EXPECT_EQ(segments[0].bytes, 1);
    EXPECT_EQ(segments[1].bytes, 10);
}

// Four apps, one from each source, go through the filters, the search and both orders, then one of
// them is marked as moved. None of it touches the disk.
TEST(ApplicationsRows, FilterSearchAndOrder) {
    test::testApplication();
    using Source = InstalledApp::Source;
    // The path is built from the name, and it is the key for footprints, moved apps and the
    // selection below, so names must be unique.
    auto app = [](std::string name, Source source, std::optional<std::string> id = {},
                  std::optional<std::string> developer = {}) {
        InstalledApp a{.path = "/apps/" + name, .name = name, .bundleID = std::move(id), .source = source};
        a.signature.developer = std::move(developer);
        return a;
    };
    std::vector<InstalledApp> apps{app("Tool 10", Source::applications, "org.x.Ten"),
                                   app("tool 9", Source::user, std::nullopt, "Example Labs"),
                                   app("Base", Source::system, "base"), app("Dropped", Source::dropped)};
    apps[0].lastUsed = std::chrono::sys_seconds(std::chrono::seconds(100));
    // Running apps are matched by bundleID. "tool 9" and "Dropped" have none, so they cannot
    // appear under the running filter.
    const std::set<std::string> running{"org.x.Ten", "base"};
    std::unordered_map<std::string, AppFootprint> footprints;
    // The same 500 bytes as Dropped gets, to force a tie that the name must settle. The two tools
    // get no footprint at all.
    footprints["/apps/Base"] = AppFootprint{
        .items = {item("/apps/Base", AppDataGroup::bundle, 500, Risk::protected_)}, .unchecked = {}};
    footprints["/apps/Dropped"] =
        AppFootprint{.items = {item("/apps/Dropped", AppDataGroup::bundle, 500, Risk::low)}, .unchecked = {}};

    // A null moved means nothing was moved. The footprints and running apps are the same for each
    // query, so results differ only by the query and the moved set.
    const auto names = [&](const ApplicationsQuery& q, const std::set<std::string>* moved = nullptr) {
        std::vector<std::string> out;
        for (const ApplicationRow& row : ApplicationsRows::rows(apps, &footprints, running, moved, q))
            out.push_back(row.app->name);
        return out;
    };
    using V = std::vector<std::string>;
    // Size order: equal totals by name, no footprint after positive totals, numbers by value.
    EXPECT_EQ(names({}), (V{"Base", "Dropped", "tool 9", "Tool 10"}));
    // Only "Tool 10" has a date, so it comes first; apps without one follow by name.
    EXPECT_EQ(names({.sort = ApplicationsSort::lastUsed}), (V{"Tool 10", "Base", "Dropped", "tool 9"}));
    // The dropped app has a source of its own but is listed under this filter, as no other source
    // filter would show it.
    EXPECT_EQ(names({.filter = ApplicationsFilter::applications}), (V{"Dropped", "Tool 10"}));
    EXPECT_EQ(names({.filter = ApplicationsFilter::user}), (V{"tool 9"}));
    EXPECT_EQ(names({.filter = ApplicationsFilter::system}), (V{"Base"}));
    EXPECT_EQ(names({.filter = ApplicationsFilter::running}), (V{"Base", "Tool 10"}));
    // Spaces and tabs trimmed, not line breaks; developer and ID match, case ignored.
    EXPECT_EQ(names({.search = " \t "}).size(), 4u);
    // The wide space U+3000 is trimmed like an ordinary one, along with the tab. What is left
    // matches the developer "Example Labs" without regard to case.
    EXPECT_EQ(names({.search = "\u3000labs\t"}), (V{"tool 9"}));
    EXPECT_EQ(names({.search = "ORG.X"}), (V{"Tool 10"}));
    // The line break stays part of the search text, and no name, ID or developer contains "labs"
    // followed by one.
    EXPECT_TRUE(names({.search = "labs\n"}).empty());
    // A moved app stays only while selected; counts leave it out at once.
    const std::set<std::string> moved{"/apps/Base"};
    EXPECT_EQ(names({}, &moved), (V{"Dropped", "tool 9", "Tool 10"}));
    // The selected app keeps its place in the order, first by its 500 bytes, so the row in view
    // does not vanish as its app is moved.
    EXPECT_EQ(names({.selection = "/apps/Base"}, &moved).front(), "Base");
    // Base and Tool 10 run, but Base has moved, so 1 is left. The count takes no selection, so a
    // row kept on screen does not add to it.
    EXPECT_EQ(ApplicationsRows::count(apps, running, &moved, ApplicationsFilter::running), 1);
    EXPECT_EQ(ApplicationsRows::count(apps, running, nullptr, ApplicationsFilter::all), 4);
}

} // namespace
} // namespace kelvarin
