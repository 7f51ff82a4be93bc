#include "FileSystemPrimitives/TrashEnvironment.h"

#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
    environment.mountPoints = readMountPoints("/proc/self/mountinfo");
    return environment;
}

std::vector<std::filesystem::path> TrashEnvironment::readMountPoints(const std::filesystem::path& mountInfo) {
    std::vector<std::filesystem::path> points;
    const auto text = WholeFile::read(AT_FDCWD, mountInfo.c_str());
    if (!text)
        return points;
    const std::string& table = *text;
    std::size_t lineStart = 0;
    while (lineStart < table.size()) {
        std::size_t lineEnd = table.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = table.size();
        const std::string line = table.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Fields: mount id, parent id, major:minor, root, mount point, ...
        std::size_t start = 0;
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            continue;
        const std::size_t end = line.find(' ', start);
        const std::string_view field(line.data() + start,
                                     (end == std::string::npos ? line.size() : end) - start);
        if (!field.empty() && field.front() == '/')
            points.emplace_back(MountInfo::unescapeField(field));
    }
    return points;
}

} // namespace kelvarin
