#include "Rules/AndroidImages.h"

#include "Rules/PathPattern.h"

#include <vector>

namespace kelvarin::AndroidImages {

namespace {

// Splits at LF, VT, FF, CR, CR LF, NEL (U+0085), LS (U+2028) and PS (U+2029); empty lines dropped.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    const auto cut = [&](std::size_t end, std::size_t width) {
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        start = end + width;
        i = start;
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f') {
            cut(i, 1);
        } else if (c == '\r') {
            cut(i, i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, 3);
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        result.push_back(text.substr(start));
    }
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::string> imageID(std::string_view path) {
    const auto parts = PathPattern::pathComponents(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != "system-images") {
            continue;
        }
        if (i + 1 == parts.size()) {
            return std::nullopt;
        }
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
    for (auto line : lines(configuration)) {
        while (!line.empty() && line.front() == '=') {
            line.remove_prefix(1);
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        if (key.empty() || value.empty() || !key.starts_with("image.sysdir.")) {
            continue;
        }
        auto id = imageID(value);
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
    return inUse->contains(*id);
}

} // namespace kelvarin::AndroidImages
