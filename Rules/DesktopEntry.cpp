/*
 * Reads the main group of a freedesktop.org desktop file and judges from its command line what the
 * entry starts. Text is decoded in two stages whose order matters: parse trims a value and undoes
 * its string escapes, then desktopExecArguments applies quoting and field codes to the stored
 * command. The queries on an entry split that command again on each call, so nothing is cached and
 * a changed exec takes effect at once. They go by the file name of the first argument and by the
 * options after it.
 */
#include "Rules/DesktopEntry.h"

#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>
#include <array>

namespace kelvarin {

namespace {

// A carriage return is cut at the end only, so that lines ending in CRLF read like the others.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The string escapes of a value: \s, \n, \t, \r and \\.
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        // An unknown escape keeps its backslash, so that \" in Exec reaches desktopExecArguments
        // intact and is undone there.
        default:
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

// The match is exact: "True" and "1" read as false.
bool isTrue(std::string_view value) {
    return value == "true";
}

bool hasArgumentStarting(const std::vector<std::string>& arguments, std::string_view start) {
    return std::ranges::any_of(arguments, [&](const std::string& a) { return a.starts_with(start); });
}

} // namespace

// Walks the value once, collecting into current until an unquoted blank ends the argument. For
// example, app --name="My App" %U gives "app" and "--name=My App": quotes may open in
// mid-argument, and the lone field code leaves nothing.
std::vector<std::string> desktopExecArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool fieldCodeOnly = true;
    // Runs of blanks call this repeatedly; inArgument keeps them from adding empty arguments.
    const auto finish = [&] {
        // An argument that was nothing but field codes disappears.
        if (inArgument && !(current.empty() && fieldCodeOnly && !quoted))
            arguments.push_back(current);
        current.clear();
        inArgument = false;
        fieldCodeOnly = true;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Blanks and percent signs are plain text inside quotes, and a quote left open runs to the
        // end of the value.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current.push_back(exec[++i]);
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        inArgument = true;
        if (c == '"') {
            quoted = true;
            // Makes "" count as a real, empty argument that finish keeps.
            fieldCodeOnly = false;
            continue;
        }
        // A code inside a longer argument drops out alone: --file=%f becomes --file=. A percent
        // sign at the very end stays as text.
        if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                current.push_back('%');
                fieldCodeOnly = false;
            }
            continue;
        }
        current.push_back(c);
        fieldCodeOnly = false;
    }
    finish();
    return arguments;
}

// When a key is repeated, its last value wins. A localized key such as Name[de] matches none of
// the names below and is passed over.
std::optional<DesktopEntry> DesktopEntry::parse(std::string_view bytes) {
    DesktopEntry entry;
    bool inGroup = false;
    bool found = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = trimmed(bytes.substr(0, end));
        // The last line may lack a newline; emptying bytes then ends the loop.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (found && inGroup)
                break; // only the first "[Desktop Entry]" group counts
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // Splits at the first equals sign only, so Exec=env A=b app keeps "env A=b app" whole.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // Trimming comes before unescaping, so that a space written as \s at either end survives.
        const std::string value = unescaped(trimmed(line.substr(equals + 1)));
        if (key == "Type")
            entry.type = value;
        else if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "Hidden")
            entry.hidden = isTrue(value);
        else if (key == "NoDisplay")
            entry.noDisplay = isTrue(value);
        else if (key == "X-Flatpak")
            entry.flatpakID = value;
        else if (key == "X-SnapInstanceName")
            entry.snapInstance = value;
        else if (key == "X-AppImage-Version")
            entry.appImageVersion = value;
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::vector<std::string> DesktopEntry::arguments() const {
    return desktopExecArguments(exec);
}

std::string DesktopEntry::programName() const {
    const auto args = arguments();
    return args.empty() ? std::string() : std::string(lastComponent(args.front()));
}

bool DesktopEntry::isLauncher(std::string_view ownID) const {
    const auto args = arguments();
    if (args.empty())
        return false;
    const std::string program(lastComponent(args.front()));
    if (program == "flatpak") {
        // "flatpak run [options] <id> ...": the first argument after "run" that is no option.
        const auto run = std::ranges::find(args, "run");
        // Any other flatpak command starts no application of its own.
        if (run == args.end())
            return true;
        // With "flatpak run --branch=stable org.example.App", the option is skipped and
        // org.example.App is compared with ownID.
        for (auto it = std::next(run); it != args.end(); ++it) {
            if (!it->starts_with('-'))
                return *it != ownID;
        }
        return true;
    }
    static constexpr std::array<std::string_view, 4> launchers{"steam", "xdg-open", "gtk-launch", "gio"};
    // The prefix test also takes in names such as wine64.
    if (std::ranges::find(launchers, program) != launchers.end() || program.starts_with("wine"))
        return true;
    return hasArgumentStarting(args, "--app-id");
}

bool DesktopEntry::startsThroughInterpreter() const {
    const auto args = arguments();
    // Without a command there is no program name to identify the application by, so the answer is
    // true, whereas isLauncher says false.
    if (args.empty())
        return true;
    const std::string program(lastComponent(args.front()));
    static constexpr std::array<std::string_view, 18> named{
        "env",  "sh",      "bash", "dash",     "zsh",        "fish", "ksh",   "perl", "java",
        "node", "flatpak", "snap", "xdg-open", "gtk-launch", "gio",  "steam", "ruby", "mono"};
    if (std::ranges::find(named, program) != named.end())
        return true;
    // Prefixes cover versioned names such as python3.11.
    if (program.starts_with("python") || program.starts_with("electron") || program.starts_with("wine"))
        return true;
    // "--app" is matched whole or with its equals sign, so that an option like --append does not
    // count.
    return hasArgumentStarting(args, "--app=") || hasArgumentStarting(args, "--app-id") ||
           std::ranges::find(args, "--app") != args.end() || hasArgumentStarting(args, "--profile-directory");
}

} // namespace kelvarin
