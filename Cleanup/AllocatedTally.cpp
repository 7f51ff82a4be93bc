/*
 * Adds up the disk space of the entries met on one FileIdentityReader walk, so an item's identity
 * and its size come from the same pass.
 */
#include "Cleanup/AllocatedTally.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace kelvarin {

void AllocatedTally::add(const DirectoryEntry& entry) {
    if (entry.kind == DirectoryEntry::Kind::directory)
        return;
    // Only files with two or more links enter the set: three names of one 8192-byte file add 8192,
    // not 24576.
    if (entry.kind == DirectoryEntry::Kind::file && entry.linkCount >= 2 &&
        !linked_.insert({entry.device, entry.fileID}).second)
        return;
    bytes_ += entry.allocatedSize;
}

std::expected<std::optional<AllocatedTally::Measured>, MeasurementError>
AllocatedTally::measure(const FileIdentityReader& reader, std::string_view path) {
    AllocatedTally tally;
    const auto measured = reader.measure(path, [&tally](const DirectoryEntry& entry) { tally.add(entry); });
    if (!measured)
        return std::unexpected(measured.error());
    if (!*measured)
        return std::optional<Measured>{};
    std::int64_t allocated = tally.bytes();
    // A walk meets what lies in a folder; anything else counts its own blocks.
    if (!(*measured)->isDirectory) {
        struct stat facts {};
        const std::string text(path);
        // st_blocks counts 512-byte units, so 8 give 4096; a failed lstat counts as 0.
        allocated = ::lstat(text.c_str(), &facts) == 0 ? std::int64_t(facts.st_blocks) * 512 : 0;
    }
    return std::optional<Measured>(Measured{std::move(**measured), allocated});
}

} // namespace kelvarin
