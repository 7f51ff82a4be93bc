#include "Cleanup/VolumeMark.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kelvarin::VolumeMark {

namespace {

// A mark's text is 37 bytes; anything much longer is not one.
constexpr off_t longestText = 64;
// A write of the program's own that stopped before its end is this old at least before it is
// taken for a stopped one: a write under way takes a moment, not a minute.
constexpr std::time_t settledSeconds = 60;
// The temporary names a mark is written under before it takes its own: the prefix, then 16
// lower-case hexadecimal digits.
constexpr std::string_view temporaryPrefix = ".kelvarin-volume-";
constexpr std::size_t temporaryDigits = 16;

struct Found {
    enum class Kind { mark, missing, stopped, foreign, failed } kind = Kind::foreign;
    Uuid mark;
    bool secondName = false; // a write stopped between its link and its unlink left a second name
    int error = 0;           // failed
};

bool isOwnFile(const struct stat& facts, uid_t uid) {
    return S_ISREG(facts.st_mode) && facts.st_uid == uid && (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isSettled(const struct stat& facts) {
    return std::time(nullptr) - facts.st_mtim.tv_sec >= settledSeconds;
}

Found readMark(int trash, uid_t uid) {
    const std::string name(fileName);
    // Non-blocking, so a FIFO put at the name cannot hold the reader.
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::openat(trash, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd) {
        const int error = errno;
        if (error == ENOENT)
            return {Found::Kind::missing};
        // A link, a FIFO or a device at the name is not ours; a disk that refuses the read says why.
        if (error == ELOOP || error == ENXIO || error == EACCES || error == EPERM)
            return {Found::Kind::foreign};
        return {.kind = Found::Kind::failed, .error = error};
    }
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0)
        return {.kind = Found::Kind::failed, .error = errno};
    if (!isOwnFile(facts, uid) || facts.st_size > longestText)
        return {Found::Kind::foreign};
    const auto text = WholeFile::readToEnd(fd.get(), static_cast<std::size_t>(longestText));
    if (!text)
        return text.error() == EFBIG ? Found{Found::Kind::foreign}
                                     : Found{.kind = Found::Kind::failed, .error = text.error()};
    if (text->empty())
        return {isSettled(facts) ? Found::Kind::stopped : Found::Kind::foreign};
    const auto mark = parse(*text);
    if (!mark)
        return {Found::Kind::foreign};
    return {Found::Kind::mark, *mark, facts.st_nlink > 1};
}

MarkError errorOf(const Found& found) {
    return found.kind == Found::Kind::failed ? MarkError{MarkError::Kind::failed, found.error}
                                             : MarkError{MarkError::Kind::notOurs, 0};
}

bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(temporaryPrefix) || name.size() != temporaryPrefix.size() + temporaryDigits)
        return false;
    for (const char c : name.substr(temporaryPrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Removes what a stopped write left under a temporary name: only the program's own names, files of
// the user's, old enough to be no write under way.
void sweepTemporaries(int trash, uid_t uid) {
    UniqueFd listed(
        retryOnInterrupt([&] { return ::openat(trash, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    const FolderStream stream = listed ? openFolderStream(std::move(listed)) : FolderStream();
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat facts {};
        if (::fstatat(trash, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && isOwnFile(facts, uid) &&
            facts.st_size <= longestText && isSettled(facts))
            ::unlinkat(trash, entry->d_name, 0);
    }
}

std::string temporaryName() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(temporaryPrefix);
    const auto random = Uuid::random().bytes();
    for (std::size_t i = 0; i < temporaryDigits / 2; ++i) {
        name.push_back(digits[random[i] >> 4]);
        name.push_back(digits[random[i] & 0x0F]);
    }
    return name;
}

bool writeWhole(int fd, std::string_view text) {
    return WholeFile::writeAll(fd, text) && ::fsync(fd) == 0;
}

// Writes `mark` under its own name, never over one that is there. The whole text is written under
// a temporary name first and linked into place, so the name never shows half a mark; a disk that
// links no files gets it written at the name directly. 0 when written (or another's write came
// first), else the errno of the step that failed.
int writeMark(int trash, const Uuid& mark) {
    const std::string text = VolumeMark::text(mark);
    const std::string name(fileName);
    const std::string temporary = temporaryName();
    UniqueFd written(retryOnInterrupt([&] {
        return ::openat(trash, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!written)
        return errno;
    const int whole = writeWhole(written.get(), text) ? 0 : errno;
    written.reset();
    if (whole != 0) {
        ::unlinkat(trash, temporary.c_str(), 0);
        return whole;
    }
    const int linked = ::linkat(trash, temporary.c_str(), trash, name.c_str(), 0) == 0 ? 0 : errno;
    ::unlinkat(trash, temporary.c_str(), 0);
    if (linked == 0 || linked == EEXIST) {
        ::fsync(trash);
        return 0;
    }
    UniqueFd direct(retryOnInterrupt([&] {
        return ::openat(trash, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!direct)
        return errno == EEXIST ? 0 : errno;
    const int done = writeWhole(direct.get(), text) ? 0 : errno;
    ::fsync(trash);
    return done;
}

} // namespace

std::string text(const Uuid& mark) {
    return mark.text() + "\n";
}

std::optional<Uuid> parse(std::string_view text) {
    if (!text.ends_with('\n'))
        return std::nullopt;
    text.remove_suffix(1);
    return Uuid::parse(text);
}

std::expected<std::optional<Uuid>, MarkError> read(int trash, uid_t uid) {
    const Found found = readMark(trash, uid);
    switch (found.kind) {
    case Found::Kind::mark:
        return found.mark;
    case Found::Kind::missing:
    case Found::Kind::stopped:
        return std::optional<Uuid>{};
    case Found::Kind::foreign:
    case Found::Kind::failed:
        break;
    }
    return std::unexpected(errorOf(found));
}

std::expected<Uuid, MarkError> readOrMake(int trash, uid_t uid, const Uuid& proposed) {
    // A round may find another program's write under way, or clear a stopped one of ours.
    for (int round = 0; round < 3; ++round) {
        const Found found = readMark(trash, uid);
        switch (found.kind) {
        case Found::Kind::mark:
            if (found.secondName)
                sweepTemporaries(trash, uid);
            return found.mark;
        case Found::Kind::foreign:
        case Found::Kind::failed:
            return std::unexpected(errorOf(found));
        case Found::Kind::stopped:
            if (::unlinkat(trash, std::string(fileName).c_str(), 0) != 0 && errno != ENOENT)
                return std::unexpected(MarkError{MarkError::Kind::failed, errno});
            break;
        case Found::Kind::missing:
            sweepTemporaries(trash, uid);
            if (const int failed = writeMark(trash, proposed); failed != 0)
                return std::unexpected(MarkError{MarkError::Kind::failed, failed});
            break;
        }
    }
    return std::unexpected(MarkError{MarkError::Kind::notOurs, 0});
}

} // namespace kelvarin::VolumeMark
