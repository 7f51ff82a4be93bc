#pragma once

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The process that made a private settings folder, as the folder's name records it: the boot of
// the computer it ran in (the kernel's boot id, drawn anew at every start of a computer, so no two
// computers share one, whatever their names or images), its process namespace, and its process
// number with the time it started in that boot, so a later process given the same number is not
// taken for it. Neither a host name nor a lock tells this: two computers may share a name, and a
// network folder may refuse locks or keep them on one computer only.
struct PrivateFolderOwner {
    Uuid boot;
    std::uint64_t pidNamespace = 0; // the inode of the process namespace
    std::uint64_t pid = 0;
    std::uint64_t started = 0; // clock ticks after the boot, as /proc/<pid>/stat gives it
    friend bool operator==(const PrivateFolderOwner&, const PrivateFolderOwner&) = default;

    // This process, or none where /proc does not tell it (then its folder is never taken for a
    // leftover, and it takes no other for one).
    static std::optional<PrivateFolderOwner> thisProcess();

    // The boot id in the text of /proc/sys/kernel/random/boot_id: 36 characters and a line end.
    static std::optional<Uuid> bootIn(std::string_view text);
    // The start time in a /proc/<pid>/stat line of process `pid`; none when the line is not one.
    static std::optional<std::uint64_t> startIn(std::string_view stat, std::uint64_t pid);
};

namespace PrivateSettingsFolders {

// The name of a private folder beside the file named `fileName` made by `owner`, without the six
// characters that make it unique.
std::string prefix(std::string_view fileName, const PrivateFolderOwner& owner);
// Who made the folder named `entry` beside the file named `fileName`; none when the name is not
// exactly one that `prefix` gives, followed by six letters or digits.
std::optional<PrivateFolderOwner> ownerOf(std::string_view entry, std::string_view fileName);
// Whether the program writes files named `entry` in a private folder beside the file named
// `fileName`: the copy, QSettings' lock and the lock's guard, and the temporary file of a write
// where the file system makes no unnamed files.
bool isProgramsFile(std::string_view entry, std::string_view fileName);

// Whether the process that made a folder has ended, as `self` can prove it: only one of its boot
// and process namespace whose process is gone, or whose number another process has taken since.
bool hasEnded(const PrivateFolderOwner& owner, const PrivateFolderOwner& self);

struct Sweep {
    std::size_t removed = 0;
    // Private folders kept since nothing proves their process has ended: a running one, another
    // computer's, one from before this computer last started, another namespace's, or one an
    // earlier build named by the host name alone.
    std::size_t kept = 0;
    friend bool operator==(const Sweep&, const Sweep&) = default;
};

// Removes, in `folder`, the private folders of the file named `fileName` whose process has ended:
// only folders of the user's (never through a link), only the program's files in them, and the
// folder when that leaves it empty.
Sweep removeEnded(const std::filesystem::path& folder, std::string_view fileName);

} // namespace PrivateSettingsFolders

// A private folder of the process beside a settings file, ".<name>.private-<owner>-XXXXXX" (0700),
// which QSettings works in. The name tells whose it is, so a later start on the same computer can
// prove that the process that made it has ended, and remove it, with or without file locks.
struct PrivateSettingsFolder {
    std::filesystem::path path;
    std::string fileName; // the settings file's
    UniqueFd opened;
    PrivateSettingsFolders::Sweep swept; // the leftovers looked at before it was made

    // Makes the process's private folder beside `file`, in the file's own folder, after removing
    // this computer's leftovers there: the program can write there whenever it can write its
    // settings, whatever $TMPDIR is. An errno when it cannot; nothing is left behind then.
    static std::expected<std::shared_ptr<PrivateSettingsFolder>, int> make(const std::filesystem::path& file);

    // Removes what the program wrote in the folder, then the folder when that left it empty.
    void remove();
};

} // namespace kelvarin
