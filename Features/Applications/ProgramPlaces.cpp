/*
 * Finds where the programs of packaged and hand-installed apps lie, in steps from cheap to costly.
 * An absolute program path of a hand-installed app is taken as it is, other names are looked up
 * along the search path, and the misses are gathered so that one read of dpkg's lists can name
 * their owners.
 */
#include "Features/Applications/ProgramPlaces.h"

#include "Rules/DpkgDatabase.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <unordered_set>

namespace kelvarin {

namespace {

bool isPackaged(const InstalledApp& app) {
    return app.kind == AppSourceKind::package || app.kind == AppSourceKind::basePackage ||
           app.kind == AppSourceKind::manual;
}

// The first folder holding a match wins, as in a shell. A name with a slash is refused, since
// joined to a folder it could lead elsewhere.
std::string findProgram(const std::string& name, std::string_view searchPath) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    while (!searchPath.empty()) {
        const std::size_t colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        // "/usr/bin::/bin" gives "/usr/bin", then an empty entry that is skipped, then "/bin";
        // with no colon left the rest becomes empty and the loop ends.
        searchPath = colon == std::string_view::npos ? std::string_view() : searchPath.substr(colon + 1);
        // Only absolute folders: an empty or relative entry would name the working folder.
        if (!folder.starts_with('/'))
            continue;
        std::string candidate(folder);
        if (!candidate.ends_with('/'))
            candidate += '/';
        candidate += name;
        struct stat info {};
        // stat follows links, so a link to a program counts. Folders carry execute bits too, hence
        // the regular file test; an execute bit of owner, group or others is enough.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0)
            return candidate;
    }
    return {};
}

} // namespace

std::map<std::string, ProgramPlace> programPlaces(const std::vector<InstalledApp>& apps,
                                                  const std::string& searchPath,
                                                  const std::string& dpkgAdmin) {
    std::map<std::string, ProgramPlace> places;
    std::unordered_set<std::string> unfound;
    for (const InstalledApp& app : apps) {
        if (!isPackaged(app))
            continue;
        // A program installed by hand lies where its entry starts it, rarely on the search path: the
        // file its size and its running guard are of.
        if (app.kind == AppSourceKind::manual && app.program && app.program->starts_with('/')) {
            places[app.path].program = *app.program;
            continue;
        }
        // A missing execName becomes an empty name, which findProgram answers with nothing, so the
        // app goes on to the dpkg lookup.
        if (std::string program = findProgram(app.execName.value_or(std::string()), searchPath);
            !program.empty())
            places[app.path].program = std::move(program);
        else
            unfound.insert(app.path);
    }
    if (unfound.empty() || dpkgAdmin.empty())
        return places;
    const auto database = DpkgDatabase::read(dpkgAdmin, unfound);
    if (!database)
        return places;
    // The entry is made only once an owner is known, so an app with neither stays out of the map.
    for (const std::string& path : unfound)
        if (const DpkgPackage* owner = database->owner(path))
            places[path].package = owner->name;
    return places;
}

std::string programSearchPath() {
    const char* path = std::getenv("PATH");
    // An empty PATH counts as unset.
    return path && *path ? std::string(path)
                         : std::string("/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games");
}

} // namespace kelvarin
