#include "FileSystemPrimitives/OpenFileSnapshot.h"

#include "FileSystemPrimitives/OpenFiles.h"

#include <algorithm>

namespace kelvarin {

OpenFileSnapshot::OpenFileSnapshot(std::vector<std::string> held) {
    // Most paths repeat (every process maps the same libraries): canonicalise each only once.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    paths.reserve(held.size());
    for (const auto& path : held)
        paths.push_back(OpenFiles::canonicalPath(path));
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

bool OpenFileSnapshot::contains(std::string_view path) const {
    const std::string c = OpenFiles::canonicalPath(path);
    const std::string inside = (!c.empty() && c.back() == '/') ? c : c + "/";
    for (auto it = std::lower_bound(paths.begin(), paths.end(), c); it != paths.end(); ++it) {
        if (*it == c || it->starts_with(inside))
            return true;
        // A sibling such as "c-2" or "c.old" sorts between c and c + "/": step past it.
        if (!it->starts_with(c))
            return false;
    }
    return false;
}

} // namespace kelvarin
