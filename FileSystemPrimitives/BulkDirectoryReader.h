#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "FileSystemPrimitives/DirectoryReadError.h"
#include "FileSystemPrimitives/DirectoryReading.h"
#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {

// The only way the system lists a folder: getdents64 into one buffer allocated at construction
// and reused for every folder, then one statx per entry relative to the folder's descriptor.
// Names are handed out as spans into that buffer; nothing is allocated per entry. One reader
// serves one thread at a time and takes no locks.
class BulkDirectoryReader final : public DirectoryReading {
public:
    static constexpr std::size_t scanCapacity = 262'144;   // full scans and updates
    static constexpr std::size_t listingCapacity = 65'536; // one live folder listing

    // With `requestsUserAccess`, each entry's userAccess says what the calling user may do with
    // it (from its mode, owner and group against this process's credentials); without, it is 7.
    explicit BulkDirectoryReader(std::size_t capacity = scanCapacity, bool requestsUserAccess = false);

    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override;
    std::expected<void, DirectoryReadError> readAt(int parent, std::string_view name, std::string_view path,
                                                   UniqueFd* opened, const ShouldContinue& shouldContinue,
                                                   const OnEntry& onEntry) override;

    // Opens a folder without following a symbolic link anywhere in the path. A path over the
    // system's limit is walked one component at a time with openat, so any depth can be listed.
    static std::expected<UniqueFd, DirectoryReadError> open(std::string_view path);
    // Opens the folder `name`, one component, inside the open folder `parent`; a link is refused.
    static std::expected<UniqueFd, DirectoryReadError> openAt(int parent, std::string_view name);

    std::size_t capacity() const { return capacity_; }
    bool requestsUserAccess() const { return requestsUserAccess_; }

private:
    struct Credentials {
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<gid_t> groups;
    };

    std::expected<void, DirectoryReadError> list(int folder, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry);
    std::uint32_t accessFor(std::uint32_t mode, std::uint32_t uid, std::uint32_t gid,
                            DirectoryEntry::Kind kind) const;

    std::size_t capacity_;
    bool requestsUserAccess_;
    std::unique_ptr<std::byte[]> buffer_;
    Credentials credentials_;
};

} // namespace kelvarin
