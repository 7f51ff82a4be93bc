#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kelvarin {

// A private folder of the process beside a settings file, ".<name>.copy-<host>-XXXXXX" (0700),
// locked as long as the process holds it. One of this computer's found unlocked was left by a
// process that has ended; one of another computer's is never taken for a leftover, since a lock
// on a network folder may hold only on the computer that took it.
struct PrivateSettingsFolder {
    std::filesystem::path path;
    UniqueFd held;

    // Makes the process's private folder beside `file`, in the file's own folder, after removing
    // this computer's leftovers there: the program can write there whenever it can write its
    // settings, whatever $TMPDIR is. An errno when it cannot; nothing is left behind then.
    static std::expected<std::shared_ptr<PrivateSettingsFolder>, int> make(const std::filesystem::path& file);

    // Removes the folder and what is in it, then lets go of it.
    void remove();
};

// The start of the names of this computer's private folders beside a file named `fileName`.
std::string privateSettingsFolderPrefix(std::string_view fileName);

} // namespace kelvarin
