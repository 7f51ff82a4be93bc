/*
 * Reduces text to a form without case or accents and tests names against it. fold() produces that
 * form, make() stores it beside the original text with a flag for whether it came out as pure
 * ASCII, and matches() uses that flag and the name's own bytes to choose between comparing
 * directly and folding the name first. An ASCII name is thus matched without allocating a string.
 */
#include "Features/Explorer/FoldedText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kelvarin {

namespace {

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchFolded(std::string_view name, std::string_view folded, FoldedText::Mode mode) {
    switch (mode) {
    case FoldedText::Mode::contains:
        return name.find(folded) != std::string_view::npos;
    case FoldedText::Mode::prefix:
        return name.starts_with(folded);
    case FoldedText::Mode::suffix:
        return name.ends_with(folded);
    case FoldedText::Mode::equal:
        return name == folded;
    }
    return false;
}

// The ASCII name lowered as it is compared, without making a string.
bool matchAscii(std::string_view name, std::string_view folded, FoldedText::Mode mode) {
    const auto same = [&](std::size_t at) {
        for (std::size_t i = 0; i < folded.size(); ++i) {
            if (lowered(name[at + i]) != folded[i])
                return false;
        }
        return true;
    };
    // Has to precede the switch: with a longer text, same(0) would read past the end of the name,
    // and the unsigned suffix position would wrap round.
    if (folded.size() > name.size())
        return false;
    switch (mode) {
    case FoldedText::Mode::contains:
        for (std::size_t at = 0; at + folded.size() <= name.size(); ++at) {
            if (same(at))
                return true;
        }
        return false;
    case FoldedText::Mode::prefix:
        return same(0);
    case FoldedText::Mode::suffix:
        return same(name.size() - folded.size());
    case FoldedText::Mode::equal:
        return name.size() == folded.size() && same(0);
    }
    return false;
}

} // namespace

std::string FoldedText::fold(std::string_view text) {
    if (isAscii(text)) {
        // ASCII has no marks to strip and folds by lowering A to Z, so ICU is not needed here.
        std::string lower(text);
        for (char& c : lower)
            c = lowered(c);
        return lower;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(unicode, status) : unicode;
    // If decomposition fails, the case-folded text is used as it is, and its composed letters keep
    // their accents.
    if (U_FAILURE(status))
        decomposed = unicode;
    icu::UnicodeString bare;
    // Steps by whole code points, one or two UTF-16 units each. "Éa" arrives here as e, U+0301, a
    // and leaves as "ea".
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    bare.toUTF8String(out);
    return out;
}

FoldedText FoldedText::make(std::string_view text) {
    FoldedText made{.text = std::string(text), .folded = fold(text)};
    made.foldedIsASCII = isAscii(made.folded);
    return made;
}

bool FoldedText::matches(std::string_view name, Mode mode) const {
    // An empty text is contained in every name, but equals only an empty one.
    if (text.empty())
        return mode != Mode::equal || name.empty();
    if (!isAscii(name))
        return matchFolded(fold(name), folded, mode);
    // An ASCII name cannot hold a non-ASCII folded text. A search for "É" still gets past this,
    // since it folds to "e".
    if (!foldedIsASCII)
        return false;
    return matchAscii(name, folded, mode);
}

} // namespace kelvarin
