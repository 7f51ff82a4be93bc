/*
 * Gathers the folders that get special treatment inside a home and expresses most of them relative
 * to it. current collects the running user's settings and mounted disks, then hands them to make,
 * which builds the result from its arguments and the place table. Each candidate goes through
 * relativeToHome, which drops what lies outside the home, and mostly through addOnce, which drops
 * repeats. The trash folders of the disks are the exception and stay absolute.
 */
#include "Features/Resources/HomePlaces.h"

#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/LinuxPlaces.h"

#include <algorithm>
#include <filesystem>

namespace kelvarin {

namespace {

constexpr std::string_view kUserLibraryID = "appdata.user-library";
constexpr std::string_view kCacheID = "appdata.xdg-cache";

// A rule-path text ("~/x" or absolute) as a folder relative to the home, or none outside it.
std::optional<std::string> relativeToHome(std::string_view text, std::string_view liveHome) {
    // With the home /home/u, both "~/dl/" and "/home/u/dl" give "dl", while /home/u2/dl gives
    // none. liveHome must have no trailing slash, or the check for a slash right after it fails.
    std::string_view rest;
    if (text.starts_with("~/")) {
        rest = text.substr(2);
    } else if (!liveHome.empty() && liveHome != "/" && text.size() > liveHome.size() + 1 &&
               text.starts_with(liveHome) && text[liveHome.size()] == '/') {
        rest = text.substr(liveHome.size() + 1);
    } else {
        return std::nullopt;
    }
    // Trailing slashes would make one folder look like two different entries to addOnce.
    while (rest.ends_with('/'))
        rest.remove_suffix(1);
    // The home itself is no entry; an empty relative path would stand for all of it.
    if (rest.empty())
        return std::nullopt;
    return std::string(rest);
}

void addOnce(std::vector<std::string>& list, std::string value) {
    if (std::ranges::find(list, value) == list.end())
        list.push_back(std::move(value));
}

} // namespace

HomePlaces HomePlaces::make(const XdgBases& bases, std::string_view liveHome,
                            const std::optional<std::string>& downloadFolder,
                            const std::vector<TrashFolder>& trash,
                            const std::map<std::string, std::string>& userFolders) {
    // The lists start with the defaults from the header, and the steps below add to them, except
    // for the home Trash.
    HomePlaces places;
    for (const LinuxPlace& place : linuxPlaces()) {
        // Only these two entries of the place table count as app data here.
        if (place.id != kUserLibraryID && place.id != kCacheID)
            continue;
        if (auto folder = relativeToHome(bases.text(place.base, place.rest), liveHome))
            addOnce(places.library, std::move(*folder));
    }
    if (downloadFolder) {
        if (auto folder = relativeToHome(*downloadFolder, liveHome))
            addOnce(places.downloads, std::move(*folder));
    }
    // The whole Trash folder, its trash infos as well as its items; denied ones too, since the
    // Trash page shows them.
    for (const TrashFolder& folder : trash)
        addOnce(places.trashFolders, std::filesystem::path(folder.path).parent_path().string());
    // The default is replaced, not extended: when the data folder lies outside the home, the list
    // must end up empty.
    places.homeTrash.clear();
    if (auto folder = relativeToHome(bases.data + "/Trash", liveHome))
        places.homeTrash.push_back(std::move(*folder));
    for (const auto& [name, path] : userFolders) {
        // User folders outside the home are left out, and two names that point to one folder give
        // a single entry.
        if (auto folder = relativeToHome(path, liveHome))
            addOnce(places.userFolders, std::move(*folder));
    }
    return places;
}

HomePlaces HomePlaces::current(std::string_view liveHome) {
    // The absolute paths gathered here belong to the running user, so liveHome must be that user's
    // home for them to match.
    return make(XdgBases::fromEnvironment(), liveHome, FileSystemEnvironment::downloadFolder(),
                TrashReader::mountedVolumes(), FileSystemEnvironment::userFolders());
}

} // namespace kelvarin
