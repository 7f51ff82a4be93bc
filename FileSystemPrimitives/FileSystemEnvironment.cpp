/*
 * Works out where the user's home, XDG base folders, system data folders and temporary folder lie,
 * from environment variables, the password database and the text of user-dirs.dirs. The home has
 * two spellings: the named one comes from $HOME or the password database, and the resolved one is
 * made from it by following links. Base folders and the folders read from user-dirs.dirs are
 * handed out in the resolved spelling, which movedBetween produces by swapping the front of a
 * path. The environment is read again on each call, while the password lookup and the last wholly
 * resolved home are kept in shared state under one mutex.
 */
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "FileSystemPrimitives/WholeFile.h"

namespace kelvarin::FileSystemEnvironment {

bool disableDatalessMaterialization() {
    return true;
}

std::optional<std::string> realPath(std::string_view path) {
    // A NUL inside would resolve a different, shorter path.
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    // realpath needs a terminated string, which a string_view does not promise.
    const std::string terminated(path);
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(terminated.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> temporaryDirectory() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    const std::string_view given =
        (fromEnvironment != nullptr && *fromEnvironment != '\0') ? fromEnvironment : "/tmp";
    // The shape is checked on the resolved path, since a link or a trailing slash in the variable
    // would change the number of parts.
    auto resolved = realPath(given);
    if (!resolved || !isUserTemporaryPath(*resolved))
        return std::nullopt;
    return resolved;
}

bool isUserTemporaryPath(std::string_view path) {
    // The leading slash yields an empty first part, so "/private/var/folders/ab/cd/T" splits into
    // seven: "", "private", "var", "folders", "ab", "cd", "T".
    std::string_view parts[7];
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An eighth part ends the split before it could be written past the array. A trailing
        // slash counts as one, as it leaves an empty part behind it.
        if (count == 7)
            return false;
        parts[count++] = part;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (count != 7)
        return false;
    const auto isName = [](std::string_view part) { return !part.empty() && part != "." && part != ".."; };
    return parts[0].empty() && parts[1] == "private" && parts[2] == "var" && parts[3] == "folders" &&
           isName(parts[4]) && isName(parts[5]) && parts[6] == "T";
}

namespace {

// Guards both the password entry and the resolved home. It is not recursive, so homeFolder must
// get the named home, which may take this lock in passwordHome, before locking it itself.
std::mutex homeLock;

// This user's home in the password database, read once per user: it is asked for every path shown.
std::string passwordHome() {
    // Keyed by user id, so a changed id causes a new lookup. An empty home is remembered too.
    static std::optional<std::pair<uid_t, std::string>> known;
    const uid_t user = ::getuid();
    std::lock_guard hold(homeLock);
    if (!known || known->first != user) {
        // The reentrant form: this may run on any thread.
        passwd entry{};
        passwd* found = nullptr;
        // The strings of the entry point into this buffer, so the home is copied out before the
        // block ends.
        std::vector<char> buffer(16384);
        std::string home;
        if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = normalizedPath(found->pw_dir);
        known.emplace(user, std::move(home));
    }
    // The copy is made while the lock is still held.
    return known->second;
}

// The named home where it lies: resolved whole, else its deepest folder that resolves with the rest
// of its names after it. Whether it resolved whole.
std::pair<std::string, bool> resolveHome(const std::string& named) {
    // Needs an absolute path, as the loop below relies on finding a slash. With /home linking to
    // /var/home and no folder "u" there, "/home/u" fails, "/u" moves to the rest, "/home"
    // resolves, and the result is "/var/home/u" with false.
    if (auto resolved = realPath(named))
        return {normalizedPath(*resolved), true};
    std::string rest;
    std::string folder = named;
    while (folder.size() > 1) {
        const std::size_t slash = folder.rfind('/');
        rest = folder.substr(slash) + rest;
        // For a folder directly below the root the slash is at 0; keeping one character leaves "/"
        // to be tried last.
        folder.erase(std::max<std::size_t>(slash, 1));
        if (auto resolved = realPath(folder))
            return {normalizedPath(*resolved + rest), false};
    }
    return {named, false};
}

struct ResolvedHome {
    std::string named;
    std::string resolved;
};

// Holds one home only, under homeLock. The named form is its key, so a changed $HOME misses and is
// resolved anew.
std::optional<ResolvedHome> knownHome;

// Swaps the folder `from` at the front of `path` for `to`.
std::string movedBetween(std::string_view path, const std::string& from, const std::string& to) {
    // The prefix must end at a slash or at the end of the path: with "/home/u" as the front,
    // "/home/u/a" moves but "/home/u2" stays as it is.
    if (from.empty() || from == "/" || from == to || !path.starts_with(from) ||
        (path.size() > from.size() && path[from.size()] != '/'))
        return std::string(path);
    return to + std::string(path.substr(from.size()));
}

} // namespace

std::string namedHomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return normalizedPath(home);
    return passwordHome();
}

std::string homeFolder() {
    const std::string named = namedHomeFolder();
    if (named.empty())
        return {};
    {
        std::lock_guard hold(homeLock);
        if (knownHome && knownHome->named == named)
            return knownHome->resolved;
    }
    // Resolved without the lock, so slow disk access does not hold up other callers. Two threads
    // may both do this work, and the later one's result is kept.
    auto [resolved, whole] = resolveHome(named);
    // A home that is not there yet is resolved again once it is.
    if (whole) {
        std::lock_guard hold(homeLock);
        knownHome = ResolvedHome{named, resolved};
    }
    return resolved;
}

std::string homeFolderOrRoot() {
    std::string home = homeFolder();
    return home.empty() ? "/" : home;
}

std::string inResolvedHome(std::string_view path) {
    return movedBetween(path, namedHomeFolder(), homeFolder());
}

std::string inNamedHome(std::string_view path) {
    return movedBetween(path, homeFolder(), namedHomeFolder());
}

std::string baseFolder(const char* variable, std::string_view underHome) {
    // The variable may spell the home in its named form, so its value is moved; the fallback below
    // already starts from the resolved home.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return inResolvedHome(normalizedPath(value));
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    return normalizedPath(home + "/" + std::string(underHome));
}

std::vector<std::string> dataDirectoriesFrom(const char* value) {
    std::vector<std::string> folders;
    std::string_view rest = value == nullptr ? std::string_view() : std::string_view(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Trimmed before the duplicate check, so "/a/:b:/a::/c" gives "/a" and "/c". A lone "/" is
        // kept.
        while (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        if (!folder.starts_with('/') || std::find(folders.begin(), folders.end(), folder) != folders.end())
            continue;
        folders.emplace_back(folder);
    }
    if (folders.empty())
        return {"/usr/local/share", "/usr/share"};
    return folders;
}

std::vector<std::string> dataDirectories() {
    return dataDirectoriesFrom(std::getenv("XDG_DATA_DIRS"));
}

std::optional<std::string> downloadFolderIn(std::string_view userDirs, std::string_view home) {
    if (home.empty() || home.front() != '/')
        return std::nullopt;
    auto folders = parseUserFolders(userDirs, home);
    const auto found = folders.find("DOWNLOAD");
    if (found == folders.end())
        return std::nullopt;
    const std::string& folder = found->second;
    // An empty root for "/" keeps the prefix compared below at "/" instead of "//".
    const std::string root = home == "/" ? std::string() : std::string(home);
    if (folder.size() <= root.size() + 1 || !folder.starts_with(root + "/"))
        return std::nullopt;
    // A ".." part could lead back out of the home although the text begins with it, as in
    // "/home/u/../x".
    if (folder.find("/../") != std::string::npos || folder.ends_with("/.."))
        return std::nullopt;
    return folder;
}

std::optional<std::string> downloadFolder() {
    const std::string config = baseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return std::nullopt;
    const auto text = WholeFile::read(AT_FDCWD, (config + "/user-dirs.dirs").c_str());
    if (!text)
        return std::nullopt;
    // The file may spell the home either way; "$HOME" is the named one.
    for (const std::string& home : {namedHomeFolder(), homeFolder()}) {
        // "$HOME" expands to whichever home is passed, so it matches in the first round; an
        // absolute path in the resolved spelling may need the second.
        if (auto folder = downloadFolderIn(*text, home))
            return inResolvedHome(*folder);
    }
    return std::nullopt;
}

std::map<std::string, std::string> parseUserFolders(std::string_view text, std::string_view home) {
    std::map<std::string, std::string> folders;
    std::string homeFolder(home);
    while (homeFolder.size() > 1 && homeFolder.back() == '/')
        homeFolder.pop_back();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Lines read XDG_NAME_DIR="value", shell-quoted: a backslash quotes the next character.
        constexpr std::string_view prefix = "XDG_";
        constexpr std::string_view suffix = "_DIR=\"";
        const std::size_t equals = line.find(suffix);
        // The name between prefix and suffix must not be empty: in XDG__DIR=" the suffix starts at
        // 4, the length of the prefix, and the line is skipped.
        if (!line.starts_with(prefix) || equals == std::string_view::npos || equals <= prefix.size())
            continue;
        // In XDG_DOWNLOAD_DIR="$HOME/Downloads" the suffix starts at 12, so the key is the 8
        // characters from 4, "DOWNLOAD", and the value begins at 18.
        const std::string key(line.substr(prefix.size(), equals - prefix.size()));
        line.remove_prefix(equals + suffix.size());
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value.push_back(line[++i]);
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(line[i]);
            }
        }
        // A line without its closing quote is passed over and leaves an earlier value of the same
        // name in place, unlike an unusable value, which erases it.
        if (!closed)
            continue;
        // Stays empty for a relative value, or for "$HOME/..." when no home is given, and so
        // unsets the name below.
        std::string folder;
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            if (!homeFolder.empty())
                folder = homeFolder + value.substr(5);
        } else if (value.starts_with('/')) {
            folder = std::move(value);
        }
        // Turns an expanded "$HOME/" into the home itself, so that the comparison below recognises
        // a disabled folder.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // The last line wins, as in a shell: a later disabled or unusable value unsets the folder.
        if (folder.empty() || folder == homeFolder)
            folders.erase(key);
        else
            folders[key] = std::move(folder);
    }
    return folders;
}

std::map<std::string, std::string> userFolders() {
    const std::string config = baseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return {};
    const std::string file = config + "/user-dirs.dirs";
    const auto text = WholeFile::read(AT_FDCWD, file.c_str());
    if (!text)
        return {};
    // Parsed with the named home, so "$HOME" means what the user's shell would make of it; the
    // loop then moves each folder to the resolved home.
    auto folders = parseUserFolders(*text, namedHomeFolder());
    for (auto& [name, folder] : folders)
        folder = inResolvedHome(folder);
    return folders;
}

} // namespace kelvarin::FileSystemEnvironment
