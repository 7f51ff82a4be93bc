#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "FileSystemPrimitives/DirectoryReadError.h"
#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {

// Lists one folder in bulk. BulkDirectoryReader is the real one; FakeDirectoryReader (tests/Support) stands
// in for tests that need entries Linux never produces (dataless, firmlinks, purgeable, ...).
class DirectoryReading {
public:
    // Asked once right after the folder is opened and after every batch, never inside a batch.
    using ShouldContinue = std::function<bool()>;
    // `name` holds the entry's raw name bytes (no NUL, possibly empty, not necessarily UTF-8);
    // it points into the reader's buffer and is valid only during the call.
    using OnEntry = std::function<void(const DirectoryEntry& entry, std::string_view name)>;

    virtual ~DirectoryReading() = default;

    // `path` is the folder's path bytes without a terminating NUL. No symbolic link on the way
    // is followed. Both callbacks run on the calling thread. A stop asked by `shouldContinue`
    // is no error.
    virtual std::expected<void, DirectoryReadError>
    read(std::string_view path, const ShouldContinue& shouldContinue, const OnEntry& onEntry) = 0;

    // Lists the folder `name` inside the open folder `parent` instead of walking its full `path`
    // again, so a deep tree costs one open per folder; with `parent` -1 the folder is opened by
    // `path`. When `opened` is given, the folder's descriptor is handed back there for its own
    // subfolders. A reader that works by path only lists `path` and hands back nothing.
    virtual std::expected<void, DirectoryReadError> readAt(int parent, std::string_view name,
                                                           std::string_view path, UniqueFd* opened,
                                                           const ShouldContinue& shouldContinue,
                                                           const OnEntry& onEntry) {
        (void)parent;
        (void)name;
        (void)opened;
        return read(path, shouldContinue, onEntry);
    }
};

} // namespace kelvarin
