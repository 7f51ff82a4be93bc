/*
 * Builds the reader the program uses, passing content reads to the hasher and gathering a file's
 * identity, link count and clone facts itself. A file that cannot be examined is marked as cloud
 * instead of raising an error.
 */
#include "Features/Duplicates/DuplicateReader.h"

#include "FileSystemPrimitives/ContentHasher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kelvarin {

DuplicateReader DuplicateReader::live() {
    return DuplicateReader{
        .partial = [](const std::string& path) { return ContentHasher::sampleDigest(path); },
        .full =
            [](const std::string& path, const std::function<bool()>& keepGoing,
               const std::function<void(std::int64_t)>& chunk) {
                return ContentHasher::digest(path, keepGoing, chunk);
            },
        .facts = [](const std::string& path) { return readFacts(path); },
        .prepareThread = [] { ContentHasher::prepareThread(); },
    };
}

DuplicateReader::Facts DuplicateReader::readFacts(std::string_view path) {
    Facts facts;
    // A C string ends at the first NUL, so statx would examine a different, shorter path.
    if (path.find('\0') != std::string_view::npos) {
        facts.isCloud = true;
        return facts;
    }
    const std::string terminated(path);
    struct statx status {};
    if (::statx(AT_FDCWD, terminated.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_NLINK | STATX_INO,
                &status) != 0) {
        facts.isCloud = true;
    } else {
        const dev_t device = ::makedev(status.stx_dev_major, status.stx_dev_minor);
        facts.fileID = std::to_string(static_cast<unsigned long long>(device)) + ":" +
                       std::to_string(static_cast<unsigned long long>(status.stx_ino));
        // statx reports in its mask which fields it filled; without this one the count keeps its
        // default of 1.
        if (status.stx_mask & STATX_NLINK)
            facts.linkCount = status.stx_nlink;
    }
    facts.clone = CloneInfo::read(path);
    return facts;
}

} // namespace kelvarin
