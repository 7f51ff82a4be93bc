#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The "[Desktop Entry]" group of a freedesktop.org desktop file: the keys the application catalog
// reads, values unescaped, localized keys ignored. It only describes an application; whether the
// application is installed is for the tools that install it to say.
struct DesktopEntry {
    std::string type;
    std::string name;
    std::string exec;
    std::string tryExec;
    std::string icon;
    bool hidden = false;
    bool noDisplay = false;
    std::string flatpakID;       // X-Flatpak
    std::string snapInstance;    // X-SnapInstanceName
    std::string appImageVersion; // X-AppImage-Version

    // The group from a file's bytes; none when the file has no "[Desktop Entry]" group. Never fails
    // otherwise: lines it cannot read are skipped.
    static std::optional<DesktopEntry> parse(std::string_view bytes);

    // Exec split into its arguments by the entry's quoting rules, field codes dropped.
    std::vector<std::string> arguments() const;
    // The file name of Exec's program ("firefox" for "/usr/bin/firefox %u"); empty without Exec.
    std::string programName() const;

    // Whether the entry starts another application or a place rather than a program of its own:
    // `flatpak run` of an ID other than `ownID`, Steam, xdg-open, gtk-launch, Wine, a browser's
    // web-app entry.
    bool isLauncher(std::string_view ownID) const;
    // Whether Exec's program is a launcher or an interpreter, whose name says nothing of the app.
    bool startsThroughInterpreter() const;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// Splits an Exec value (string escapes already undone) into arguments: double quotes group, a
// backslash inside them escapes the next character, field codes ("%f", "%U", ...) are dropped and
// "%%" is a "%".
std::vector<std::string> desktopExecArguments(std::string_view exec);

} // namespace kelvarin
