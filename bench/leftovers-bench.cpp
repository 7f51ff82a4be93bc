// The leftovers judgement over a fixture home: M folders in ~/.var/app, a stub flatpak listing N apps
// over two installations, a fake /proc with running sandboxes; then the judgement of a real home.
//   leftovers-bench [--apps N] [--entries M] [--home DIR]
// The fixture lives in a folder made under the working folder and is removed at the end. One JSON
// line of medians of 5 warm runs: presence_build_seconds (the stub's list is kept while no
// ".changed" moves), answers_seconds (M combined answers), recheck_seconds (one re-check inside its
// window), recheck_items_seconds (M re-checks after one build), refresh_seconds (one refresh's steps
// off the main thread, the recent-change clock 31 days ahead), gone, kept and total_bytes beside
// du_seconds and du_bytes (`du -s` of the fixture's ~/.var/app); on a machine with Flatpak also
// flatpak_list_seconds. When DIR (default $HOME) holds ~/.var/app, the same refresh over it with
// this system's Flatpak: home_refresh_seconds, home_gone, home_gone_bytes, home_kept,
// home_kept_bytes, home_du_seconds and home_du_bytes.

#include "bench/FlatpakBenchHome.h"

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
using bench::medianSeconds;
using bench::writeFile;

std::int64_t totalBytes(const LeftoverReport& report) {
    std::int64_t total = 0;
    for (const auto& app : report.apps)
        total += app.totalBytes();
    for (const auto& item : report.unidentified)
        total += item.bytes.value_or(0);
    return total;
}

std::int64_t keptBytes(const LeftoverReport& report) {
    std::int64_t total = 0;
    for (const auto& app : report.kept())
        total += app.totalBytes();
    return total;
}

// A scan of a home and its rules, made before the timing: the refresh reads the session's scan.
struct ScannedHome {
    explicit ScannedHome(const std::string& home)
        : result(Scanner().scan(ScanConfiguration(home, 1'000'000, 2))),
          rules(RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{})) {}

    LeftoverReport refresh(const LeftoverSources& sources) const {
        return LeftoverFinder::refresh(sources, {.tree = result.tree,
                                                 .rules = rules,
                                                 .context = {},
                                                 .denied = {},
                                                 .running = sources.running(),
                                                 .moved = {},
                                                 .ignored = {}});
    }

    ScanResult result;
    RuleSet rules;
};

// The same refresh over a real home with this system's Flatpak: what it would offer and keep.
void judgeHome(const std::string& home, nlohmann::json& line) {
    if (!std::filesystem::is_directory(home + "/.var/app"))
        return;
    const LeftoverSources sources = LeftoverSources::live(home);
    const ScannedHome scanned(home);
    LeftoverReport report;
    line["home_refresh_seconds"] = medianSeconds(3, [&] { report = scanned.refresh(sources); });
    line["home_gone"] = report.gone().size();
    line["home_gone_bytes"] = report.goneBytes();
    line["home_kept"] = report.kept().size();
    line["home_kept_bytes"] = keptBytes(report);
    if (const auto usage = bench::diskUsage(home + "/.var/app")) {
        line["home_du_seconds"] = usage->seconds;
        line["home_du_bytes"] = usage->bytes;
    }
}

} // namespace

int main(int argc, char** argv) {
    int apps = 300;
    int entries = 2000;
    std::string realHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--home") {
            realHome = argv[i + 1];
            continue;
        }
        const int value = std::stoi(argv[i + 1]);
        if (option == "--apps")
            apps = value;
        else if (option == "--entries")
            entries = value;
    }
    const auto fixture = bench::FixtureRoot::make("leftovers-bench");
    if (!fixture)
        return 1;
    const std::filesystem::path& root = fixture->path;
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
    writeFile(user + "/.changed", "");
    writeFile(system + "/.changed", "");
    fixture->writeStubFlatpak({system}, rows);
    for (int e = 0; e < entries; ++e) {
        const std::string id = e % 3 == 0 ? "org.example.App" + std::to_string(e % apps)
                                          : "net.gone" + std::to_string(e) + ".Tool";
        writeFile(home + "/.var/app/" + id + "/config/settings", std::string(512, 'x'));
    }
    for (int p = 0; p < 50; ++p)
        writeFile(root / "proc" / std::to_string(1000 + p) / "root/.flatpak-info",
                  "[Application]\nname=org.example.App" + std::to_string(p) + "\n");

    const FlatpakReader reader = fixture->stubReader(home, user);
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
        std::tie(presence, names) = sources.presence(running, installed);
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

    const ScannedHome scanned(home);
    LeftoverReport report;
    const double refresh = medianSeconds(5, [&] { report = scanned.refresh(sources); });

    nlohmann::json line{{"apps", apps},
                        {"entries", entries},
                        {"presence_build_seconds", build},
                        {"answers_seconds", answers},
                        {"recheck_seconds", recheckOne},
                        {"recheck_items_seconds", recheckItems},
                        {"recheck_builds", recheck.builds()},
                        {"refresh_seconds", refresh},
                        {"gone", report.gone().size()},
                        {"kept", report.kept().size()},
                        {"total_bytes", totalBytes(report)}};
    if (const auto usage = bench::diskUsage(home + "/.var/app")) {
        line["du_seconds"] = usage->seconds;
        line["du_bytes"] = usage->bytes;
    }
    if (const auto seconds = bench::machineFlatpakListSeconds())
        line["flatpak_list_seconds"] = *seconds;
    if (!realHome.empty())
        judgeHome(realHome, line);
    std::cout << line.dump() << std::endl;
    return 0;
}
