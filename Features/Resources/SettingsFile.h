#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarin {

// The settings file as the program reads and writes it by itself. Other programs can write it and
// the lock beside it, so nothing here waits on what it finds: the file is opened without following
// a link and without waiting (a FIFO opens at once and is then refused), only a regular file of the
// user's is read or replaced, reads stop at a limit, the lock is taken only on a regular file of the
// user's and never waited on for long, and new contents go into a new file renamed into place.
class SettingsFile final {
public:
    // Which file a name held: a file put there since is another one.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    struct Contents {
        enum class Kind {
            absent,   // nothing of that name
            read,     // a regular file of the user's, read whole into `bytes`
            tooLarge, // a regular file of the user's past the limit, left unread
            foreign,  // anything else (a link, a FIFO, a folder, a device, a file of another user or
                      // one that cannot be opened): never read nor replaced
        } kind = Kind::absent;
        std::string bytes;
        Stamp stamp;
        int error = 0; // errno, when opening failed
    };

    // How long a lock another writer holds is waited for before writing without it: the new file is
    // renamed into place whole either way, and a lock held for good must not keep the settings unsaved.
    static constexpr int lockAttempts = 50;

    // `file` as it is now, read without its lock and without making anything.
    static Contents read(const std::filesystem::path& file, std::size_t limit);

    // Opens the folder of `file` (made when missing) and takes the lock "<name>.lock" beside the file
    // when it can. Released, and its file removed, when this goes.
    explicit SettingsFile(const std::filesystem::path& file);
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
    ~SettingsFile();

    // Whether the folder could be opened; nothing is read or written without it (errno in `error`).
    bool isOpen() const { return bool(folder_); }
    int error() const { return error_; }
    // Whether the lock is held. A lock name that holds anything but a regular file of the user's
    // leaves it off, as does a lock another writer keeps past `lockAttempts`.
    bool isLocked() const { return bool(lock_); }

    Contents read(std::size_t limit) const;
    // Gives the file, while its name still holds the one `stamp` names, a name of its own beside it,
    // "<name>.unreadable-<UTC time>" (with "-2", "-3", … when taken), never replacing anything: its
    // new name, or an errno.
    std::expected<std::string, int> setAside(const Stamp& stamp) const;
    // The same, as a second name (a hard link) the file keeps while its own name stays until
    // `replace` puts the new file there, so the name never holds nothing. An errno where the file
    // system has no hard links.
    std::expected<std::string, int> linkAside(const Stamp& stamp) const;
    // Makes `bytes` the whole file: written to a new file beside it, synced, then renamed over the
    // name, which is checked right before to hold nothing or a regular file of the user's (EEXIST
    // otherwise). The new file keeps the old one's permissions, or gets 0644. Its stamp, or an errno.
    std::expected<Stamp, int> replace(std::string_view bytes) const;
    // Removes the new files of writes cut short ("<name>.new-<8 hex digits>", regular files of the
    // user's), only while the lock is held: without it another writer may be writing one.
    void removeLeftovers() const;

private:
    std::expected<std::string, int> putAside(const Stamp& stamp, bool keepName) const;
    // The permissions a new file takes when the name holds nothing (0644) or a regular file of the
    // user's (its own); EEXIST when it holds anything else.
    std::expected<mode_t, int> replaceableMode() const;

    std::string name_;
    UniqueFd folder_;
    UniqueFd lock_;
    int error_ = 0;
};

} // namespace kelvarin
