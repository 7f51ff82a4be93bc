/*
 * Reduces scanned paths and configured settings to the same image id, so that the two can be
 * compared as plain strings.
 */
#include "Rules/AndroidImages.h"

#include "Rules/PathPattern.h"
#include "Rules/ToolText.h"

#include <vector>

namespace kelvarin::AndroidImages {

std::optional<std::string> imageID(std::string_view path) {
    const auto parts = PathPattern::pathComponents(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != "system-images") {
            continue;
        }
        if (i + 1 == parts.size()) {
            return std::nullopt;
        }
        // Whatever precedes the folder is dropped: "/sdk/system-images/a/b" and
        // "system-images/a/b" both give "system-images/a/b".
        std::string id(parts[i]);
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            id += '/';
            id += parts[j];
        }
        return id;
    }
    return std::nullopt;
}

std::optional<std::set<std::string>> imagesInUse(std::string_view configuration) {
    std::set<std::string> ids;
    for (auto line : ToolText::lines(configuration)) {
        // Leading equals signs are dropped so that the next one found separates key from value:
        // "=image.sysdir.1=x" still has the key "image.sysdir.1".
        while (!line.empty() && line.front() == '=') {
            line.remove_prefix(1);
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const auto key = ToolText::trimHorizontal(line.substr(0, equals));
        const auto value = ToolText::trimHorizontal(line.substr(equals + 1));
        if (key.empty() || value.empty() || !key.starts_with("image.sysdir.")) {
            continue;
        }
        auto id = imageID(value);
        // One unclear setting discards the ids already gathered, since a partial set would make a
        // used image look unused.
        if (!id) {
            return std::nullopt;
        }
        ids.insert(std::move(*id));
    }
    return ids;
}

bool isInUse(std::string_view path, const std::optional<std::set<std::string>>& inUse) {
    const auto id = imageID(path);
    if (!id || !inUse) {
        return true;
    }
    // The match is exact, so the path has to be the image's own folder, not something inside it.
    return inUse->contains(*id);
}

} // namespace kelvarin::AndroidImages
