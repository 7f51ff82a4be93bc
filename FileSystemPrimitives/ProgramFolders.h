#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarin::ProgramFolders {

// The name of the program's own folder inside each XDG base folder, as Linux programs name theirs.
inline constexpr std::string_view name = "kelvarin";
// The name earlier builds gave those folders; an existing one is moved once at start.
inline constexpr std::string_view formerName = "Bralvik";

// A folder name of the program's: "kelvarin" followed by `suffix` ("kelvarin-tools").
std::string folderName(std::string_view suffix = {});

enum class Base { config, data, state, cache, runtime };

// The XDG base folder: the variable's value when it is absolute, else its place in the home
// folder; `runtime` is $XDG_RUNTIME_DIR only. Empty when unknown.
std::string baseFolder(Base base);
// The program's folder in that base folder ($XDG_DATA_HOME/kelvarin); empty when it is unknown.
std::filesystem::path folder(Base base);
// The program's folder named `suffix` in that base ("kelvarin-tools"); empty when it is unknown.
std::filesystem::path folder(Base base, std::string_view suffix);

enum class Move { nothingToMove, moved, bothKept, inUse, failed };

// Renames `base`/Bralvik`suffix` to `base`/kelvarin`suffix` when only the former exists, without
// ever replacing anything. With both there, the new one is kept and the former left untouched.
// A former folder whose history an earlier build holds open is left for a later start. On
// `failed`, errno tells why.
Move moveFormerFolder(const std::filesystem::path& base, std::string_view suffix = {});
// Moves the former folders of every base folder, one log line for each that was not simply absent.
// Runs at start, before anything opens a file in them.
void moveFormerFolders();

} // namespace kelvarin::ProgramFolders
