/*
 * Works out where the program keeps its files under the XDG base folders, and renames folders left
 * there under the former name. An unknown base is an empty text from the first lookup on, and
 * every later step passes it on or skips it. The move at start walks a fixed table of bases and
 * suffixes, tries each known one by itself and logs the outcome. A failure's reason travels from
 * the single move to that loop in errno, not in the result.
 */
#include "FileSystemPrimitives/ProgramFolders.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace kelvarin::ProgramFolders {
namespace {

constexpr std::string_view logCategory = "folders";
// The history's lock file: an earlier build that still runs holds it.
constexpr const char* historyLock = "history.sqlite.lock";

} // namespace

std::string folderName(std::string_view suffix) {
    return std::string(name) + std::string(suffix);
}

std::string baseFolder(Base base) {
    switch (base) {
    case Base::config:
        return FileSystemEnvironment::baseFolder("XDG_CONFIG_HOME", ".config");
    case Base::data:
        return FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share");
    case Base::state:
        return FileSystemEnvironment::baseFolder("XDG_STATE_HOME", ".local/state");
    case Base::cache:
        return FileSystemEnvironment::baseFolder("XDG_CACHE_HOME", ".cache");
    case Base::runtime:
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
            return runtime;
        return {};
    }
    return {};
}

std::filesystem::path folder(Base base) {
    return folder(base, {});
}

std::filesystem::path folder(Base base, std::string_view suffix) {
    const std::string root = baseFolder(base);
    // Without this an empty root would give the relative path "kelvarin", a folder inside whatever
    // the current folder is.
    if (root.empty())
        return {};
    return std::filesystem::path(root) / folderName(suffix);
}

Move moveFormerFolder(const std::filesystem::path& base, std::string_view suffix) {
    const std::filesystem::path former = base / (std::string(formerName) + std::string(suffix));
    const std::filesystem::path current = base / folderName(suffix);
    struct stat facts {};
    // Only a real folder moves: a link of that name is someone's own arrangement.
    if (::lstat(former.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode))
        return Move::nothingToMove;
    // lstat does not follow links, so even a dangling link under the new name counts as there.
    if (::lstat(current.c_str(), &facts) == 0)
        return Move::bothKept;
    // Held while renaming, so an earlier build cannot open its history in the moment between.
    UniqueFd lock(retryOnInterrupt(
        [&] { return ::open((former / historyLock).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY); }));
    // Only EWOULDBLOCK, a lock held through another open of the file, stops the move. With no lock
    // file to open, or on another flock error, the rename goes ahead.
    if (lock && retryOnInterrupt([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB); }) != 0 &&
        errno == EWOULDBLOCK)
        return Move::inUse;
    // The lock belongs to the open file and not to its path, so it stays held while the folder
    // around it changes its name.
    const auto moved = renameWithoutReplacing(AT_FDCWD, former.c_str(), AT_FDCWD, current.c_str());
    if (moved)
        return Move::moved;
    errno = moved.error();
    // The new name may have appeared since the lstat above; the rename then reports EEXIST, which
    // is the same outcome as finding both at first.
    return errno == EEXIST ? Move::bothKept : Move::failed;
}

void moveFormerFolders() {
    struct Place {
        Base base;
        std::string_view suffix;
    };
    // The tools' work folders only hold what the next start removes; they move so it finds them.
    constexpr Place places[] = {
        {Base::config, {}},      {Base::data, {}},          {Base::state, {}},
        {Base::cache, "-tools"}, {Base::runtime, "-tools"},
    };
    for (const Place& place : places) {
        const std::string base = baseFolder(place.base);
        if (base.empty())
            continue;
        const Move move = moveFormerFolder(base, place.suffix);
        // Taken before the strings below are built, since their allocations may change errno. It
        // has a meaning only for Move::failed.
        const int error = errno;
        const std::string former =
            (std::filesystem::path(base) / (std::string(formerName) + std::string(place.suffix))).string();
        const std::string current = (std::filesystem::path(base) / folderName(place.suffix)).string();
        switch (move) {
        case Move::nothingToMove:
            break;
        case Move::moved:
            logInfo(logCategory, "moved " + former + " to " + current);
            break;
        case Move::bothKept:
            logInfo(logCategory, "kept " + current + " and left the earlier " + former + " untouched");
            break;
        case Move::inUse:
            logInfo(logCategory, "left " + former + " in place: an earlier build is using it");
            break;
        case Move::failed:
            logError(logCategory,
                     "could not move " + former + " to " + current + ": " + systemErrorText(error));
            break;
        }
    }
}

} // namespace kelvarin::ProgramFolders
