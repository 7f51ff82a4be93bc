/*
 * Takes a snapshot of the user id, the home folders and the mount table, so a later change to any
 * of them shows only in a fresh call.
 */
#include "FileSystemPrimitives/TrashEnvironment.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/MountInfo.h"

#include <unistd.h>

#include <cstdlib>

namespace kelvarin {

TrashEnvironment TrashEnvironment::current() {
    TrashEnvironment environment;
    environment.uid = ::getuid();
    environment.dataHome = FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share");
    environment.home = FileSystemEnvironment::homeFolder();
    environment.namedHome = FileSystemEnvironment::namedHomeFolder();
    for (const MountInfo::Mount& mount : MountInfo::readOwn()) {
        // A relative entry would resolve against the working folder, so it is left out.
        if (mount.mountPoint.starts_with('/'))
            environment.mountPoints.emplace_back(mount.mountPoint);
    }
    return environment;
}

} // namespace kelvarin
