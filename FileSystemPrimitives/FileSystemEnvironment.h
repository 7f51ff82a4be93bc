#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::FileSystemEnvironment {

// Keeps listing and reading on this thread from downloading cloud-only items. Linux has no
// such items, so there is nothing to turn off; callers still make the call before their first
// file-system access so the rule stays visible at every site. Always true.
bool disableDatalessMaterialization();

// The resolved absolute path (realpath), or none when it cannot be resolved.
std::optional<std::string> realPath(std::string_view path);

// The user's private temporary folder, resolved, when it has the shape isUserTemporaryPath
// accepts. Linux's $TMPDIR or /tmp is shared and never has that shape, so rules on the
// temporary folder stay inert here.
std::optional<std::string> temporaryDirectory();

// Whether a resolved path is exactly /private/var/folders/<name>/<name>/T.
bool isUserTemporaryPath(std::string_view path);

// The home folder as the user names it: $HOME when it is an absolute path, else this user's home
// in the password database, written plainly; empty when neither is known. It may run through a
// link (/home -> var/home): only for showing paths the way the user knows them.
std::string namedHomeFolder();
// The home folder where it lies: the named home with its own link and every link above it resolved,
// written plainly. A scan holds the home there and the Trash refuses paths through links, so every
// rule, place, scope and Trash path is built on this one. Resolved once per named home; a home
// that does not exist yet resolves as far as its folders do.
std::string homeFolder();
// The home folder, or "/" when none is known: rules, labels and tools always need one.
std::string homeFolderOrRoot();
// A path in the named home moved to the same place in the resolved home; every other path as it is.
// Links below the home stay: they are the user's own and are never followed.
std::string inResolvedHome(std::string_view path);
// The reverse, for showing: a path in the resolved home written in the named home.
std::string inNamedHome(std::string_view path);

// An XDG base folder: the variable's value when it is an absolute path (a relative one is
// ignored, as the base-directory convention says), else `underHome` inside the home folder;
// empty when neither is known. Written plainly and in the resolved home, as the home folder is.
std::string baseFolder(const char* variable, std::string_view underHome);

// The system data folders of $XDG_DATA_DIRS in order, relative entries dropped and each folder once;
// "/usr/local/share" and "/usr/share" when the variable is unset or names none.
std::vector<std::string> dataDirectories();
std::vector<std::string> dataDirectoriesFrom(const char* value);

// The download folder that `userDirs` (the text of user-dirs.dirs) names for `home`: an absolute
// path inside the home and not the home itself ("$HOME/" is how a disabled folder is written);
// none otherwise.
std::optional<std::string> downloadFolderIn(std::string_view userDirs, std::string_view home);
// The user's download folder from $XDG_CONFIG_HOME/user-dirs.dirs, in the resolved home whichever
// spelling of the home the file uses; none when the file names none inside the home. Reads a file.
std::optional<std::string> downloadFolder();
// The desktop's user folders from "user-dirs.dirs" in the XDG config folder, keyed by the name
// between "XDG_" and "_DIR" ("DOWNLOAD", "VIDEOS"). "$HOME" is expanded and a backslash quotes the
// next character; a value that is not absolute, and a folder written as the home itself (how a
// disabled one reads), are left out, and the last line of a name wins. Folders in the home lie in
// the resolved home. Read afresh on every call; empty when the file is missing.
std::map<std::string, std::string> userFolders();
// The same from the file's text, for the given home folder.
std::map<std::string, std::string> parseUserFolders(std::string_view text, std::string_view home);

} // namespace kelvarin::FileSystemEnvironment
