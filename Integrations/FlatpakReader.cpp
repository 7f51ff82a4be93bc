/*
 * Lists installed Flatpak applications and snaps by running their command-line tools, and joins
 * both readers with the desktop's usage records into an application catalog. A read checks on disk
 * that there is something to list, finds the tool, runs it and hands its whole output to a parser.
 * A read that fails at any of these steps gives none, not an empty list, so "no answer" stays
 * distinct from "nothing installed". The folders taken from the environment are also passed on to
 * the flatpak runs, so that the tool and the checks here look at the same places.
 */
#include "Integrations/FlatpakReader.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Persistence/KdeActivityDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kelvarin {

namespace {

constexpr std::string_view kLog = "applications";
// An installations.d file names a few folders.
constexpr std::size_t kConfigLimit = 1024 * 1024;

// True only for a folder, with links followed. The test for an empty path covers a place that was
// never set.
bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Looks at names alone and opens no file. An unreadable folder counts as holding none.
bool holdsConfigFile(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name).ends_with(".conf")) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// A relative value is treated as unset, since its meaning would depend on the working directory.
// The pointer belongs to the environment, so callers copy the text before the environment can
// change.
const char* absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Where a tool keeps its cache while it answers. Flatpak caches the system installations in
// $XDG_CACHE_HOME for a user who may not write them: in the run's own work folder that cache goes
// with the run, and a look leaves nothing in the home.
enum class ToolCache { home, workFolder };

// The standard output of one finished run that exited 0, whole; none with the reason logged.
std::optional<std::string> toolOutput(CommandRunning& runner, const ToolLaunch& launch,
                                      const std::string& home, const ToolWorkArea& workArea,
                                      const std::map<std::string, std::string>& variables,
                                      const std::vector<std::string>& arguments,
                                      CommandRunning::Duration timeout, ToolCache cache = ToolCache::home) {
    const std::string tool = std::filesystem::path(launch.executable).filename().string();
    auto context = ToolEnvironment::context(launch, home, workArea, variables);
    if (!context) {
        logError(kLog, tool + " could not be run: " + context.error());
        return std::nullopt;
    }
    // Changes the context of this run alone; the program's own environment stays as it is. Without
    // an environment or a work folder in the context, the variable is not set.
    if (cache == ToolCache::workFolder && context->environment && context->currentDirectory)
        (*context->environment)["XDG_CACHE_HOME"] = context->currentDirectory->string();
    const CommandRun result = runner.execute(launch.executable, arguments, *context, timeout);
    // Both conditions are needed: the output is dereferenced right below.
    if (result.kind() != CommandRun::Kind::finished || !result.output()) {
        logError(kLog, tool + " did not finish");
        return std::nullopt;
    }
    const CommandOutput& output = *result.output();
    // Truncated output is refused even with exit status 0: a list cut short would parse well and
    // silently miss applications.
    if (output.exitStatus != 0 || output.truncated) {
        logError(kLog, tool + " failed: " + withoutURLCredentials(output.standardError));
        return std::nullopt;
    }
    return output.standardOutput;
}

std::string_view withoutTrailingSlashes(std::string_view path) {
    // The size test keeps the root: "/" stays "/", while "/srv/apps//" becomes "/srv/apps". The
    // result is a view into the caller's text.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The options of a list of every system installation and no user one: the default installation,
// then each configured one by its name. None when Flatpak knows an installation (`known`, from
// `--installations`) that the configuration does not name to us: the list would leave its apps
// out, and they would look uninstalled.
std::optional<std::vector<std::string>> systemInstallationOptions(const FlatpakPlaces& places,
                                                                  const std::vector<std::string>& known) {
    std::vector<std::string> options{"--system"};
    std::vector<std::string_view> named{withoutTrailingSlashes(places.systemInstallation)};
    // Kept in a local that no longer changes, because `named` holds views into its paths. A
    // temporary here, or a later insertion, would leave those views dangling.
    const std::vector<FlatpakInstallation> configured = places.configuredInstallations();
    for (const FlatpakInstallation& installation : configured) {
        // An ID that is empty or holds a control character cannot be passed as an option, and
        // skipping it would shorten the list, so the whole request is refused. The cast keeps
        // UTF-8 bytes from 0x80 up from comparing as negative numbers where char is signed.
        if (installation.id.empty() ||
            std::ranges::any_of(installation.id, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return std::nullopt;
        options.push_back("--installation=" + installation.id);
        named.push_back(withoutTrailingSlashes(installation.path));
    }
    // With "/srv/apps" known to Flatpak but in no configuration file, this gives none. Trailing
    // slashes are removed on both sides, so "/srv/apps/" and "/srv/apps" match.
    for (const std::string& path : known) {
        if (std::ranges::find(named, withoutTrailingSlashes(path)) == named.end())
            return std::nullopt;
    }
    return options;
}

} // namespace

// A variable that is unset or not absolute leaves the member at its default. Each one that is used
// also goes into `variables`, which the tool runs receive.
FlatpakPlaces FlatpakPlaces::fromEnvironment() {
    FlatpakPlaces places;
    const std::string dataHome = FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share");
    if (!dataHome.empty())
        places.variables["XDG_DATA_HOME"] = dataHome;
    // This variable takes precedence over the data folder. The tool gets the value as it was set,
    // while the path used here goes through `inResolvedHome`.
    if (const char* user = absoluteVariable("FLATPAK_USER_DIR")) {
        places.userInstallation = FileSystemEnvironment::inResolvedHome(user);
        places.variables["FLATPAK_USER_DIR"] = user;
    } else if (!dataHome.empty()) {
        places.userInstallation = dataHome + "/flatpak";
    }
    if (const char* system = absoluteVariable("FLATPAK_SYSTEM_DIR")) {
        places.systemInstallation = system;
        places.variables["FLATPAK_SYSTEM_DIR"] = system;
    }
    // The variable names the parent folder: "/opt/conf" makes this read
    // "/opt/conf/installations.d", while the tool is still given "/opt/conf".
    if (const char* config = absoluteVariable("FLATPAK_CONFIG_DIR")) {
        places.installationsConfig = std::string(config) + "/installations.d";
        places.variables["FLATPAK_CONFIG_DIR"] = config;
    }
    return places;
}

bool FlatpakPlaces::anyInstallationExists() const {
    // A configuration file is enough, because the installation it names may lie in a folder not
    // known here.
    return exists(userInstallation) || exists(systemInstallation) || holdsConfigFile(installationsConfig);
}

bool FlatpakPlaces::userInstallationExists() const {
    return exists(userInstallation);
}

std::vector<FlatpakInstallation> FlatpakPlaces::configuredInstallations() const {
    std::vector<std::string> files;
    // A folder that is missing or cannot be opened gives no files and so no configured
    // installations.
    if (DIR* listing = ::opendir(installationsConfig.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::string_view(entry->d_name).ends_with(".conf"))
                files.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    // readdir promises no order; sorting makes the installations, and the options built from them,
    // come out alike each time.
    std::ranges::sort(files);
    std::vector<FlatpakInstallation> installations;
    for (const std::string& file : files) {
        const auto text =
            WholeFile::readRegular(AT_FDCWD, (installationsConfig + "/" + file).c_str(), kConfigLimit);
        // A file that cannot be read is skipped without an error. `systemInstallationOptions`
        // notices the gap when Flatpak itself names an installation that is absent from this
        // result.
        if (!text)
            continue;
        for (FlatpakInstallation& installation : FlatpakFacts::parseInstallationsConfig(*text))
            installations.push_back(std::move(installation));
    }
    return installations;
}

std::optional<AppCatalog::FlatpakAnswer> FlatpakReader::read() const {
    // Spares a tool run on a machine without Flatpak.
    if (!places.anyInstallationExists())
        return std::nullopt;
    const auto launches = locator.candidates({"flatpak"}, locator.flatpakPlaces(), false);
    if (launches.empty()) {
        logInfo(kLog,
                "Flatpak installations exist but no flatpak tool was found; Flatpak apps are not listed");
        return std::nullopt;
    }
    // One launch serves both runs below, so the installations and the list come from the same
    // tool.
    const ToolLaunch& launch = launches.front();
    const auto run = [&](const std::vector<std::string>& arguments) {
        return toolOutput(*runner, launch, home, workArea, places.variables, arguments, timeout,
                          ToolCache::workFolder);
    };
    // The result is needed twice: to check the options below, and in the answer, where
    // `FlatpakPresence` takes the folders whose change times it watches.
    const auto installations = run({"--installations"});
    if (!installations)
        return std::nullopt;
    auto systemInstallations = FlatpakFacts::parseInstallations(*installations);
    std::vector<std::string> list{"list"};
    // A list of every installation opens the user's as well, and makes it when it is missing.
    if (!places.userInstallationExists()) {
        // Reached only without a user installation, so naming the system ones leaves nothing out.
        const auto options = systemInstallationOptions(places, systemInstallations);
        if (!options) {
            logError(kLog, "flatpak names an installation its configuration does not; Flatpak apps are not "
                           "listed");
            return std::nullopt;
        }
        list.insert(list.end(), options->begin(), options->end());
    }
    // With a configured installation "extra" and no user one, the arguments become: list --system
    // --installation=extra --app --columns=... The columns and their order must agree with what
    // `parseList` reads.
    list.insert(list.end(), {"--app", "--columns=application,arch,branch,installation"});
    const auto listed = run(list);
    if (!listed)
        return std::nullopt;
    auto rows = FlatpakFacts::parseList(*listed);
    // Output that cannot be parsed gives none as a whole, so no partial list gets out.
    if (!rows) {
        logError(kLog, "flatpak's list could not be read");
        return std::nullopt;
    }
    return AppCatalog::FlatpakAnswer{std::move(*rows), std::move(systemInstallations)};
}

// Starts one tool run per call, so asking for many rows costs as many processes. None means the
// size is unknown, not zero.
std::optional<std::int64_t> FlatpakReader::installedBytes(const FlatpakRow& row) const {
    const auto option = row.installationOption();
    // Without an option for the row's installation the question could be answered from another one
    // that holds the same application, so it is not asked.
    if (!option || !places.anyInstallationExists())
        return std::nullopt;
    const auto launches = locator.candidates({"flatpak"}, locator.flatpakPlaces(), false);
    if (launches.empty())
        return std::nullopt;
    const std::string ref = row.ref();
    // The ref is requested in the output as well as the size, and the same ref goes to the parser
    // to match against.
    const auto info =
        toolOutput(*runner, launches.front(), home, workArea, places.variables,
                   {"info", *option, "--show-ref", "--show-size", ref}, timeout, ToolCache::workFolder);
    return info ? FlatpakFacts::parseInfoSize(*info, ref) : std::nullopt;
}

std::optional<std::vector<SnapRow>> SnapReader::read() const {
    if (!exists(snapRoot))
        return std::nullopt;
    const auto launches = locator.candidates({"snap"}, locator.flatpakPlaces(), false);
    if (launches.empty()) {
        logInfo(kLog, "snaps are mounted but no snap tool was found; snaps are not listed");
        return std::nullopt;
    }
    // Unlike the flatpak runs, this passes no extra variables and leaves the cache setting alone.
    const auto listed = toolOutput(*runner, launches.front(), home, workArea, {}, {"list"}, timeout);
    if (!listed)
        return std::nullopt;
    auto rows = SnapFacts::parseList(*listed);
    // Just logs: the empty result is returned below as it is, so the caller sees no answer.
    if (!rows)
        logError(kLog, "snap's list could not be read");
    return rows;
}

// Gives none when there is no shared work area for the home folder, as the tool runs need one.
std::optional<FlatpakReader> FlatpakReader::standard(std::shared_ptr<CommandRunning> runner) {
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    const auto& area = ToolWorkArea::shared(home);
    if (!area)
        return std::nullopt;
    return FlatpakReader{std::move(runner), ToolLocator{home}, home, *area, FlatpakPlaces::fromEnvironment()};
}

// Uses the places of the real environment; the overload below takes them from the caller.
AppCatalog defaultAppCatalog(std::optional<FlatpakReader> reader) {
    return defaultAppCatalog(std::move(reader), AppCatalog::Places::fromEnvironment());
}

AppCatalog defaultAppCatalog(std::optional<FlatpakReader> reader, AppCatalog::Places places) {
    AppCatalog catalog;
    catalog.places = std::move(places);
    // Without a reader both lists keep the catalog's defaults, while the usage records are still
    // set up below.
    if (reader) {
        // snapd's list, from the same system folders, with nothing of ours passed on.
        catalog.snaps = [snap = SnapReader{reader->runner, reader->locator, reader->home, reader->workArea,
                                           catalog.places.snapRoot}] { return snap.read(); };
        // Must stay after the snap reader, which copies its members from `reader`; this move
        // empties it.
        catalog.flatpak = [reader = std::move(*reader)] { return reader.read(); };
    }
    // A copy for the lambda to capture: `catalog` is a local, and a reference to it would dangle
    // once this function returns.
    const std::string dataHome = catalog.places.dataHome;
    catalog.usage = [dataHome]() -> AppUsage {
        // With an empty data folder the paths below would start at the file system's root.
        if (dataHome.empty())
            return {};
        // Read on each call, not when the catalog is made, so the usage is current. A missing
        // GNOME file gives empty records, and the KDE ones are still merged in.
        const auto text = WholeFile::read(AT_FDCWD, (dataHome + "/gnome-shell/application_state").c_str());
        AppUsage usage = text ? AppUsageRecords::parseGnomeApplicationState(*text) : AppUsage{};
        AppUsageRecords::merge(usage, AppUsageRecords::fromKdeResources(KdeActivityDatabase::applicationUses(
                                          KdeActivityDatabase::location(dataHome))));
        return usage;
    };
    return catalog;
}

} // namespace kelvarin
