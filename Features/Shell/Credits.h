#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The About dialog's credits from the acknowledgements text: a line directly followed by an
// "https://" line is a heading; every other line is body text. Every line ends in a line feed.
struct Credits {
    struct Line {
        std::string text;
        bool isHeading = false;
        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines;

    static Credits from(std::string_view acknowledgements);
    // The text with every line, the last included, ended by a line feed.
    std::string text() const;
};

} // namespace kelvarin
