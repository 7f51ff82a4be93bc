#include "Cleanup/Revalidator.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/Applications/UninstallPlan.h"
#include "tests/Support/TempTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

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

    // Before any plan is made the apps are not known: sandboxes and snaps still are.
    RunningAppGuards guards(s.proc, s.admin);
    EXPECT_FALSE(guards.knowsApps());
    EXPECT_EQ(guards.read(),
              (std::vector<RunningApplication>{
                  {"org.gnome.Maps", "org.gnome.Maps"}, {"other-snap", "other-snap"}, {"vlc", "vlc"}}));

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

} // namespace
} // namespace kelvarin
