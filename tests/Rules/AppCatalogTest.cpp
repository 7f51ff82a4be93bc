#include "Rules/AppCatalog.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/UnicodeText.h"
#include "tests/Support/AppImageFile.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace kelvarin {
namespace {

using test::appImageBytes;
using test::TempTree;

std::string entry(std::string_view name, std::string_view exec, std::string_view extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + std::string(exec) +
           "\n" + std::string(extra);
}

// A system in a temporary folder: XDG folders, a dpkg admin folder, a Flatpak system installation,
// AppImages, and the catalog's places pointed at them.
class CatalogFixture {
public:
    CatalogFixture() {
        root = FileSystemEnvironment::realPath(tree.root().string()).value();
        places.home = root + "/home";
        places.dataHome = places.home + "/.local/share";
        places.dataDirectories = {root + "/usr/local/share", root + "/usr/share"};
        places.flatpakUserInstallation = places.dataHome + "/flatpak";
        places.dpkgAdmin = root + "/var/lib/dpkg";
        places.snapDesktop = root + "/var/lib/snapd/desktop";
        places.appImageFolders = {places.home + "/Applications", places.home + "/AppImages"};
        places.searchPath = {root + "/usr/bin"};
        places.handInstalledFolders = {root + "/opt"};
    }

    void program(std::string_view relative, std::string_view bytes = "#!/bin/sh\n") {
        const auto path = tree.text(relative, bytes);
        std::filesystem::permissions(path, std::filesystem::perms(0755));
    }

    AppCatalog catalog() const {
        AppCatalog made;
        made.places = places;
        made.flatpak = [this] { return flatpak; };
        made.usage = [this] { return usage; };
        made.snaps = [this] { return snaps; };
        return made;
    }

    const InstalledApp* find(const std::vector<InstalledApp>& apps, std::string_view name) const {
        const auto found = std::ranges::find(apps, name, &InstalledApp::name);
        return found == apps.end() ? nullptr : &*found;
    }

    TempTree tree;
    std::string root;
    AppCatalog::Places places;
    std::optional<AppCatalog::FlatpakAnswer> flatpak;
    std::optional<std::vector<SnapRow>> snaps;
    AppUsage usage;
};

// snapd names the installed snaps; its desktop entries describe the apps among them, and the
// revisions it keeps are their size.
TEST(AppCatalog, ListsTheSnapsSnapdNamesThatHaveAnEntry) {
    CatalogFixture f;
    f.places.snapRoot = f.root + "/snap";
    f.places.snapFiles = f.root + "/var/lib/snapd/snaps";
    f.tree.text("var/lib/snapd/desktop/applications/firefox_firefox.desktop",
                entry("Firefox", "/snap/bin/firefox %u",
                      "Icon=/snap/firefox/3836/default256.png\n"
                      "X-SnapInstanceName=firefox\n"));
    f.tree.text("var/lib/snapd/desktop/applications/chat_chat.desktop", entry("Chat", "/snap/bin/chat"));
    f.tree.file("var/lib/snapd/snaps/firefox_3836.snap", 8192);
    f.tree.file("var/lib/snapd/snaps/firefox_3779.snap", 4096);
    f.tree.file("var/lib/snapd/snaps/firefox_beta_12.snap", 4096); // another instance's
    f.tree.file("var/lib/snapd/snaps/core22_1122.snap", 4096);
    f.usage = {{"firefox_firefox.desktop", std::chrono::sys_seconds(std::chrono::seconds(1700000000))}};
    f.snaps = std::vector<SnapRow>{{"core22", "20240111", "1122", "base", "canonical"},
                                   {"firefox", "123.0.1-1", "3836", "-", "mozilla"},
                                   {"vlc", "3.0.20", "3777", "-", "videolan"}};

    auto apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 1u);
    const InstalledApp& firefox = apps[0];
    EXPECT_EQ(firefox.kind, AppSourceKind::snap);
    EXPECT_EQ(firefox.source, InstalledApp::Source::applications);
    EXPECT_EQ(firefox.name, "Firefox");
    EXPECT_EQ(firefox.path, f.root + "/snap/firefox");
    EXPECT_EQ(firefox.bundleID, "firefox");
    EXPECT_EQ(firefox.desktopID, "firefox_firefox");
    EXPECT_EQ(firefox.version, "123.0.1-1");
    EXPECT_EQ(firefox.icon, "/snap/firefox/3836/default256.png");
    EXPECT_GE(firefox.bundleBytes.value_or(0), 8192 + 4096);
    EXPECT_LT(firefox.bundleBytes.value_or(0), 8192 + 4096 * 2 + 8192);
    EXPECT_EQ(firefox.lastUsed, std::chrono::sys_seconds(std::chrono::seconds(1700000000)));
    // snapd names its publisher; a snap installed from a file has none.
    EXPECT_EQ(firefox.signature.developer, "mozilla");
    // "chat" is not in snapd's list: its entry alone proves nothing, and it is no hand-installed
    // program either.

    // Ubuntu names snapd's folder among the data folders, before the system's own: its entries
    // are still snapd's.
    f.places.dataDirectories.insert(f.places.dataDirectories.begin(), f.places.snapDesktop);
    apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].kind, AppSourceKind::snap);
    EXPECT_EQ(apps[0].desktopID, "firefox_firefox");

    // Without snapd's answer, no snap at all.
    f.snaps.reset();
    EXPECT_TRUE(f.catalog().discover().empty());
}

// A snap's name, icon and last use come from the entry of its own app, never from one it hides
// from menus (a URL handler's, which sorts first). A user's copy of one of its entries, as menu
// editors write it under the same ID, describes the snap instead of hiding it: snapd's list says it
// is one, and the copy is never a program installed by hand.
TEST(AppCatalog, NamesEachSnapAfterItsShownEntryAndTakesTheUsersCopies) {
    CatalogFixture f;
    const std::string snapd = "var/lib/snapd/desktop/applications/";
    const std::string user = "home/.local/share/applications/";
    const std::string handler = "X-SnapInstanceName=code\nNoDisplay=true\n";
    // Visual Studio Code's pair of entries, snapd's own only.
    f.tree.text(snapd + "code_code-url-handler.desktop",
                entry("Code Ed - URL Handler", "/snap/bin/code --open-url %U", handler));
    f.tree.text(snapd + "code_code.desktop", entry("Code Ed", "/snap/bin/code %F",
                                                   "Icon=/snap/code/1/code.png\nX-SnapInstanceName=code\n"));
    // The same pair where the user copied the shown one and renamed it.
    f.tree.text(snapd + "edit_edit-url-handler.desktop",
                entry("Edit - URL Handler", "/snap/bin/edit", "NoDisplay=true\n"));
    f.tree.text(snapd + "edit_edit.desktop", entry("Edit", "/snap/bin/edit"));
    f.tree.text(user + "edit_edit.desktop",
                entry("My Editor",
                      "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/edit_edit.desktop "
                      "/snap/bin/edit %F"));
    // A copy that hides the snap's only entry from menus, and one that deletes it from them.
    f.tree.text(snapd + "notes_notes.desktop", entry("Notes", "/snap/bin/notes"));
    f.tree.text(user + "notes_notes.desktop", entry("Notes", "/snap/bin/notes", "NoDisplay=true\n"));
    f.tree.text(snapd + "chat_chat.desktop", entry("Chat", "/snap/bin/chat"));
    f.tree.text(user + "chat_chat.desktop", "[Desktop Entry]\nHidden=true\n");
    // Of a snap with no shown entry at all, the one of its own app.
    f.tree.text(snapd + "tray_helper.desktop",
                entry("Tray Helper", "/snap/bin/tray.helper", "NoDisplay=true\n"));
    f.tree.text(snapd + "tray_tray.desktop", entry("Tray", "/snap/bin/tray", "NoDisplay=true\n"));
    // No package database: a described program would count as installed by hand.
    f.program("usr/bin/env");
    const auto used = std::chrono::sys_seconds(std::chrono::seconds(1700000000));
    f.usage = {{"code_code.desktop", used}};
    f.snaps = std::vector<SnapRow>{{"code", "1.90", "1", "classic", "vscode"},
                                   {"edit", "2", "2", "-", "editors"},
                                   {"notes", "3", "3", "-", ""},
                                   {"chat", "4", "4", "-", "chatters"},
                                   {"tray", "5", "5", "-", "trays"}};

    const auto apps = f.catalog().discover();
    struct Case {
        const char* snap;
        const char* name;
        const char* desktopID;
    };
    const Case cases[] = {
        {.snap = "code", .name = "Code Ed", .desktopID = "code_code"},
        {.snap = "edit", .name = "My Editor", .desktopID = "edit_edit"},
        {.snap = "notes", .name = "Notes", .desktopID = "notes_notes"},
        {.snap = "chat", .name = "Chat", .desktopID = "chat_chat"},
        {.snap = "tray", .name = "Tray", .desktopID = "tray_tray"},
    };
    ASSERT_EQ(apps.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snap);
        const auto app = std::ranges::find(apps, std::optional<std::string>(c.snap), &InstalledApp::bundleID);
        ASSERT_NE(app, apps.end());
        EXPECT_EQ(app->kind, AppSourceKind::snap);
        EXPECT_EQ(app->name, c.name);
        EXPECT_EQ(app->desktopID, c.desktopID);
    }
    const InstalledApp& code =
        *std::ranges::find(apps, std::optional<std::string>("code"), &InstalledApp::bundleID);
    EXPECT_EQ(code.icon, "/snap/code/1/code.png");
    EXPECT_EQ(code.signature.developer, "vscode");
    EXPECT_EQ(
        std::ranges::find(apps, std::optional<std::string>("notes"), &InstalledApp::bundleID)->signature,
        AppSignature::none());
    EXPECT_EQ(code.lastUsed, used);

    // Without snapd's answer no snap is listed, and the user's copies are no programs of their own.
    f.snaps.reset();
    std::vector<std::string> listed;
    for (const InstalledApp& app : f.catalog().discover())
        listed.push_back(app.name);
    EXPECT_EQ(listed, std::vector<std::string>{});
}

TEST(AppCatalog, ReadsDesktopEntryTablesAsTheDesktopEntryFormatSays) {
    CatalogFixture f;
    f.program("home/bin/tool");
    const std::string tool = f.places.home + "/bin/tool";
    f.tree.text("home/.local/share/applications/sub/foo.desktop", entry("Foo", tool));
    f.tree.text("usr/local/share/applications/dup.desktop", entry("Local Dup", tool));
    f.tree.text("usr/share/applications/dup.desktop", entry("System Dup", tool));
    f.tree.text("home/.local/share/applications/hidden.desktop", "[Desktop Entry]\nHidden=true\n");
    f.tree.text("usr/share/applications/hidden.desktop", entry("Hidden One", tool));
    f.tree.text("usr/share/applications/tryexec.desktop", entry("Try", tool, "TryExec=/nonexistent/prog\n"));
    f.tree.text("usr/share/applications/nodisplay.desktop", entry("Not Shown", tool, "NoDisplay=true\n"));
    f.tree.text("usr/share/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n");
    f.tree.text("usr/share/applications/fake.desktop",
                entry("Fake Flatpak", tool, "X-Flatpak=org.example.Fake\n"));
    f.tree.text("usr/share/applications/game.desktop", entry("Game", "steam steam://rungameid/570"));
    f.tree.text("usr/share/applications/web.desktop", entry("Web", tool + " --app-id=abc"));
    f.tree.text("usr/share/applications/other.desktop", entry("Other", "flatpak run org.other.App"));
    f.tree.text("var/lib/snapd/desktop/applications/snapapp.desktop", entry("Snap App", "/snap/bin/snapapp"));
    f.tree.text("var/lib/dpkg/status", "");

    const auto apps = f.catalog().discover();
    std::vector<std::string> names;
    for (const auto& app : apps)
        names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Fake Flatpak", "Foo", "Local Dup"}));

    const InstalledApp* foo = f.find(apps, "Foo");
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->desktopID, "sub-foo");
    EXPECT_EQ(foo->kind, AppSourceKind::manual);
    EXPECT_EQ(foo->source, InstalledApp::Source::user);
    EXPECT_EQ(foo->path, f.places.dataHome + "/applications/sub/foo.desktop");
    EXPECT_EQ(foo->execName, "tool");
    EXPECT_EQ(f.find(apps, "Local Dup")->path, f.root + "/usr/local/share/applications/dup.desktop");
    // A file may carry any hint: without Flatpak naming the ID it is a program like the others.
    EXPECT_EQ(f.find(apps, "Fake Flatpak")->kind, AppSourceKind::manual);
}

TEST(AppCatalog, TellsEachKindByItsAuthority) {
    CatalogFixture f;
    f.program("usr/bin/vim");
    f.program("usr/bin/basetool");
    f.program("usr/bin/stray");
    f.program("opt/thing/thing");
    f.tree.text("usr/share/applications/vim.desktop", entry("Vim", "vim %F"));
    f.tree.text("usr/share/applications/base.desktop", entry("Base Tool", "basetool"));
    f.tree.text("usr/share/applications/stray.desktop", entry("Stray", "stray"));
    f.tree.text("usr/share/applications/thing.desktop", entry("Thing", f.root + "/opt/thing/thing"));
    f.tree.text("var/lib/dpkg/status",
                "Package: vim-common\nStatus: install ok installed\nPriority: important\n"
                "Installed-Size: 100\nVersion: 2:9.0\n\n"
                "Package: vim\nStatus: install ok installed\nPriority: optional\n"
                "Installed-Size: 3000\nVersion: 2:9.0-vim\n\n"
                "Package: base-files\nStatus: install ok installed\nPriority: required\n"
                "Installed-Size: 10\nVersion: 12\n");
    f.tree.text("var/lib/dpkg/info/vim-common.list",
                "/.\n" + f.root + "/usr/share/applications/vim.desktop\n");
    f.tree.text("var/lib/dpkg/info/vim:amd64.list", f.root + "/usr/bin/vim\n");
    f.tree.text("var/lib/dpkg/info/base-files.list", f.root + "/usr/share/applications/base.desktop\n");

    // AppImages: by their mark, never by their name.
    f.tree.text("home/Applications/Good.AppImage", appImageBytes(2));
    f.tree.text("home/Applications/Fake.AppImage", "#!/bin/sh\nnot an image\n");
    f.tree.text("home/AppImages/old-style", appImageBytes(1));
    f.tree.symlink(f.places.home + "/Applications/Good.AppImage", "home/AppImages/link.AppImage");
    f.program("opt/Tool.AppImage", appImageBytes(2));
    f.tree.text("home/.local/share/applications/appimagekit_abc-Tool.desktop",
                entry("Tool", f.root + "/opt/Tool.AppImage", "X-AppImage-Version=3.1\n"));

    const auto apps = f.catalog().discover();
    // Vim's entry belongs to a package of priority important: a default install's, not the system's.
    const InstalledApp* vim = f.find(apps, "Vim");
    ASSERT_TRUE(vim);
    EXPECT_EQ(vim->kind, AppSourceKind::package);
    EXPECT_EQ(vim->source, InstalledApp::Source::applications);
    EXPECT_EQ(vim->version, "2:9.0");
    EXPECT_EQ(vim->bundleID, "vim");
    EXPECT_EQ(vim->bundleBytes, (100 + 3000) * 1024);
    EXPECT_EQ(vim->execName, "vim");

    const InstalledApp* base = f.find(apps, "Base Tool");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->kind, AppSourceKind::basePackage);
    EXPECT_EQ(base->source, InstalledApp::Source::system);

    // Under a package authority a program in /usr/bin that no package owns is nobody's app.
    EXPECT_FALSE(f.find(apps, "Stray"));
    const InstalledApp* thing = f.find(apps, "Thing");
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->kind, AppSourceKind::manual);
    EXPECT_EQ(thing->source, InstalledApp::Source::applications);

    const InstalledApp* good = f.find(apps, "Good");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->kind, AppSourceKind::appImage);
    EXPECT_EQ(good->source, InstalledApp::Source::user);
    EXPECT_EQ(good->integrationID, AppCatalog::integrationID(good->path));
    EXPECT_FALSE(f.find(apps, "Fake"));
    EXPECT_TRUE(f.find(apps, "old-style"));
    EXPECT_FALSE(f.find(apps, "link"));

    const InstalledApp* tool = f.find(apps, "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->kind, AppSourceKind::appImage);
    EXPECT_EQ(tool->source, InstalledApp::Source::dropped);
    EXPECT_EQ(tool->version, "3.1");
    EXPECT_EQ(tool->path, f.root + "/opt/Tool.AppImage");
    EXPECT_EQ(tool->desktopID, "appimagekit_abc-Tool");
}

// The user's copy of an entry in ~/.local/share/applications takes the place of the system's of
// the same ID, as the desktop's menus have it: it shows an app the system's hides, hides one the
// system's shows, and names it; the package owning the system's file still owns the app, which
// keeps that file's path. A launcher's entry stays out whoever wrote it.
TEST(AppCatalog, AUsersCopyOfAnEntryTakesThePlaceOfTheSystems) {
    CatalogFixture f;
    const std::string system = "usr/share/applications/";
    const std::string user = "home/.local/share/applications/";
    for (const char* program : {"usr/bin/python3.11", "usr/bin/vim", "usr/bin/geany", "usr/bin/wine"})
        f.program(program);
    f.tree.text(system + "python3.11.desktop",
                entry("Python (v3.11)", f.root + "/usr/bin/python3.11", "NoDisplay=true\nTerminal=true\n"));
    f.tree.text(user + "python3.11.desktop",
                entry("Python (v3.11)", f.root + "/usr/bin/python3.11", "NoDisplay=false\nTerminal=true\n"));
    f.tree.text(system + "vim.desktop", entry("Vim", "vim %F"));
    f.tree.text(user + "vim.desktop", entry("Vim", "vim %F", "NoDisplay=true\n"));
    f.tree.text(system + "geany.desktop", entry("Geany", "geany %F"));
    f.tree.text(user + "geany.desktop", entry("My Geany", "geany %F"));
    f.tree.text(user + "notepad.desktop", entry("Notepad", "wine notepad"));
    f.tree.text("var/lib/dpkg/status",
                "Package: python3.11\nStatus: install ok installed\nPriority: optional\n"
                "Installed-Size: 600\nVersion: 3.11.2-6\n\n"
                "Package: vim\nStatus: install ok installed\nPriority: optional\n"
                "Version: 2:9.0\n\n"
                "Package: geany\nStatus: install ok installed\nPriority: optional\n"
                "Version: 1.38\n");
    f.tree.text("var/lib/dpkg/info/python3.11.list",
                f.root + "/usr/bin/python3.11\n" + f.root + "/usr/share/applications/python3.11.desktop\n");
    f.tree.text("var/lib/dpkg/info/vim.list",
                f.root + "/usr/bin/vim\n" + f.root + "/usr/share/applications/vim.desktop\n");
    f.tree.text("var/lib/dpkg/info/geany.list",
                f.root + "/usr/bin/geany\n" + f.root + "/usr/share/applications/geany.desktop\n");

    const auto apps = f.catalog().discover();
    std::vector<std::string> names;
    for (const InstalledApp& app : apps)
        names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"My Geany", "Python (v3.11)"}));
    struct Case {
        const char* name;
        const char* id;
        const char* version;
    };
    for (const Case& c :
         {Case{"My Geany", "geany", "1.38"}, Case{"Python (v3.11)", "python3.11", "3.11.2-6"}}) {
        SCOPED_TRACE(c.name);
        const InstalledApp* app = f.find(apps, c.name);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->kind, AppSourceKind::package);
        EXPECT_EQ(app->path, f.root + "/" + system + c.id + ".desktop");
        EXPECT_EQ(app->desktopID, c.id);
        EXPECT_EQ(app->version, c.version);
    }
}

// A program installed by hand takes what its program file takes, the file its running guard
// watches, not its menu entry.
TEST(AppCatalog, AHandInstalledAppsSizeIsItsProgram) {
    CatalogFixture f;
    const auto program = f.tree.file("opt/notes/bin/notes", 766 * 1024);
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    f.tree.text("usr/share/applications/notes.desktop", entry("Notes App", program.string()));
    f.tree.text("var/lib/dpkg/status", "");
    const auto apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].kind, AppSourceKind::manual);
    EXPECT_EQ(apps[0].path, f.root + "/usr/share/applications/notes.desktop");
    struct stat facts {};
    ASSERT_EQ(::stat(program.c_str(), &facts), 0);
    EXPECT_EQ(apps[0].bundleBytes, std::int64_t(facts.st_blocks) * 512);
    EXPECT_GE(apps[0].bundleBytes.value_or(0), 766 * 1024);
}

// An AppImage is listed where it lies, whatever folder link it was found through, once, with the
// integration ID of each way its path may have been written when an integrator hashed it: as the
// user's home is named, as found, and where it lies. One outside the home is not the user's.
TEST(AppCatalog, ListsEachAppImageWhereItLiesWithTheIDsOfEachSpelling) {
    CatalogFixture f;
    f.tree.symlink(".", "named");
    f.places.namedHome = f.root + "/named/home";
    f.tree.text("home/Software/Inside.AppImage", appImageBytes(2));
    f.tree.text("data/apps/Outside.AppImage", appImageBytes(2));
    f.tree.symlink("Software", "home/Applications");
    f.tree.symlink(f.root + "/data/apps", "home/AppImages");
    // An entry of the user's starts one through the link as well: still one app.
    f.tree.text("home/.local/share/applications/inside.desktop",
                entry("Inside", f.places.home + "/Applications/Inside.AppImage"));
    const auto apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 2u);
    const auto ids = [](const std::vector<std::string>& paths) {
        std::set<std::string> made;
        for (const std::string& path : paths)
            made.insert(AppCatalog::integrationID(path));
        return made;
    };
    struct Case {
        const char* name;
        std::string lies;
        InstalledApp::Source source;
        std::string integrated; // the path most likely hashed
        std::set<std::string> ids;
    };
    const std::string home = f.places.home;
    const std::string named = f.places.namedHome;
    const Case cases[] = {
        {.name = "Inside",
         .lies = home + "/Software/Inside.AppImage",
         .source = InstalledApp::Source::user,
         .integrated = home + "/Applications/Inside.AppImage",
         .ids = ids({home + "/Applications/Inside.AppImage", named + "/Applications/Inside.AppImage",
                     home + "/Software/Inside.AppImage", named + "/Software/Inside.AppImage"})},
        {.name = "Outside",
         .lies = f.root + "/data/apps/Outside.AppImage",
         .source = InstalledApp::Source::dropped,
         .integrated = named + "/AppImages/Outside.AppImage",
         .ids = ids({home + "/AppImages/Outside.AppImage", named + "/AppImages/Outside.AppImage",
                     f.root + "/data/apps/Outside.AppImage"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstalledApp* app = f.find(apps, c.name);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->kind, AppSourceKind::appImage);
        EXPECT_EQ(app->path, c.lies);
        EXPECT_EQ(app->program, c.lies);
        EXPECT_EQ(app->source, c.source);
        EXPECT_EQ(app->integrationID, AppCatalog::integrationID(c.integrated));
        std::set<std::string> all(app->otherIntegrationIDs.begin(), app->otherIntegrationIDs.end());
        all.insert(app->integrationID.value_or(""));
        EXPECT_EQ(all, c.ids);
        EXPECT_EQ(all.size(), app->otherIntegrationIDs.size() + 1) << "an ID twice";
    }

    // One brought in by hand through a link is listed where it lies as well.
    const auto dropped =
        f.catalog().readApp(f.places.home + "/AppImages/Outside.AppImage", InstalledApp::Source::dropped);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->path, f.root + "/data/apps/Outside.AppImage");
    EXPECT_EQ(dropped->integrationID, AppCatalog::integrationID(named + "/AppImages/Outside.AppImage"));
}

TEST(AppCatalog, WithoutPackageDatabaseEveryDescribedProgramIsManual) {
    CatalogFixture f;
    f.program("usr/bin/stray");
    f.tree.text("usr/share/applications/stray.desktop", entry("Stray", "stray"));
    const auto apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].kind, AppSourceKind::manual);
}

TEST(AppCatalog, ListsFlatpakAppsOnlyFromFlatpaksAnswer) {
    CatalogFixture f;
    const std::string system = f.root + "/var/lib/flatpak";
    f.places.flatpakInstallations = {system};
    // Flatpak's launcher is found in the fixture's own folders: nothing is resolved on this machine.
    f.program("usr/bin/flatpak");
    f.tree.folder("var/lib/flatpak/app/org.x.Sys/x86_64/stable");
    f.tree.text("var/lib/flatpak/exports/share/applications/org.x.Sys.desktop",
                entry("Sys App", "flatpak run org.x.Sys", "Icon=org.x.Sys\nNoDisplay=true\n"));
    f.tree.text("var/lib/flatpak/exports/share/metainfo/org.x.Sys.metainfo.xml",
                "<component><developer><name>X Team</name></developer><releases><release version=\"2.0\"/>"
                "</releases></component>");
    f.tree.text("var/lib/flatpak/exports/share/applications/org.x.Unlisted.desktop",
                entry("Unlisted", "flatpak run org.x.Unlisted"));
    f.tree.folder("home/.local/share/flatpak/app/org.gnome.TextEditor/x86_64/stable");
    f.tree.text("home/.local/share/flatpak/exports/share/applications/org.gnome.TextEditor.desktop",
                entry("Text Editor", "flatpak run org.gnome.TextEditor"));
    f.places.dataDirectories.push_back(system + "/exports/share");
    f.usage = {{"org.gnome.TextEditor.desktop", std::chrono::sys_seconds(std::chrono::seconds(1700000000))}};

    f.flatpak = AppCatalog::FlatpakAnswer{{{"org.gnome.TextEditor", "x86_64", "stable", "user"},
                                           {"org.x.Sys", "x86_64", "stable", "system"},
                                           {"org.gnome.TextEditor", "x86_64", "stable", "system"}},
                                          {system}};
    auto apps = f.catalog().discover();
    ASSERT_EQ(apps.size(), 3u);
    const InstalledApp* sys = f.find(apps, "Sys App");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->kind, AppSourceKind::flatpakSystem);
    EXPECT_EQ(sys->source, InstalledApp::Source::applications);
    EXPECT_EQ(sys->path, system + "/app/org.x.Sys/x86_64/stable");
    EXPECT_EQ(sys->ref, "app/org.x.Sys/x86_64/stable");
    EXPECT_EQ(sys->version, "2.0");
    EXPECT_EQ(sys->signature.developer, "X Team");
    EXPECT_EQ(sys->icon, "org.x.Sys");
    // Flatpak's size is asked apart, once the apps are listed; the list's installation names the
    // one to ask.
    EXPECT_EQ(sys->bundleBytes, std::nullopt);
    EXPECT_EQ(sys->flatpakInstallation, "system");
    const auto editors = std::ranges::count(apps, std::string("Text Editor"), &InstalledApp::name);
    EXPECT_EQ(editors, 2);
    const InstalledApp* user = f.find(apps, "Text Editor");
    EXPECT_EQ(user->kind, AppSourceKind::flatpakUser);
    EXPECT_EQ(user->source, InstalledApp::Source::user);
    EXPECT_EQ(user->path, f.places.flatpakUserInstallation + "/app/org.gnome.TextEditor/x86_64/stable");
    EXPECT_EQ(user->lastUsed, std::chrono::sys_seconds(std::chrono::seconds(1700000000)));
    EXPECT_EQ(user->flatpakInstallation, "user");
    EXPECT_FALSE(f.find(apps, "Unlisted"));

    // No answer: no Flatpak rows, and the exported entries of every installation are no
    // hand-installed programs either: the default and configured ones, and any data folder that
    // is an installation's exports.
    f.flatpak.reset();
    f.usage.clear();
    f.tree.text("data/apps/exports/share/applications/org.x.Configured.desktop",
                entry("Configured", "flatpak run org.x.Configured"));
    f.tree.text("mnt/big/flatpak/exports/share/applications/org.x.Big.desktop",
                entry("Big", "flatpak run org.x.Big"));
    f.places.flatpakInstallations.push_back(f.root + "/data/apps");
    f.places.dataDirectories.push_back(f.root + "/data/apps/exports/share");
    f.places.dataDirectories.push_back(f.root + "/mnt/big/flatpak/exports/share");
    apps = f.catalog().discover();
    EXPECT_TRUE(apps.empty()) << apps.front().name;
}

// The installations Flatpak keeps without being asked: the system one and those installations.d
// names, read from the folders Flatpak's own variables name.
TEST(AppCatalog, KnowsTheConfiguredFlatpakInstallations) {
    TempTree tree;
    const std::string root = tree.root().string();
    tree.text(
        "etc/flatpak/installations.d/extra.conf",
        "[Installation \"extra\"]\nPath=" + root +
            "/data/apps/\nDisplayName=Extra\n\n"
            "[Installation \"sd\"]\nDisplayName=SD\nPath = /media/sd/flatpak\n[Other]\nPath=/nowhere\n");
    tree.text("etc/flatpak/installations.d/notes.txt", "[Installation \"x\"]\nPath=/ignored\n");
    const ScopedVariable system("FLATPAK_SYSTEM_DIR", (root + "/var/lib/flatpak").c_str());
    const ScopedVariable config("FLATPAK_CONFIG_DIR", (root + "/etc/flatpak").c_str());
    const auto places = AppCatalog::Places::fromEnvironment();
    EXPECT_EQ(
        places.flatpakInstallations,
        (std::vector<std::string>{root + "/var/lib/flatpak", root + "/data/apps", "/media/sd/flatpak"}));
}

// $HOME reaches the home through a link: the home's app folders (~/Applications and the rest) and the
// user's Flatpak installation, also when its variable names it through the link, lie where the scan
// holds the home.
TEST(AppCatalog, TheAppFoldersOfAHomeReachedThroughALinkLieWhereItDoes) {
    const test::HomeThroughALink home;
    const ScopedVariable data("XDG_DATA_HOME", nullptr);
    {
        const ScopedVariable user("FLATPAK_USER_DIR", nullptr);
        const auto places = AppCatalog::Places::fromEnvironment();
        EXPECT_EQ(places.appImageFolders,
                  (std::vector<std::string>{home.real + "/Applications", home.real + "/AppImages",
                                            home.real + "/.local/bin"}));
        EXPECT_EQ(places.searchPath.back(), home.real + "/.local/bin");
        EXPECT_EQ(places.flatpakUserInstallation, home.real + "/.local/share/flatpak");
        // Integrators write paths in the home as $HOME names it.
        EXPECT_EQ(places.home, home.real);
        EXPECT_EQ(places.namedHome, home.named);
    }
    const ScopedVariable user("FLATPAK_USER_DIR", (home.named + "/fp").c_str());
    EXPECT_EQ(AppCatalog::Places::fromEnvironment().flatpakUserInstallation, home.real + "/fp");
}

TEST(AppCatalog, ReadsOneDroppedAppImage) {
    CatalogFixture f;
    const auto image = f.tree.text("elsewhere/My App.AppImage", appImageBytes(2));
    const auto app = f.catalog().readApp(image.string(), InstalledApp::Source::dropped);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "My App");
    EXPECT_EQ(app->source, InstalledApp::Source::dropped);
    EXPECT_FALSE(
        f.catalog().readApp(f.tree.text("x.AppImage", "text").string(), InstalledApp::Source::dropped));
}

TEST(AppCatalog, IntegrationIDIsTheMD5OfTheFileURI) {
    // echo -n 'file:///home/u/My%20App.AppImage' | md5sum
    EXPECT_EQ(AppCatalog::integrationID("/home/u/My App.AppImage"), "74ed2aa4876cd9ac7df8006ade4e0998");
}

TEST(AppCatalog, SortsNamesAsPeopleRead) {
    std::vector<InstalledApp> apps(5);
    const char* names[] = {"Gamma 10", "Beta", "alpha", "Gamma 9", "beta"};
    for (std::size_t i = 0; i < apps.size(); ++i) {
        apps[i].name = names[i];
        apps[i].path = std::to_string(i);
    }
    AppCatalog::sortByName(apps);
    std::vector<std::string> order;
    for (const auto& app : apps)
        order.push_back(app.name + "@" + app.path);
    EXPECT_EQ(order, (std::vector<std::string>{"alpha@2", "Beta@1", "beta@4", "Gamma 9@3", "Gamma 10@0"}));
    EXPECT_LT(UnicodeText::compareNames("file2", "file10"), 0);
    EXPECT_LT(UnicodeText::nameKey("file2"), UnicodeText::nameKey("File10"));
    EXPECT_EQ(UnicodeText::nameKey("beta"), UnicodeText::nameKey("Beta"));
}

} // namespace
} // namespace kelvarin
