#pragma once

#include <string_view>

namespace kelvarin {

// The next line of a tool's output, without its "\n" and a "\r" before it; `text` moves past it.
inline std::string_view nextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace kelvarin
