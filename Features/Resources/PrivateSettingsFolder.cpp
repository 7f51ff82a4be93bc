#include "Features/Resources/PrivateSettingsFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace kelvarin {
namespace {

constexpr std::string_view copyMark = ".copy-";

// This computer's name as a folder name may hold it.
const std::string& hostTag() {
    static const std::string tag = [] {
        char name[HOST_NAME_MAX + 1] = {};
        std::string made;
        if (::gethostname(name, sizeof name - 1) == 0)
            made = name;
        for (char& c : made) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
                c = '_';
        }
        return made.empty() ? std::string("localhost") : made.substr(0, 64);
    }();
    return tag;
}

bool isOwnCopyFolderName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix))
        return false;
    return std::ranges::all_of(entry.substr(prefix.size()),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The entries of `folder` (an open folder), each with the folder.
template <class Each> void forEachEntry(int folder, Each each) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            each(std::string(name));
    }
    ::closedir(entries);
}

// Removes the private folders beside the file named `name` in `folder` that processes of this
// computer, now ended, left behind (an end that skipped the destructors): only folders of the
// user's named as this process names its own and locked by nobody, never through a link, and only
// the files in them.
void removeStaleCopies(const std::filesystem::path& folder, std::string_view name) {
    const UniqueFd parent(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    if (!parent)
        return;
    const std::string prefix = privateSettingsFolderPrefix(name);
    forEachEntry(parent.get(), [&](const std::string& entry) {
        struct stat named {};
        if (!isOwnCopyFolderName(entry, prefix) ||
            ::fstatat(parent.get(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid())
            return;
        const UniqueFd stale(retryOnInterrupt([&] {
            return ::openat(parent.get(), entry.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }));
        struct stat opened {};
        if (!stale || ::fstat(stale.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev || ::flock(stale.get(), LOCK_EX | LOCK_NB) != 0)
            return;
        forEachEntry(stale.get(), [&](const std::string& inside) {
            struct stat facts {};
            if (::fstatat(stale.get(), inside.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(facts.st_mode))
                ::unlinkat(stale.get(), inside.c_str(), 0);
        });
        ::unlinkat(parent.get(), entry.c_str(), AT_REMOVEDIR);
    });
}

} // namespace

std::string privateSettingsFolderPrefix(std::string_view fileName) {
    return "." + std::string(fileName) + std::string(copyMark) + hostTag() + "-";
}

std::expected<std::shared_ptr<PrivateSettingsFolder>, int>
PrivateSettingsFolder::make(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string name = file.filename().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    removeStaleCopies(folder, name);
    for (int attempt = 0;; ++attempt) {
        std::string path = (folder / (privateSettingsFolderPrefix(name) + "XXXXXX")).string();
        if (!::mkdtemp(path.data()))
            return std::unexpected(errno);
        UniqueFd held(retryOnInterrupt(
            [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
        if (!held) {
            // Not even opened: the empty folder goes.
            const int error = errno;
            ::rmdir(path.c_str());
            return std::unexpected(error);
        }
        if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            // Another process took it for a leftover in the moment before it was locked: that one
            // removes it. Any other failure (a file system without locks) leaves it unlocked, so it
            // goes now, and so does every further try.
            if (error != EWOULDBLOCK) {
                ::rmdir(path.c_str());
                return std::unexpected(error);
            }
            if (attempt >= 10)
                return std::unexpected(EAGAIN);
            continue;
        }
        // Locked, but maybe after another process removed it and made one of the same name.
        struct stat opened {};
        struct stat named {};
        if (::fstat(held.get(), &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            return std::make_shared<PrivateSettingsFolder>(
                PrivateSettingsFolder{.path = path, .held = std::move(held)});
        if (attempt >= 10)
            return std::unexpected(EAGAIN);
    }
}

void PrivateSettingsFolder::remove() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    held = UniqueFd();
}

} // namespace kelvarin
