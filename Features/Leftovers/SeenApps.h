#pragma once

#include "Features/Leftovers/AppPresence.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The record of applications seen on other file systems that use this home: volumes holding an
// extra Flatpak installation, and every system that ran this program with this home (a dual boot
// sharing /home, an NFS home). Keyed by file-system UUID. An app recorded for a system or volume
// that is not here now may still be installed there, so its data is never called gone.
struct SeenApps {
    struct Disk {
        std::string name;
        std::set<std::string> identifiers; // lower-cased
        friend bool operator==(const Disk&, const Disk&) = default;
    };
    // What one file system holds now.
    struct Mounted {
        std::string uuid;
        std::string name;
        std::set<std::string> identifiers;
        // The running system's own entry is replaced, never merged: what it no longer holds is gone.
        bool replaces = false;
        friend bool operator==(const Mounted&, const Mounted&) = default;
    };

    std::optional<long long> format;
    std::map<std::string, Disk> disks;

    friend bool operator==(const SeenApps&, const SeenApps&) = default;

    // "seen-apps.json" in the program's data folder; none when that folder is unknown.
    static std::optional<std::filesystem::path> fileURL();
    // None when the text is no record as a whole.
    static std::optional<SeenApps> decode(std::string_view text);
    std::string encode() const;

    // Merges what is mounted now into the record at `file` (created when missing) and tells which
    // IDs sit on file systems mounted now and which only on others. A record of a newer format, or
    // one that cannot be read, is left untouched and answers unknown. Updates take turns, those of
    // other programs sharing the home too (a lock file beside it; one kept too long answers unknown);
    // the file is replaced whole.
    static DiskApps update(const std::optional<std::filesystem::path>& file,
                           const std::vector<Mounted>& mounted, const std::set<std::string>& mountedUUIDs);

    // The running system as the record names it: its root file system's UUID, named by
    // PRETTY_NAME of `osRelease` and the host name ("Fedora Linux 40 (laptop)").
    static std::string systemName(std::string_view osRelease, std::string_view hostName);
};

} // namespace kelvarin
