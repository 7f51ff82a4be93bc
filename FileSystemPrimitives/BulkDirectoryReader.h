#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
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

    // The names of the open folder `folder` as the kernel hands them out, none of them examined:
    // `onName(name, inode, direntType)` with `name` NUL-terminated inside the buffer. A caller
    // that examines the entries itself (with `examine`, on several threads) lists with this.
    using OnName = std::function<void(std::string_view name, std::uint64_t inode, unsigned char type)>;
    std::expected<void, DirectoryReadError> listNames(int folder, const ShouldContinue& shouldContinue,
                                                      const OnName& onName);
    // One entry of the open folder `folder`, examined as a listing does; none when it has gone.
    // `folderDevice` is the folder's device, read the first time an entry needs it. Touches no
    // buffer: any number of threads may examine entries of one folder at once.
    std::expected<std::optional<DirectoryEntry>, DirectoryReadError>
    examine(int folder, const char* name, std::uint64_t inode, unsigned char type,
            std::optional<std::uint64_t>& folderDevice) const;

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
    template <class OnRecord>
    std::expected<void, DirectoryReadError> forEachName(int folder, const ShouldContinue& shouldContinue,
                                                        OnRecord&& onRecord);
    std::uint32_t accessFor(std::uint32_t mode, std::uint32_t uid, std::uint32_t gid,
                            DirectoryEntry::Kind kind) const;

    std::size_t capacity_;
    bool requestsUserAccess_;
    std::unique_ptr<std::byte[]> buffer_;
    Credentials credentials_;
};

} // namespace kelvarin
