#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarin {

// A search text folded once, so names are compared case- and accent-insensitively with no locale:
// full case folding, then the decomposed form without its combining marks. Plain-ASCII names are
// compared byte by byte against the folded text; others are folded first (a name that is not
// UTF-8 reads its bad bytes as U+FFFD, for matching only).
struct FoldedText {
    enum class Mode { contains, prefix, suffix, equal };

    std::string text;
    std::string folded;
    bool foldedIsASCII = true;

    static FoldedText make(std::string_view text);
    // The folded form of any text.
    static std::string fold(std::string_view text);

    bool matches(std::string_view name, Mode mode) const;

    friend bool operator==(const FoldedText&, const FoldedText&) = default;
};

} // namespace kelvarin
