#include "Cleanup/Revalidator.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/Applications/UninstallPlan.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/AppCatalog.h"
#include "tests/Support/AppImageFile.h"
#include "tests/Support/TempTree.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// A /proc of this user's processes, one per kind of app, and a dpkg database owning vim.
struct FakeSystem {
    test::TempTree tree;
    std::string root = tree.root().string();
    std::string proc = tree.folder("proc").string();
    std::string admin = tree.folder("dpkg").string();
    std::string appImage = root + "/home/Applications/Tool.AppImage";
    std::string mounted = root + "/home/Applications/Mounted.AppImage";

    FakeSystem() {
        tree.text("dpkg/status",
                  "Package: vim\nStatus: install ok installed\nPriority: optional\nVersion: 2:9.1\n\n");
        tree.text("dpkg/info/vim.list", "/usr/bin/vim.basic\n/usr/share/applications/vim.desktop\n");
    }

    void process(int pid, const std::string& exe, std::string_view environ = {}, std::string_view info = {}) {
        const fs::path base = tree.folder("proc/" + std::to_string(pid));
        fs::create_symlink(exe, base / "exe");
        tree.text("proc/" + std::to_string(pid) + "/environ", environ);
        if (!info.empty())
            tree.text("proc/" + std::to_string(pid) + "/root/.flatpak-info", info);
    }

    static InstalledApp app(AppSourceKind kind, std::string path, std::string name,
                            std::optional<std::string> id = std::nullopt,
                            std::optional<std::string> program = std::nullopt) {
        InstalledApp made{.path = std::move(path), .name = std::move(name), .bundleID = std::move(id)};
        made.kind = kind;
        made.program = std::move(program);
        return made;
    }
};

ReviewItem guarded(const InstalledApp& app) {
    ReviewItem item;
    item.url = FileURL::fromPath(app.path);
    item.requiresNotRunning = UninstallPlan::guards(app);
    return item;
}

// Each kind of app runs by what its processes show: a sandbox's name, a snap's folder, an
// AppImage's file (its own process, or the APPIMAGE= of what it started), the program of its
// package, the program installed by hand. While one runs, its plan's items wait; the others move.
TEST(RunningAppGuards, EveryKindOfAppKeepsItsPlanInPlaceWhileItRuns) {
    FakeSystem s;
    const auto flatpak =
        FakeSystem::app(AppSourceKind::flatpakUser, "/f/org.gnome.Maps", "Maps", "org.gnome.Maps");
    const auto snap = FakeSystem::app(AppSourceKind::snap, "/snap/vlc", "VLC", "vlc");
    const auto appImage = FakeSystem::app(AppSourceKind::appImage, s.appImage, "Tool");
    const auto mounted = FakeSystem::app(AppSourceKind::appImage, s.mounted, "Mounted");
    const auto package = FakeSystem::app(AppSourceKind::package, "/usr/share/applications/vim.desktop", "Vim",
                                         "vim", "/usr/bin/vim");
    const auto manual =
        FakeSystem::app(AppSourceKind::manual, "/home/u/.local/share/applications/tool.desktop", "Hand Tool",
                        "tool", "/opt/tool/bin/tool");
    const auto idle = FakeSystem::app(AppSourceKind::manual, "/usr/local/share/applications/idle.desktop",
                                      "Idle", "idle", "/usr/local/bin/idle");
    const auto idleImage =
        FakeSystem::app(AppSourceKind::appImage, s.root + "/home/Idle.AppImage", "Idle Image");
    const std::vector<InstalledApp> apps{flatpak, snap, appImage, mounted, package, manual, idle, idleImage};
    s.process(101, "/usr/bin/bwrap", {}, "[Application]\nname=org.gnome.Maps\nruntime=runtime/x\n");
    s.process(102, "/snap/vlc/3777/usr/bin/vlc");
    s.process(103, s.appImage);
    s.process(104, "/tmp/.mount_MountedX/AppRun", std::string("HOME=/home/u\0APPIMAGE=", 22) + s.mounted);
    s.process(105, "/usr/bin/vim.basic");
    s.process(106, "/opt/tool/bin/tool");
    s.process(107, "/snap/other-snap/12/bin/other");

    // Before any plan is made the apps are not known: sandboxes, snaps and files still are, so the
    // AppImages' plans hold; a package's or a hand-installed program's waits for the list.
    RunningAppGuards guards(s.proc, s.admin);
    EXPECT_FALSE(guards.knowsApps());
    const auto unlisted = guards.read();
    std::vector<RunningApplication> named;
    std::ranges::copy_if(unlisted, std::back_inserter(named),
                         [](const RunningApplication& r) { return !r.bundleID.starts_with('/'); });
    EXPECT_EQ(named,
              (std::vector<RunningApplication>{
                  {"org.gnome.Maps", "org.gnome.Maps"}, {"other-snap", "other-snap"}, {"vlc", "vlc"}}));
    for (const InstalledApp& app : {appImage, mounted})
        EXPECT_TRUE(Revalidator::blockingApplication(guarded(app), unlisted)) << app.name;
    for (const InstalledApp& app : {package, manual, idleImage})
        EXPECT_FALSE(Revalidator::blockingApplication(guarded(app), unlisted)) << app.name;

    guards.remember(apps);
    EXPECT_TRUE(guards.knowsApps());
    const auto running = guards.read();
    for (const InstalledApp& app : {flatpak, snap, appImage, mounted, package, manual}) {
        const auto blocking = Revalidator::blockingApplication(guarded(app), running);
        ASSERT_TRUE(blocking) << app.name;
        EXPECT_EQ(blocking->name, app.name);
    }
    for (const InstalledApp& app : {idle, idleImage})
        EXPECT_FALSE(Revalidator::blockingApplication(guarded(app), running)) << app.name;
    EXPECT_TRUE(
        std::ranges::any_of(running, [](const RunningApplication& r) { return r.bundleID == "other-snap"; }));

    // The package's program stops: its app's items move again.
    fs::remove_all(s.tree.path("proc/105"));
    EXPECT_FALSE(Revalidator::blockingApplication(guarded(package), guards.read()));
}

// An AppImage's plan holds on its own, whatever the list knows: one dropped on the section (never
// in the catalog's list) and one kept under a linked ~/Applications (its processes show the file
// with links resolved) wait while they run, through their own process (the file itself) or what
// it started ("APPIMAGE=", given either way for a listed one).
TEST(RunningAppGuards, AnAppImagesPlanHoldsWithoutTheListAndThroughLinks) {
    FakeSystem s;
    const std::string image = test::appImageBytes();
    const std::string store = FileSystemEnvironment::realPath(s.root).value() + "/store";
    for (const char* name : {"Dropped", "Carried", "Linked", "Started", "Idle"})
        s.tree.text(std::string("store/") + name + ".AppImage", image);
    s.tree.folder("home");
    s.tree.symlink(store, "home/Applications");
    const std::string linked = s.root + "/home/Applications";

    const AppCatalog catalog{};
    const auto read = [&](const std::string& path) {
        auto app = catalog.readApp(path, InstalledApp::Source::user);
        EXPECT_TRUE(app) << path;
        return app.value_or(InstalledApp{});
    };
    const InstalledApp dropped = read(store + "/Dropped.AppImage");
    const InstalledApp droppedThroughLink = read(linked + "/Carried.AppImage");
    const InstalledApp listedThroughLink = read(linked + "/Linked.AppImage");
    const InstalledApp started = read(store + "/Started.AppImage");
    const InstalledApp idle = read(linked + "/Idle.AppImage");
    s.process(201, "/tmp/.mount_DroppX/AppRun", "APPIMAGE=" + store + "/Dropped.AppImage");
    s.process(202, store + "/Carried.AppImage");
    s.process(203, store + "/Linked.AppImage");
    s.process(204, "/tmp/.mount_StartX/usr/bin/started", "APPIMAGE=" + linked + "/Started.AppImage");

    RunningAppGuards guards(s.proc, s.admin);
    guards.remember({listedThroughLink, started, idle});
    const auto running = guards.read();
    struct Case {
        const InstalledApp& app;
        const char* name;
        bool waits;
    };
    const Case cases[] = {
        {.app = dropped, .name = "Dropped", .waits = true},
        {.app = droppedThroughLink, .name = "Carried", .waits = true},
        {.app = listedThroughLink, .name = "Linked", .waits = true},
        {.app = started, .name = "Started", .waits = true},
        {.app = idle, .name = "Idle", .waits = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blocking = Revalidator::blockingApplication(guarded(c.app), running);
        EXPECT_EQ(blocking.has_value(), c.waits);
        if (blocking) {
            EXPECT_EQ(blocking->name, c.name);
        }
    }
}

// A program of this user that runs, with exactly the environment given, until this ends.
class RunningProgram {
public:
    explicit RunningProgram(std::vector<std::string> environment) : environment_(std::move(environment)) {
        std::vector<char*> envp;
        for (std::string& entry : environment_)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char program[] = "sleep";
        char duration[] = "infinity";
        char* argv[] = {program, duration, nullptr};
        if (::posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, envp.data()) != 0) {
            pid_ = 0;
            return;
        }
        // posix_spawn returns as the new program replaces the old one, a moment before the kernel
        // records where its environment lies: until then /proc shows none.
        const std::string environ = "/proc/" + std::to_string(pid_) + "/environ";
        for (int attempt = 0; attempt < 10000; ++attempt) {
            std::ifstream in(environ);
            if (in.get() != std::char_traits<char>::eof())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool started() const { return pid_ > 0; }

private:
    std::vector<std::string> environment_;
    pid_t pid_ = 0;
};

// An AppImage's runtime adds "APPIMAGE=" after all the environment it was given, which may be
// long: a process with far more than 64 KiB before it still keeps the plan of its AppImage, the
// listed one reached through a link as well as one dropped on the section.
TEST(RunningAppGuards, AnAppImageRunsWhateverTheEnvironmentBeforeItsName) {
    test::TempTree tree;
    const std::string root = FileSystemEnvironment::realPath(tree.root().string()).value();
    tree.text("store/Listed.AppImage", test::appImageBytes());
    tree.text("store/Dropped.AppImage", test::appImageBytes());
    tree.symlink(root + "/store", "linked");
    const AppCatalog catalog{};
    const auto listed = catalog.readApp(root + "/store/Listed.AppImage", InstalledApp::Source::user);
    const auto dropped = catalog.readApp(root + "/store/Dropped.AppImage", InstalledApp::Source::dropped);
    ASSERT_TRUE(listed && dropped);

    struct Case {
        const char* name;
        std::size_t before; // bytes of environment before APPIMAGE=
    };
    const Case cases[] = {
        {.name = "a short environment", .before = 100},
        {.name = "just past 64 KiB", .before = 64 * 1024 + 1},
        {.name = "a long environment", .before = 300 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several variables, as none may pass 128 KiB, then the runtime's own.
        std::vector<std::string> environment{"HOME=/nowhere"};
        for (std::size_t left = c.before; left > 0;) {
            const std::size_t size = std::min<std::size_t>(left, 100 * 1024);
            environment.push_back("FILLER" + std::to_string(environment.size()) + "=" +
                                  std::string(size, 'x'));
            left -= size;
        }
        const RunningProgram listedRuns([&] {
            auto e = environment;
            e.push_back("APPIMAGE=" + root + "/linked/Listed.AppImage");
            return e;
        }());
        const RunningProgram droppedRuns([&] {
            auto e = environment;
            e.push_back("APPIMAGE=" + root + "/store/Dropped.AppImage");
            return e;
        }());
        ASSERT_TRUE(listedRuns.started() && droppedRuns.started());
        RunningAppGuards guards("/proc", tree.path("dpkg").string());
        guards.remember({*listed});
        const auto running = guards.read();
        for (const InstalledApp* app : {&*listed, &*dropped}) {
            const auto blocking = Revalidator::blockingApplication(guarded(*app), running);
            ASSERT_TRUE(blocking) << app->name;
            EXPECT_EQ(blocking->name, app->name);
        }
    }
}

// A value is looked up on disk only when its file name is a listed AppImage's: one listed through
// a link is also known by the file it names, any other value stands only as the process was given it.
TEST(RunningAppGuards, OnlyAValueNamedAsAListedAppImageIsResolved) {
    FakeSystem s;
    const std::string root = FileSystemEnvironment::realPath(s.root).value();
    s.tree.text("store/Tool.AppImage", test::appImageBytes());
    s.tree.text("store/Other.AppImage", test::appImageBytes());
    s.tree.symlink(root + "/store", "linked");
    const auto tool = AppCatalog{}.readApp(root + "/store/Tool.AppImage", InstalledApp::Source::user);
    ASSERT_TRUE(tool);
    s.process(301, "/tmp/.mount_ToolX/usr/bin/tool", "APPIMAGE=" + root + "/linked/Tool.AppImage");
    s.process(302, "/tmp/.mount_OtherX/AppRun", "APPIMAGE=" + root + "/linked/Other.AppImage");

    const auto markers = runningAppMarkers(s.proc, {*tool});
    for (const std::string& known :
         {root + "/linked/Tool.AppImage", root + "/store/Tool.AppImage", root + "/linked/Other.AppImage"})
        EXPECT_TRUE(markers.contains(known)) << known;
    EXPECT_FALSE(markers.contains(root + "/store/Other.AppImage"))
        << "a value no listed AppImage is named by was resolved";
}

// An "APPIMAGE=" value inside a mount whose server never answers (a stale network mount) is
// never waited on, the listed AppImage's name and all: the list and the check before a clean still
// answer, and the listed AppImage, started through a link, still runs.
TEST(RunningAppGuards, AValueInAMountThatNeverAnswersHoldsNothing) {
    FakeSystem s;
    const std::string root = FileSystemEnvironment::realPath(s.root).value();
    s.tree.text("store/Tool.AppImage", test::appImageBytes());
    s.tree.text("store/Idle.AppImage", test::appImageBytes());
    s.tree.symlink(root + "/store", "linked");
    s.tree.folder("remote");
    const AppCatalog catalog{};
    const auto tool = catalog.readApp(root + "/store/Tool.AppImage", InstalledApp::Source::user);
    const auto idle = catalog.readApp(root + "/store/Idle.AppImage", InstalledApp::Source::user);
    ASSERT_TRUE(tool && idle);
    s.process(301, "/tmp/.mount_RemoteX/AppRun", "APPIMAGE=" + root + "/remote/Idle.AppImage");
    s.process(302, "/tmp/.mount_OtherX/AppRun", "APPIMAGE=" + root + "/remote/deep/Other.AppImage");
    s.process(303, "/tmp/.mount_ToolX/usr/bin/tool", "APPIMAGE=" + root + "/linked/Tool.AppImage");

    const int status = test::runWithDeadFuseAt(root + "/remote", [&] {
        RunningAppGuards guards(s.proc, s.admin);
        guards.remember({*tool, *idle});
        const auto running = guards.read();
        if (!Revalidator::blockingApplication(guarded(*tool), running))
            return 10;
        if (Revalidator::blockingApplication(guarded(*idle), running))
            return 11;
        // Each value still stands as given, for a guard that names the file that way.
        const auto markers = runningAppMarkers(s.proc, {*tool, *idle});
        for (const std::string& given : {root + "/remote/Idle.AppImage", root + "/remote/deep/Other.AppImage",
                                         root + "/linked/Tool.AppImage", root + "/store/Tool.AppImage"})
            if (!markers.contains(given))
                return 12;
        return 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";
    EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": the child waited on the mount until its time ran out";
}

} // namespace
} // namespace kelvarin
