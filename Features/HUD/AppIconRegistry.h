#pragma once

#include "Rules/InstalledApp.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// What an application's icon is drawn from: its desktop entry's Icon (a theme name or an absolute
// file) and, for an AppImage, its desktop-integration ID.
struct AppIconFacts {
    std::string icon;
    std::optional<std::string> integrationID;
    friend bool operator==(const AppIconFacts&, const AppIconFacts&) = default;
};

// The icon facts of the applications the catalog listed, by application path, and the icon folders
// their installations export. The Applications model tells it what it discovered; the icon provider
// asks it from the image loading thread.
class AppIconRegistry {
public:
    static AppIconRegistry& shared();

    void remember(const std::vector<InstalledApp>& apps);
    std::optional<AppIconFacts> facts(const std::string& path) const;
    // Every Flatpak installation's exported icons and snapd's, the ones always looked in first.
    std::vector<std::string> themeFolders() const;

    // The facts a path gives by itself: a desktop file's Icon, an AppImage's integration ID, a
    // Flatpak deploy folder's app ID (Flatpak exports icons by the app's ID). Reads the disk.
    static std::optional<AppIconFacts> factsOfPath(const std::string& path);
    // The hicolor integration icon an AppImage's desktop integration left in the data folder, the
    // largest not above `side` pixels (else the smallest above it); empty when there is none.
    static std::string integrationIcon(const std::string& dataHome, const std::string& integrationID,
                                       int side);
    // `<iconsFolder>/hicolor/<size>/apps/<iconName>.png` or `.svg`, chosen by size as above: read
    // straight from an installation's exported icons when the icon theme does not find the name (a
    // platform theme that keeps its own search path).
    static std::string exportedIcon(const std::string& iconsFolder, const std::string& iconName, int side);

    // Disk reads made for application icons on the thread that owns the application object: there
    // should be none, the views ask on the image loading thread.
    static std::atomic<int> mainThreadReads;
    static void noteDiskRead();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, AppIconFacts> facts_;
    std::vector<std::string> installations_;
};

} // namespace kelvarin
