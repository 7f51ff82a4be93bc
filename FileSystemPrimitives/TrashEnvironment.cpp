#include "FileSystemPrimitives/TrashEnvironment.h"

#include "FileSystemPrimitives/MountInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvarin {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

TrashEnvironment TrashEnvironment::current() {
    TrashEnvironment environment;
    environment.uid = ::getuid();
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        environment.dataHome = data;
    } else if (const auto home = homeFolder(); !home.empty()) {
        environment.dataHome = home / ".local" / "share";
    }
    for (const MountInfo::Mount& mount : MountInfo::readOwn()) {
        if (mount.mountPoint.starts_with('/'))
            environment.mountPoints.emplace_back(mount.mountPoint);
    }
    return environment;
}

} // namespace kelvarin
