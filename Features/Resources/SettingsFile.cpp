#include "Features/Resources/SettingsFile.h"

#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/Uuid.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <thread>

namespace kelvarin {
namespace {

constexpr int openFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool isUsersRegularFile(const struct stat& facts) {
    return S_ISREG(facts.st_mode) && facts.st_uid == ::geteuid();
}

SettingsFile::Stamp stampOf(const struct stat& facts) {
    return {.device = facts.st_dev, .inode = facts.st_ino};
}

SettingsFile::Contents readAt(int folder, const char* name, std::size_t limit) {
    using Kind = SettingsFile::Contents::Kind;
    SettingsFile::Contents contents;
    const UniqueFd fd(retryOnInterrupt([&] { return ::openat(folder, name, O_RDONLY | openFlags); }));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0) {
        contents.error = errno;
        contents.kind = contents.error == ENOENT || contents.error == ENOTDIR ? Kind::absent : Kind::foreign;
        return contents;
    }
    contents.stamp = stampOf(facts);
    if (!isUsersRegularFile(facts)) {
        contents.kind = Kind::foreign;
        return contents;
    }
    if (static_cast<std::size_t>(facts.st_size) > limit) {
        contents.kind = Kind::tooLarge;
        return contents;
    }
    auto bytes = WholeFile::readToEnd(fd.get(), limit);
    if (bytes) {
        contents.kind = Kind::read;
        contents.bytes = std::move(*bytes);
    } else if (bytes.error() == EFBIG) {
        contents.kind = Kind::tooLarge;
    } else {
        contents.kind = Kind::foreign;
        contents.error = bytes.error();
    }
    return contents;
}

// Removes the lock file `made` that this writer made at `name` and could not lock, while the name
// still holds that very file, empty as it was made: one another writer made or wrote stays.
void removeUnlockedLock(int folder, const std::string& name, const struct stat& made) {
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
        stampOf(named) == stampOf(made) && named.st_size == 0)
        ::unlinkat(folder, name.c_str(), 0);
}

// The lock on the regular file `name` in `folder`; none when the name holds anything else or
// another writer keeps the lock. A holder removes the file as it lets go, so a lock taken on a file
// that lost its name meanwhile locks nothing, and the name is opened again. Where the folder refuses
// locks, a lock file made here goes again rather than stay beside the settings for good.
UniqueFd takeLock(int folder, const std::string& name) {
    for (int attempt = 0; attempt < SettingsFile::lockAttempts; ++attempt) {
        // Made exclusively, so a file this writer did not make is never taken for its own.
        bool made = true;
        UniqueFd fd(retryOnInterrupt(
            [&] { return ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | openFlags, 0600); }));
        if (!fd && errno == EEXIST) {
            made = false;
            fd = UniqueFd(
                retryOnInterrupt([&] { return ::openat(folder, name.c_str(), O_RDWR | openFlags); }));
            // Its holder removed it between the two opens.
            if (!fd && errno == ENOENT)
                continue;
        }
        struct stat held {};
        if (!fd || ::fstat(fd.get(), &held) != 0 || !isUsersRegularFile(held))
            return {};
        if (retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
            struct stat named {};
            if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                stampOf(named) == stampOf(held))
                return fd;
            continue;
        }
        if (errno != EWOULDBLOCK) {
            if (made)
                removeUnlockedLock(folder, name, held);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

SettingsFile::Contents SettingsFile::read(const std::filesystem::path& file, std::size_t limit) {
    return readAt(AT_FDCWD, file.c_str(), limit);
}

SettingsFile::SettingsFile(const std::filesystem::path& file) : name_(file.filename().string()) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    folder_ = UniqueFd(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    if (!folder_) {
        error_ = errno;
        return;
    }
    lock_ = takeLock(folder_.get(), name_ + ".lock");
}

SettingsFile::~SettingsFile() {
    if (!lock_)
        return;
    // Removed while still held, and only while the name is still this lock's.
    const std::string lockName = name_ + ".lock";
    struct stat held {};
    struct stat named {};
    if (::fstat(lock_.get(), &held) == 0 &&
        ::fstatat(folder_.get(), lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        stampOf(named) == stampOf(held))
        ::unlinkat(folder_.get(), lockName.c_str(), 0);
}

SettingsFile::Contents SettingsFile::read(std::size_t limit) const {
    if (!folder_)
        return {.kind = Contents::Kind::foreign, .error = error_};
    return readAt(folder_.get(), name_.c_str(), limit);
}

std::expected<std::string, int> SettingsFile::setAside(const Stamp& stamp) const {
    return putAside(stamp, false);
}

std::expected<std::string, int> SettingsFile::linkAside(const Stamp& stamp) const {
    return putAside(stamp, true);
}

std::expected<std::string, int> SettingsFile::putAside(const Stamp& stamp, bool keepName) const {
    if (!folder_)
        return std::unexpected(error_);
    struct stat facts {};
    if (::fstatat(folder_.get(), name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    if (!S_ISREG(facts.st_mode) || stampOf(facts) != stamp)
        return std::unexpected(EBUSY);
    const std::string base = name_ + ".unreadable-" + utcStamp();
    std::string aside = base;
    for (int n = 2;; ++n) {
        // Never a copy: a huge file would fill the disk.
        std::expected<void, int> moved;
        if (!keepName)
            moved = renameWithoutReplacing(folder_.get(), name_.c_str(), folder_.get(), aside.c_str());
        else if (::linkat(folder_.get(), name_.c_str(), folder_.get(), aside.c_str(), 0) != 0)
            moved = std::unexpected(errno);
        if (moved) {
            // The name may have been given another file since it was looked at: that one is not
            // kept aside.
            struct stat kept {};
            if (keepName && (::fstatat(folder_.get(), aside.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 ||
                             stampOf(kept) != stamp)) {
                ::unlinkat(folder_.get(), aside.c_str(), 0);
                return std::unexpected(EBUSY);
            }
            return aside;
        }
        if (moved.error() != EEXIST || n >= 100)
            return std::unexpected(moved.error());
        aside = base + "-" + std::to_string(n);
    }
}

std::expected<SettingsFile::Stamp, int> SettingsFile::replace(std::string_view bytes) const {
    if (!folder_)
        return std::unexpected(error_);
    const auto mode = replaceableMode();
    if (!mode)
        return std::unexpected(mode.error());
    std::string temporary;
    UniqueFd out;
    for (int attempt = 0; !out; ++attempt) {
        temporary = name_ + ".new-" + Uuid::random().text().substr(0, 8);
        out = UniqueFd(retryOnInterrupt([&] {
            return ::openat(folder_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | openFlags, 0600);
        }));
        if (!out && (errno != EEXIST || attempt >= 10))
            return std::unexpected(errno);
    }
    const auto fail = [&](int error) {
        ::unlinkat(folder_.get(), temporary.c_str(), 0);
        return std::unexpected(error);
    };
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = retryOnInterrupt(
            [&] { return ::write(out.get(), bytes.data() + written, bytes.size() - written); });
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        written += static_cast<std::size_t>(n);
    }
    struct stat written {};
    if (::fchmod(out.get(), *mode) != 0 || ::fsync(out.get()) != 0 || ::fstat(out.get(), &written) != 0)
        return fail(errno);
    // Checked again right before the rename, which replaces whatever the name holds by then.
    if (const auto still = replaceableMode(); !still)
        return fail(still.error());
    if (retryOnInterrupt(
            [&] { return ::renameat(folder_.get(), temporary.c_str(), folder_.get(), name_.c_str()); }) != 0)
        return fail(errno);
    // The rename itself reaches the disk, so a crash right after leaves the new file in place.
    (void)::fsync(folder_.get());
    return stampOf(written);
}

void SettingsFile::removeLeftovers() const {
    if (!folder_ || !lock_)
        return;
    const int listed = ::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0);
    DIR* const folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const std::string prefix = name_ + ".new-";
    const auto isLeftoverName = [&](std::string_view entry) {
        if (!entry.starts_with(prefix) || entry.size() != prefix.size() + 8)
            return false;
        return std::ranges::all_of(entry.substr(prefix.size()),
                                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    };
    while (const dirent* entry = ::readdir(folder)) {
        struct stat facts {};
        if (!isLeftoverName(entry->d_name) ||
            ::fstatat(folder_.get(), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
            !isUsersRegularFile(facts))
            continue;
        ::unlinkat(folder_.get(), entry->d_name, 0);
    }
    ::closedir(folder);
}

std::expected<mode_t, int> SettingsFile::replaceableMode() const {
    struct stat facts {};
    if (::fstatat(folder_.get(), name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return 0644;
        return std::unexpected(errno);
    }
    if (!isUsersRegularFile(facts))
        return std::unexpected(EEXIST);
    return facts.st_mode & 0777;
}

} // namespace kelvarin
