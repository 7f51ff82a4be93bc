// The application catalog and the footprints over a fixture system, or the catalog of this machine.
//   apps-bench [--entries N] [--packages P] [--apps A]   fixture: N desktop entries, P dpkg packages,
//                                                        A applications' footprints over 2,000 entries
//   apps-bench --list                                    this machine's applications, one a line,
//                                                        with the version and the last use known
//   apps-bench --model                                   the Applications section over the fixture:
//                                                        shown to its first rows (discovery and apply)
//   apps-bench --icons                                   300 list icons resolved on a worker thread
//   apps-bench --running [--processes N]                 the running set read over a fixture /proc of
//                                                        N processes (500) and over this machine's
// The fixture lives in a folder made under the working folder (a shared /tmp may be noexec, and a
// stub flatpak runs from it) and is removed at the end. One JSON line: discovery_seconds and
// footprint_seconds (medians of 5 warm runs), apps, items, plan_seconds (every footprint app's
// uninstall plan) and model_apply_seconds (the rows derived when one footprint result lands); on a
// machine with dpkg also dpkg_read_seconds for its own database, and with flatpak
// flatpak_list_seconds.

#include "bench/FlatpakBenchHome.h"

#include "Features/Applications/ApplicationsModel.h"
#include "Features/Applications/ApplicationsRows.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/Applications/UninstallPlan.h"
#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/AppCatalog.h"
#include "Rules/AppFootprint.h"
#include "Rules/DpkgDatabase.h"
#include "Rules/LinuxPlaces.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvarin;
using bench::medianSeconds;
using bench::writeFile;

std::string appImage() {
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    bytes += "AI";
    bytes.push_back('\x02');
    bytes.append(4096, '\0');
    return bytes;
}

int list() {
    auto catalog = defaultAppCatalog(FlatpakReader::standard(std::make_shared<ProcessCommandRunner>()));
    for (const InstalledApp& app : catalog.discover()) {
        std::cout << name(app.kind) << '\t' << name(app.source) << '\t' << app.name << '\t' << app.path;
        std::cout << '\t' << app.version.value_or("-");
        if (app.lastUsed) {
            const std::time_t seconds = app.lastUsed->time_since_epoch().count();
            std::tm parts{};
            char text[32] = {};
            if (::gmtime_r(&seconds, &parts) &&
                std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts))
                std::cout << "\tlast used " << text;
        }
        std::cout << '\n';
    }
    return 0;
}

// 300 applications' list icons, a third each an absolute file, a theme name only a Flatpak export
// folder holds and an AppImage's integration icon, asked of the icon provider on a worker thread
// after one icon warmed the theme. One JSON line: icons, resolved, icons_seconds.
int icons(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    std::string pattern = (std::filesystem::current_path() / "apps-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path root = pattern;
    const std::string data = (root / "data").string();
    const std::string installation = (root / "flatpak").string();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("FLATPAK_USER_DIR", installation.c_str(), 1);
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const auto picture = [](const std::filesystem::path& path, int side) {
        std::filesystem::create_directories(path.parent_path());
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        image.save(QString::fromStdString(path.string()), "PNG");
    };
    writeFile(root / "flatpak/exports/share/icons/hicolor/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=128x128/apps\n\n[128x128/apps]\nSize=128\n"
              "Context=Applications\nType=Threshold\n");
    std::vector<InstalledApp> apps;
    for (int a = 0; a < 300; ++a) {
        InstalledApp app;
        const std::string id = "org.example.App" + std::to_string(a);
        if (a % 3 == 0) {
            app.kind = AppSourceKind::manual;
            app.path = (root / "opt" / id / (id + ".desktop")).string();
            app.icon = (root / "opt" / id / "icon.png").string();
            picture(app.icon, 128);
        } else if (a % 3 == 1) {
            app.kind = AppSourceKind::flatpakUser;
            app.path = installation + "/app/" + id + "/x86_64/stable";
            app.icon = id;
            picture(root / "flatpak/exports/share/icons/hicolor/128x128/apps" / (id + ".png"), 128);
        } else {
            app.kind = AppSourceKind::appImage;
            app.path = (root / "home/Applications" / (id + ".AppImage")).string();
            writeFile(app.path, appImage());
            app.integrationID = AppCatalog::integrationID(app.path);
            picture(std::filesystem::path(data) / "icons/hicolor/128x128/apps" /
                        ("appimagekit_" + *app.integrationID + "_app.png"),
                    128);
        }
        std::filesystem::create_directories(std::filesystem::path(app.path).parent_path());
        apps.push_back(std::move(app));
    }
    AppIconRegistry::shared().remember(apps);
    // Icon folders changed in the last two seconds are listed again for every icon; a system's
    // are older.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    FileIconProvider provider;
    const auto request = [&](const InstalledApp& app) {
        QSize size;
        const QString source = FileIconProvider::appSource(app.path);
        return provider.requestImage(source.mid(QStringLiteral("image://fileicon/").size()), &size, {});
    };
    int resolved = 0;
    double seconds = 0;
    double cpuSeconds = 0; // the worker's own CPU time, which a loaded machine stretches less
    const auto threadCPU = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    std::map<std::string, double> byKind; // where the time goes: files, theme names, AppImages
    std::thread worker([&] {
        (void)request(apps.front()); // the theme warms up once
        const auto start = std::chrono::steady_clock::now();
        const double startCPU = threadCPU();
        for (std::size_t a = 1; a < apps.size(); ++a) {
            const auto before = std::chrono::steady_clock::now();
            resolved += request(apps[a]).width() > 1 ? 1 : 0;
            byKind[std::string(name(apps[a].kind))] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = threadCPU() - startCPU;
    });
    worker.join();
    std::cout << nlohmann::json{{"icons", apps.size() - 1},
                                {"resolved", resolved},
                                {"icons_seconds", seconds},
                                {"icons_cpu_seconds", cpuSeconds},
                                {"seconds_by_kind", byKind}}
                     .dump()
              << std::endl;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}

// The running set as `refreshRunning` reads it: over a fixture /proc of `processes` processes of this
// user (each a program link, an environment of 40 variables, a tenth Flatpak sandboxes, a tenth
// AppImages), then over this machine's /proc. One JSON line: processes, markers,
// running_seconds (median of 5), proc_processes, proc_running_seconds.
int running(int processes) {
    const auto fixture = bench::FixtureRoot::make("apps-bench");
    if (!fixture)
        return 1;
    const std::filesystem::path proc = fixture->path / "proc";
    for (int p = 1; p <= processes; ++p) {
        const std::filesystem::path base = proc / std::to_string(1000 + p);
        std::string environment;
        for (int v = 0; v < 40; ++v)
            environment += "VARIABLE_" + std::to_string(v) + "=" + std::string(40, 'v') + '\0';
        if (p % 10 == 3)
            environment += "APPIMAGE=/home/user/Applications/Tool" + std::to_string(p) + ".AppImage" + '\0';
        writeFile(base / "environ", environment);
        if (p % 10 == 7)
            writeFile(base / "root/.flatpak-info", "[Application]\nname=org.example.App" + std::to_string(p) +
                                                       "\nruntime=runtime/org.example.Platform/x86_64/46\n");
        else
            std::filesystem::create_directories(base / "root");
        std::filesystem::create_symlink("/usr/bin/program" + std::to_string(p % 60), base / "exe");
    }
    std::size_t markers = 0;
    const double fixtureSeconds =
        medianSeconds(5, [&] { markers = runningAppMarkers(proc.string()).size(); });
    std::size_t own = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            ::stat(entry.path().c_str(), &info) == 0 && info.st_uid == ::geteuid())
            ++own;
    }
    const double procSeconds = medianSeconds(5, [&] { (void)runningAppMarkers("/proc"); });
    std::cout << nlohmann::json{{"processes", processes},
                                {"markers", markers},
                                {"running_seconds", fixtureSeconds},
                                {"proc_processes", own},
                                {"proc_running_seconds", procSeconds}}
                     .dump()
              << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int entries = 2000;
    int packages = 3000;
    int apps = 300;
    bool model = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--list")
            return list();
        if (option == "--icons")
            return icons(argc, argv);
        if (option == "--running")
            return running(i + 2 < argc && std::string(argv[i + 1]) == "--processes" ? std::stoi(argv[i + 2])
                                                                                     : 500);
        if (option == "--model") {
            model = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr
                << "usage: apps-bench [--entries N] [--packages P] [--apps A] [--model] | --list | --icons | "
                   "--running [--processes N]\n";
            return 2;
        }
        const int value = std::stoi(argv[++i]);
        if (option == "--entries")
            entries = value;
        else if (option == "--packages")
            packages = value;
        else if (option == "--apps")
            apps = value;
    }

    const auto fixture = bench::FixtureRoot::make("apps-bench");
    if (!fixture)
        return 1;
    const std::filesystem::path& root = fixture->path;
    const std::string home = (root / "home").string();

    // Desktop entries: half owned by packages, a tenth hand-installed, the rest strays.
    AppCatalog::Places places;
    places.home = home;
    places.dataHome = home + "/.local/share";
    places.dataDirectories = {(root / "usr/share").string()};
    places.flatpakUserInstallation = places.dataHome + "/flatpak";
    places.dpkgAdmin = (root / "var/lib/dpkg").string();
    places.snapDesktop = (root / "var/lib/snapd/desktop").string();
    places.appImageFolders = {home + "/Applications"};
    places.searchPath = {(root / "usr/bin").string()};
    places.handInstalledFolders = {(root / "opt").string()};
    std::string status;
    for (int p = 0; p < packages; ++p) {
        const std::string package = "pkg" + std::to_string(p);
        status += "Package: " + package +
                  "\nStatus: install ok installed\nPriority: " + (p % 7 == 0 ? "required" : "optional") +
                  "\nInstalled-Size: " + std::to_string(100 + p) + "\nVersion: 1." + std::to_string(p) +
                  "\n\n";
        std::string files;
        for (int f = 0; f < 30; ++f)
            files += (root / "usr/share" / package / ("file" + std::to_string(f))).string() + "\n";
        if (p < entries / 2)
            files += (root / "usr/share/applications" / (package + ".desktop")).string() + "\n" +
                     (root / "usr/bin" / package).string() + "\n";
        writeFile(root / "var/lib/dpkg/info" / (package + ".list"), files);
    }
    writeFile(root / "var/lib/dpkg/status", status);
    for (int e = 0; e < entries; ++e) {
        const bool owned = e < entries / 2 && e < packages;
        const std::string id = owned ? "pkg" + std::to_string(e) : "app" + std::to_string(e);
        const std::string program =
            e % 10 == 0 && !owned ? (root / "opt" / id / id).string() : (root / "usr/bin" / id).string();
        writeFile(program, "#!/bin/sh\n", true);
        writeFile(root / "usr/share/applications" / (id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=App " + std::to_string(e) + "\nExec=" + program +
                      " %U\n");
    }
    for (int a = 0; a < 20; ++a)
        writeFile(home + "/Applications/Tool" + std::to_string(a) + ".AppImage", appImage());

    // A stub flatpak over a user installation.
    std::filesystem::create_directories(places.flatpakUserInstallation);
    std::string rows;
    for (int f = 0; f < 50; ++f)
        rows += "org.example.App" + std::to_string(f) + "\tx86_64\tstable\tuser\n";
    fixture->writeStubFlatpak({}, rows);
    FlatpakReader reader = fixture->stubReader(home, places.flatpakUserInstallation);
    // Each Flatpak app's size, one run of the stub, as the section asks it once its rows show.
    const auto bundleSize = [&reader](const InstalledApp& app) -> std::optional<std::int64_t> {
        const auto row = FlatpakRow::ofRef(app.ref, app.flatpakInstallation);
        return row ? reader.installedBytes(*row) : std::nullopt;
    };
    const auto unsized = [](const std::vector<InstalledApp>& apps) {
        return std::ranges::count_if(
            apps, [](const InstalledApp& app) { return !app.ref.empty() && !app.bundleBytes; });
    };
    AppCatalog catalog;
    catalog.places = places;
    catalog.flatpak = [&] { return reader.read(); };

    std::vector<InstalledApp> found;
    if (model) {
        // The section shown: discovery on the model's worker, then its rows applied on this thread.
        QCoreApplication application(argc, argv);
        const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        ScanSession::Dependencies sessionDeps = ScanSession::Dependencies::production(home, rules);
        sessionDeps.quick.reset();
        ScanSession session(home, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(sessionDeps));
        std::vector<double> firstRows, filled;
        for (int round = 0; round < 5; ++round) {
            ApplicationsModel::Dependencies deps;
            deps.discover = [&] { return catalog.discover(); };
            deps.bundleSize = bundleSize;
            ApplicationsModel section(session, nullptr, std::move(deps));
            const auto start = std::chrono::steady_clock::now();
            const auto since = [&] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            section.setRunning(true);
            while (section.isLoadingApps() || section.rowCount() == 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            firstRows.push_back(since());
            found = section.apps();
            // Then the sizes, filled in after the rows.
            while (unsized(section.apps()) != 0 && section.isBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            filled.push_back(since());
        }
        std::ranges::sort(firstRows);
        const double shown = firstRows[firstRows.size() / 2];
        std::ranges::sort(filled);
        std::cout << nlohmann::json{{"entries", entries},
                                    {"packages", packages},
                                    {"apps", found.size()},
                                    {"first_rows_seconds", shown},
                                    {"sizes_filled_seconds", filled[filled.size() / 2]}}
                         .dump()
                  << std::endl;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        return 0;
    }
    const double discovery = medianSeconds(5, [&] { found = catalog.discover(); });
    // The stub's two runs alone (installations and list): process start-up, which a loaded machine
    // stretches most.
    const double stub = medianSeconds(5, [&] { (void)reader.read(); });
    // The sizes after discovery: one stub run per Flatpak app, four at a time, as the section asks.
    const double sizes = medianSeconds(5, [&] {
        std::atomic<std::size_t> next = 0;
        const auto ask = [&] {
            for (std::size_t a = next++; a < found.size(); a = next++)
                if (!found[a].ref.empty())
                    (void)bundleSize(found[a]);
        };
        std::vector<std::jthread> lanes;
        for (int lane = 0; lane < 4; ++lane)
            lanes.emplace_back(ask);
    });

    // Footprints: A applications over rule folders holding 2,000 entries, a fifth of them theirs.
    const std::vector<std::string> folders = {".config", ".local/share", ".cache", ".local/state",
                                              ".var/app"};
    for (int e = 0; e < 2000; ++e) {
        const std::string folder = folders[static_cast<std::size_t>(e) % folders.size()];
        const std::string name =
            e % 5 == 0 ? "org.example.App" + std::to_string(e % apps) : "other" + std::to_string(e);
        writeFile(std::filesystem::path(home) / folder / name / "data", std::string(512, 'x'));
    }
    std::vector<InstalledApp> footprintApps;
    for (int a = 0; a < apps; ++a) {
        InstalledApp app;
        app.kind = a % 3 == 0 ? AppSourceKind::package : AppSourceKind::flatpakUser;
        app.path =
            places.flatpakUserInstallation + "/app/org.example.App" + std::to_string(a) + "/x86_64/stable";
        app.bundleID = "org.example.App" + std::to_string(a);
        app.desktopID = app.bundleID;
        app.execName = "app" + std::to_string(a);
        footprintApps.push_back(std::move(app));
    }
    const auto scan = Scanner().scan(ScanConfiguration(home, 1'000'000, 2));
    const auto rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    std::size_t items = 0;
    const double footprint = medianSeconds(5, [&] {
        const auto built = AppFootprint::build(footprintApps, scan.tree, rules, {});
        items = 0;
        for (const auto& [path, print] : built)
            items += print.items.size();
    });

    // Every footprint app's uninstall plan, as the model builds one off the main thread.
    const auto footprints = AppFootprint::build(footprintApps, scan.tree, rules, {});
    const AppRemoval removal{.home = home,
                             .user = ::geteuid(),
                             .packageOwns = {},
                             .installations = {places.flatpakUserInstallation}};
    const double plans = medianSeconds(5, [&] {
        for (const InstalledApp& app : footprintApps)
            if (const auto found = footprints.find(app.path); found != footprints.end())
                (void)UninstallPlan::build(app, found->second.items, std::chrono::system_clock::now(), {},
                                           removal);
    });
    // What the main thread does when one footprint result lands: the rows derived again.
    std::size_t shownRows = 0;
    const double apply = medianSeconds(5, [&] {
        shownRows =
            ApplicationsRows::rows(footprintApps, &footprints, {}, nullptr, ApplicationsQuery{}).size();
    });

    nlohmann::json line{{"entries", entries},
                        {"packages", packages},
                        {"apps", found.size()},
                        {"discovery_seconds", discovery},
                        {"flatpak_stub_seconds", stub},
                        {"sizes_seconds", sizes},
                        {"footprint_apps", apps},
                        {"footprint_seconds", footprint},
                        {"items", items},
                        {"plan_seconds", plans},
                        {"model_apply_seconds", apply},
                        {"rows", shownRows}};
    // This machine's own package database, read for its own desktop entries.
    struct stat info {};
    if (::stat("/var/lib/dpkg/status", &info) == 0) {
        std::unordered_set<std::string> wanted;
        std::error_code error;
        for (std::filesystem::directory_iterator it("/usr/share/applications", error), end;
             !error && it != end; it.increment(error))
            wanted.insert(it->path().string());
        line["dpkg_read_seconds"] =
            medianSeconds(5, [&] { (void)DpkgDatabase::read("/var/lib/dpkg", wanted); });
        line["dpkg_packages"] = DpkgDatabase::read("/var/lib/dpkg", {})->packages().size();
    }
    if (const auto seconds = bench::machineFlatpakListSeconds())
        line["flatpak_list_seconds"] = *seconds;
    std::cout << line.dump() << std::endl;
    return 0;
}
