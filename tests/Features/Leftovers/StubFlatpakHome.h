#pragma once

#include "Cleanup/ItemDate.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::test {

// A home whose Flatpak is a stub under the tree's root, found as the program finds flatpak in the
// system's folders: a user installation in the home, `list` answering the IDs given by `list`, and
// failing while the tree holds "fail". The tree must allow running programs (`toolFolder()`).
struct StubFlatpakHome {
    StubFlatpakHome(TempTree& tree, std::string home)
        : tree(tree), home(std::move(home)), user(this->home + "/.local/share/flatpak") {
        fakeTool(tree, "usr/bin/flatpak",
                 "[ -e " + tree.path("fail").string() +
                     " ] && exit 1\n"
                     "case \"$1\" in\n--installations) ;;\nlist) cat " +
                     tree.path("list").string() + ";;\nesac");
        std::filesystem::create_directories(user + "/app");
        touch(1'000);
        list({});
    }

    // What the stub lists, all in the user installation.
    void list(const std::vector<std::string>& ids) const {
        std::string rows;
        for (const auto& id : ids)
            rows += id + "\tx86_64\tstable\tuser\n";
        tree.text("list", rows);
    }
    void fail() const { tree.text("fail", ""); }
    // An install or uninstall: Flatpak moves the installation's ".changed" time.
    void touch(std::int64_t unixSeconds) const {
        const std::filesystem::path changed = user + "/.changed";
        std::ofstream(changed).flush();
        const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
        ::utimensat(AT_FDCWD, changed.c_str(), times, 0);
    }

    // The live sources over the stub, their clock `now`.
    LeftoverSources sources(std::function<double()> now) const {
        FlatpakPlaces places;
        places.userInstallation = user;
        places.systemInstallation = tree.path("var/lib/flatpak").string();
        places.installationsConfig = tree.path("etc/flatpak/installations.d").string();
        auto reader = std::make_shared<FlatpakReader>(FlatpakReader{
            std::make_shared<ProcessCommandRunner>(),
            ToolLocator{.home = home, .root = FileSystemEnvironment::realPath(tree.root().string()).value()},
            home, *ToolWorkArea::open(tree.path("work")), places});
        auto flatpak = std::make_shared<FlatpakPresence>([reader] { return reader->read(); }, user,
                                                         tree.path("proc").string());
        AppCatalog catalog;
        catalog.places.home = home;
        catalog.places.dataHome = home + "/.local/share";
        catalog.places.flatpakUserInstallation = user;
        // Nothing of the machine's own: its entries and packages would only add installed apps.
        catalog.places.dataDirectories = {tree.path("usr/share").string()};
        catalog.places.dpkgAdmin = tree.path("var/lib/dpkg").string();
        catalog.places.snapDesktop = tree.path("var/lib/snapd/desktop").string();
        catalog.places.appImageFolders = {};
        catalog.places.searchPath = {tree.path("usr/bin").string()};
        catalog.places.handInstalledFolders = {};
        catalog.flatpak = [flatpak] { return flatpak->answer(); };
        return LeftoverSources::over(
            {.home = home,
             .flatpak = flatpak,
             .discover = [catalog] { return catalog.discover(); },
             .now = std::move(now),
             .seenFile = tree.path("seen-apps.json").string(),
             .procRoot = tree.path("proc").string(),
             .osRelease = tree.path("os-release").string(),
             .snapRoot = tree.path("snap").string(),
             .volumeUUID = [](std::string_view) { return std::optional<std::string>("ROOT"); }});
    }

    // Forty days from now, past the 30 days a leftover's data must have stood unchanged.
    static double fortyDaysAhead() {
        return ItemDate::fromTimePoint(std::chrono::system_clock::now()) + 40 * 86'400.0;
    }

    TempTree& tree;
    std::string home;
    std::string user;
};

} // namespace kelvarin::test
