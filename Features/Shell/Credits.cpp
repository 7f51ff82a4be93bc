/*
 * Splits the acknowledgements into lines, marks those standing directly above a link as headings,
 * and can join them again.
 */
#include "Features/Shell/Credits.h"

namespace kelvarin {

Credits Credits::from(std::string_view acknowledgements) {
    std::vector<std::string_view> raw;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = acknowledgements.find('\n', start);
        if (end == std::string_view::npos) {
            // Keeps what follows the last line feed, even when empty: "a\n" gives "a" and "", and
            // empty input gives one empty line.
            raw.push_back(acknowledgements.substr(start));
            break;
        }
        raw.push_back(acknowledgements.substr(start, end - start));
        start = end + 1;
    }
    Credits credits;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool heading = i + 1 < raw.size() && raw[i + 1].starts_with("https://");
        credits.lines.push_back({std::string(raw[i]), heading});
    }
    return credits;
}

std::string Credits::text() const {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

} // namespace kelvarin
