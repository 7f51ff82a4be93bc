#pragma once

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Plain path texts as every model compares them, from the settings to the sessions.
namespace kelvarin {

// An absolute path text: empty and "." components dropped, one "/" between the rest and one in
// front; ".." is kept as it is. "" and "/" give "/"; "a/b" gives "/a/b"; "/a//b/./c/" "/a/b/c".
inline std::string normalizedPath(std::string_view path) {
    std::string result;
    result.reserve(path.size() + 1);
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") {
            result.push_back('/');
            result.append(piece);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return result.empty() ? std::string("/") : result;
}

using PathResolver = std::function<std::optional<std::string>(std::string_view)>;

// The real path of an existing item; none when it cannot be resolved.
inline std::optional<std::string> realPathResolver(std::string_view path) {
    return FileSystemEnvironment::realPath(path);
}

// Linux has no firmlinked data volume: the canonical path is the normalised real path, or the
// normalised text when the item cannot be resolved (an ejected disk, a missing folder).
inline std::string canonicalPath(std::string_view path, const PathResolver& resolve = realPathResolver) {
    std::string normal = normalizedPath(path);
    if (auto resolved = resolve(normal))
        return normalizedPath(*resolved);
    return normal;
}

} // namespace kelvarin
