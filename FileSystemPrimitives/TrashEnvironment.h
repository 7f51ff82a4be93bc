#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace kelvarin {

// Where the Trash folders of this user are: the home Trash under the data home, and one per
// mounted volume below its mount point. A value, so tests can point it at temporary folders.
struct TrashEnvironment {
    std::filesystem::path dataHome; // $XDG_DATA_HOME, else ~/.local/share; empty: no home Trash
    std::vector<std::filesystem::path> mountPoints; // every mount point, as the mount table lists them
    uid_t uid = 0;
    // The home folder where it lies, and as the user names it ($HOME, which may run through a link):
    // a trash info names an item of the home the way the user knows it, as other Trash clients do.
    // Either empty: paths are written as they are.
    std::filesystem::path home;
    std::filesystem::path namedHome;

    friend bool operator==(const TrashEnvironment&, const TrashEnvironment&) = default;

    std::filesystem::path homeTrash() const { return dataHome.empty() ? dataHome : dataHome / "Trash"; }

    // The running process's environment, home folder and mount table.
    static TrashEnvironment current();
};

} // namespace kelvarin
