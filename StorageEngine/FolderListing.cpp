/*
 * Reads one folder through a directory reader and turns each entry into a self-contained Entry, or
 * maps the reader's error to a Failure. Dataless folders are turned away before the reader is
 * called. The overload without a reader makes its own and passes it to the other, so both follow
 * the same checks.
 */
#include "StorageEngine/FolderListing.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/ItemFlags.h"
#include "StorageEngine/Utf8Repair.h"

#include <algorithm>

namespace kelvarin::FolderListing {

std::string describe(const Failure& failure) {
    std::string text(kelvarin::name(failure.kind));
    if (failure.kind == Failure::Kind::system)
        text += "(" + std::to_string(failure.error) + ")";
    return text;
}

// Copies the name bytes, so the result does not depend on the reader's buffer.
Entry makeEntry(const DirectoryEntry& entry, std::string_view name) {
    Entry result;
    result.name = repairUtf8(name);
    result.rawName = name;
    // The numeric value carries straight over, so the kinds of DirectoryEntry and NodeKind must
    // keep matching numbers.
    result.kind = static_cast<NodeKind>(static_cast<std::uint16_t>(entry.kind));
    result.flags = NodeFlags::ofKind(result.kind);
    // Returns before the attributes are read: sizes stay 0, the link count stays 1, and kind and
    // unreadable are the only flags.
    if (entry.errorCode != 0) {
        result.flags |= NodeFlags::unreadable;
        return result;
    }
    // Unlike the scanner, every bit is taken for every kind.
    if (entry.mayShareBlocks())
        result.flags |= NodeFlags::mayShareBlocks;
    if (entry.isDataless())
        result.flags |= NodeFlags::dataless;
    if (entry.isSparse())
        result.flags |= NodeFlags::sparse;
    if (entry.isCompressed())
        result.flags |= NodeFlags::compressed;
    if (entry.isPurgeable())
        result.flags |= NodeFlags::purgeable;
    if (entry.isMountPoint)
        result.flags |= NodeFlags::mountPoint;
    if (entry.isFirmlink())
        result.flags |= NodeFlags::firmlink;
    result.allocatedSize = entry.allocatedSize;
    result.logicalSize = entry.logicalSize;
    result.modificationDate = std::chrono::sys_seconds(std::chrono::seconds(entry.modificationTime));
    // Only files keep their link count, raised to at least 1: a file reporting 0 gives 1, one
    // reporting 3 gives 3, and a folder reporting 3 gives 1. Otherwise folders could pass for
    // hard-linked items.
    result.linkCount = result.kind == NodeKind::file
                           ? std::max<std::int64_t>(1, static_cast<std::int64_t>(entry.linkCount))
                           : 1;
    return result;
}

std::expected<std::vector<Entry>, Failure> list(std::string_view path, DirectoryReading& reader) {
    // Must come before the path is first touched, so that both the check and the read run with it
    // in force.
    FileSystemEnvironment::disableDatalessMaterialization();
    const std::optional<bool> dataless = ItemFlags::isDataless(path);
    // No answer is reported as notFound, whatever kept the flags from being read.
    if (!dataless)
        return std::unexpected(Failure::of(Failure::Kind::notFound));
    if (*dataless)
        return std::unexpected(Failure::of(Failure::Kind::dataless));

    // Filled while reading, and discarded if the read fails part-way, so a caller never sees half
    // a folder.
    std::vector<Entry> entries;
    const auto read = reader.read(
        path, [] { return true; },
        [&entries](const DirectoryEntry& entry, std::string_view name) {
            entries.push_back(makeEntry(entry, name));
        });
    if (!read) {
        switch (read.error().kind) {
        case DirectoryReadError::Kind::permissionDenied:
            return std::unexpected(Failure::of(Failure::Kind::permissionDenied));
        case DirectoryReadError::Kind::notFound:
            return std::unexpected(Failure::of(Failure::Kind::notFound));
        case DirectoryReadError::Kind::notADirectory:
            return std::unexpected(Failure::of(Failure::Kind::notAFolder));
        case DirectoryReadError::Kind::system:
            // Leaves the switch for the return below, the one case that passes the error number
            // on.
            break;
        }
        return std::unexpected(Failure::system(read.error().error));
    }
    return entries;
}

std::expected<std::vector<Entry>, Failure> list(std::string_view path) {
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity, false);
    return list(path, reader);
}

} // namespace kelvarin::FolderListing
