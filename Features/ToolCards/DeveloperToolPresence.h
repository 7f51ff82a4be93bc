#pragma once

#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// Whether a catalog tool the scan found nothing of is installed all the same, and which of the
// tools' identifiers name an application here. The catalog names its tools by application
// identifiers no Linux desktop knows, so on Linux a tool counts as installed when one of its
// identifiers names an application (a bundle in the application folders, or a desktop entry named
// after it, the tool's documented Linux entry among them), when one of its commands stands in the
// fixed folders tools are looked for in (never our own search path), or, for Android, when its SDK
// folder exists. Xcode never does. Reads the file system: call it off the main thread.
struct DeveloperToolPresence {
    std::string home;
    // Put before every system folder, for tests; empty in the application.
    std::string root = {};
    // The folders desktop entries are looked for in, most important first.
    std::vector<std::string> entryFolders = {};

    // The ecosystems of `absent` that are installed.
    std::set<std::string> installed(const std::vector<std::string>& absent) const;
    // The identifiers of `identifiers` that name an application.
    std::set<std::string> applications(const std::vector<std::string>& identifiers) const;
    // A tool's identifiers, in the order its icon is looked for: the catalog's bundle identifiers,
    // then the names of the desktop entries its own Linux packaging installs.
    static std::vector<std::string> identifiers(const std::string& ecosystem);
};

} // namespace kelvarin
