#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kelvarin {

// Where a Linux place starts: the home folder, one of the XDG base folders, the file-system root, or
// one of the desktop's user folders (its rest is the folder's name in user-dirs.dirs: "PICTURES").
enum class PlaceBase { home, cache, config, data, state, absolute, userFolder };

// One place where a tool keeps a rule's data on Linux: the same rule, found where this platform keeps
// it. `rest` is in the rule-path syntax, relative to the base ("pip", "Code/Cache"); for `absolute` it
// is an absolute text. An empty rest is the base folder itself.
struct LinuxPlace {
    std::string_view
        id; // a cleanup, category or System Data rule id; developer item kinds share the cleanup ids
    PlaceBase base;
    std::string_view rest;

    friend bool operator==(const LinuxPlace&, const LinuxPlace&) = default;
};

// The whole table, grouped by rule id. Rules it does not name stay as they are on Linux: either
// their built-in paths already are the tool's Linux places, or they have no Linux meaning.
std::span<const LinuxPlace> linuxPlaces();

// The XDG base folders as rule-path texts, settled once per rule set: a variable's value when it is
// an absolute path, else its default under the home folder.
struct XdgBases {
    std::string cache = "~/.cache";
    std::string config = "~/.config";
    std::string data = "~/.local/share";
    std::string state = "~/.local/state";
    // Where the Android emulator keeps its virtual devices: $ANDROID_AVD_HOME, else "avd" in
    // $ANDROID_EMULATOR_HOME, else in $ANDROID_USER_HOME, else ~/.android/avd.
    std::string androidDevices = "~/.android/avd";
    // The desktop's user folders as user-dirs.dirs names them, keyed as FileSystemEnvironment::userFolders
    // keys them ("DOCUMENTS", "PICTURES"): their names follow the user's language (~/Bilder).
    std::map<std::string, std::string> userFolders;

    // Shaped like std::getenv: null when the variable is not set.
    using Lookup = std::function<const char*(const char*)>;
    static XdgBases resolve(const Lookup& lookup);
    // A folder in the home, written with either spelling of the home, reads "~/…". The user folders
    // are left out: reading them reads a file.
    static XdgBases fromEnvironment();

    // The rule-path text of a place: "~/…" for the home, the base text followed by the rest otherwise;
    // for a user folder its folder, or empty when the file names none a rule path can hold.
    std::string text(PlaceBase base, std::string_view rest) const;

    friend bool operator==(const XdgBases&, const XdgBases&) = default;
};

} // namespace kelvarin
