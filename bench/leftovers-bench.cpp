// The leftovers judgement over a fixture home: M folders in ~/.var/app, a stub flatpak listing N apps
// over two installations, a fake /proc with running sandboxes.
//   leftovers-bench [--apps N] [--entries M]
// The fixture lives in a folder made under the working folder (a shared /tmp may be noexec, and the
// stub flatpak runs from it) and is removed at the end. One JSON line of medians of 5 warm runs:
// presence_build_seconds (the stub's list is kept while no ".changed" moves), answers_seconds (M
// combined answers), recheck_seconds (one re-check inside its window), recheck_items_seconds (M
// re-checks after one build), refresh_seconds (one refresh's steps off the main thread: installed
// apps, presence, claims, folder index, related apps, finder, the recent-change clock 31 days
// ahead), gone and kept; on a machine with Flatpak also flatpak_list_seconds.

#include "Cleanup/ItemDate.h"
#include "Features/Leftovers/LeftoverFinder.h"
#include "Features/Leftovers/LeftoverRecheck.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/LinuxPlaces.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;

template <typename Body> double medianSeconds(int rounds, Body body) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        body();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::ranges::sort(seconds);
    return seconds[seconds.size() / 2];
}

void write(const std::filesystem::path& path, const std::string& text, bool executable = false) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (executable)
        std::filesystem::permissions(path, std::filesystem::perms(0755));
}

} // namespace

int main(int argc, char** argv) {
    int apps = 300;
    int entries = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::stoi(argv[i + 1]);
        if (option == "--apps")
            apps = value;
        else if (option == "--entries")
            entries = value;
    }
    std::string pattern = (std::filesystem::current_path() / "leftovers-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    const std::string home = (root / "home").string();
    const std::string user = home + "/.local/share/flatpak";
    const std::string system = (root / "var/lib/flatpak").string();

    // N apps over the user and one system installation; every third ~/.var/app folder is theirs.
    std::string rows;
    for (int a = 0; a < apps; ++a) {
        const std::string id = "org.example.App" + std::to_string(a);
        const bool isUser = a % 2 == 0;
        rows += id + "\tx86_64\tstable\t" + (isUser ? "user" : "system") + "\n";
        std::filesystem::create_directories((isUser ? user : system) + "/app/" + id);
    }
    write(user + "/.changed", "");
    write(system + "/.changed", "");
    write(root / "flatpak-list", rows);
    write(root / "usr/bin/flatpak",
          "#!/bin/sh\ncase \"$1\" in\n--installations) echo " + system + ";;\nlist) cat " +
              (root / "flatpak-list").string() + ";;\nesac\n",
          true);
    for (int e = 0; e < entries; ++e) {
        const std::string id = e % 3 == 0 ? "org.example.App" + std::to_string(e % apps)
                                          : "net.gone" + std::to_string(e) + ".Tool";
        write(home + "/.var/app/" + id + "/config/settings", std::string(512, 'x'));
    }
    for (int p = 0; p < 50; ++p)
        write(root / "proc" / std::to_string(1000 + p) / "root/.flatpak-info",
              "[Application]\nname=org.example.App" + std::to_string(p) + "\n");

    const auto area = ToolWorkArea::open(root / "work");
    FlatpakPlaces places;
    places.userInstallation = user;
    places.systemInstallation = system;
    places.installationsConfig = (root / "etc/flatpak/installations.d").string();
    const FlatpakReader reader{std::make_shared<ProcessCommandRunner>(),
                               ToolLocator{.home = home, .root = root.string()}, home, *area, places};
    auto flatpak =
        std::make_shared<FlatpakPresence>([&] { return reader.read(); }, user, (root / "proc").string());
    AppCatalog catalog;
    catalog.places.home = home;
    catalog.places.dataHome = home + "/.local/share";
    catalog.places.flatpakUserInstallation = user;
    catalog.flatpak = [flatpak] { return flatpak->answer(); };
    double now = ItemDate::fromTimePoint(std::chrono::system_clock::now()) + 31 * 86'400.0;
    const LeftoverSources sources =
        LeftoverSources::over({.home = home,
                               .flatpak = flatpak,
                               .discover = [catalog] { return catalog.discover(); },
                               .now = [&now] { return now; },
                               .seenFile = (root / "seen-apps.json").string(),
                               .procRoot = (root / "proc").string()});

    const std::vector<std::string> running = sources.running();
    std::vector<InstalledApp> installed;
    AppPresence presence;
    std::set<std::string> names;
    const double build = medianSeconds(5, [&] {
        installed = sources.installedApps();
        std::tie(presence, names) = AppPresence::build(running, installed, sources.spotlight,
                                                       sources.launchServices, sources.otherDisks);
    });
    std::vector<std::vector<LeftoverCandidate>> candidates;
    for (int e = 0; e < entries; ++e)
        candidates.push_back(LeftoverCandidate::candidates("net.gone" + std::to_string(e) + ".Tool", {}));
    const double answers = medianSeconds(5, [&] {
        for (const auto& one : candidates)
            (void)presence.combinedAnswer(one);
    });

    double recheckNow = 1'000;
    LeftoverRecheck recheck(sources, [&] { return recheckNow; });
    (void)recheck.presence();
    const double recheckOne = medianSeconds(5, [&] { (void)recheck.presence(); });
    const double recheckItems = medianSeconds(5, [&] {
        for (int e = 0; e < entries; ++e)
            (void)recheck.isInstalled(
                AbsentApp{.identifier = "net.gone" + std::to_string(e) + ".Tool", .appGroups = {}});
    });

    const auto scan = Scanner().scan(ScanConfiguration(home, 1'000'000, 2));
    const auto rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    LeftoverReport report;
    const double refresh = medianSeconds(5, [&] {
        const auto apps = sources.installedApps();
        auto [judge, installedNames] =
            AppPresence::build(running, apps, sources.spotlight, sources.launchServices, sources.otherDisks);
        const auto claims = LeftoverClaims::build(scan.tree, rules, MatchContext{});
        const FolderIndex index(scan.tree, rules, {});
        const auto related = RelatedApps::build(apps);
        report = LeftoverFinder::run(
            {.index = index,
             .rules = rules,
             .presence = judge,
             .installedNames = std::move(installedNames),
             .isClaimed =
                 [&](const std::string& path) { return claims.isClaimed(path, {}, IgnoredFolders{}); },
             .recentChange = sources.recentChange,
             .related = related});
    });

    nlohmann::json line{{"apps", apps},
                        {"entries", entries},
                        {"presence_build_seconds", build},
                        {"answers_seconds", answers},
                        {"recheck_seconds", recheckOne},
                        {"recheck_items_seconds", recheckItems},
                        {"recheck_builds", recheck.builds()},
                        {"refresh_seconds", refresh},
                        {"gone", report.gone().size()},
                        {"kept", report.kept().size()}};
    if (auto real = FlatpakReader::standard(std::make_shared<ProcessCommandRunner>());
        real && real->places.anyInstallationExists())
        line["flatpak_list_seconds"] = medianSeconds(5, [&] { (void)real->read(); });
    std::cout << line.dump() << std::endl;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
