/*
 * Decides whether text printed by a tool may become an object id. ToolObjectID::make runs the
 * checks that hold for every kind, then fitsShape picks the rule for the given kind from the small
 * text tests above it. Since the constructor is private, make is the way from text to an id. The
 * order matters: the shape tests read the first character, so empty text has to be refused before
 * them.
 */
#include "Rules/ToolObjectID.h"

#include "FileSystemPrimitives/HexDigit.h"
#include "Rules/FlatpakFacts.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvarin {

namespace {

// Counted in bytes, which equals characters for any id that passes, as make refuses non-ASCII
// text.
constexpr std::size_t kMaxLength = 255;

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isHex(char c) {
    return hexDigitValue(c) >= 0;
}

// True for empty text, so callers test the first character or the length themselves.
bool allOf(std::string_view text, std::string_view extra) {
    return std::all_of(text.begin(), text.end(), [extra](char c) {
        return isAsciiAlnum(c) || extra.find(c) != std::string_view::npos;
    });
}

bool isUUID(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dashes split the 36 characters into groups of 8, 4, 4, 4 and 12; every other position
        // must be a hex digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) {
            return false;
        }
    }
    return true;
}

// With the "sha256:" prefix the full 64 digits are required; without it, a shortened id of 12 or
// more digits also passes.
bool isHexID(std::string_view text) {
    if (text.starts_with("sha256:")) {
        text.remove_prefix(7);
        return text.size() == 64 && std::all_of(text.begin(), text.end(), isHex);
    }
    return text.size() >= 12 && text.size() <= 64 && std::all_of(text.begin(), text.end(), isHex);
}

// Slash-separated names: no empty, "." or ".." parts, no leading or trailing "/".
bool hasCleanParts(std::string_view text) {
    // For "a/b" the parts are "a" and "b"; "a//b", "/a" and "a/" each yield an empty part and
    // fail.
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        const auto part =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// "app/<id>/<arch>/<branch>": a whole ref, so Flatpak never has to choose between branches.
bool isFlatpakRef(std::string_view text) {
    if (!text.starts_with("app/"))
        return false;
    text.remove_prefix(4);
    // A ref's fields, split at its slashes: a ref is no path.
    const auto first = text.find('/');
    const auto last = text.rfind('/');
    // Refuses text with no slash or just one, which cannot hold three fields.
    if (first == std::string_view::npos || first == last)
        return false;
    const auto word = [](std::string_view part) {
        return !part.empty() && isAsciiAlnum(part.front()) && allOf(part, "_.-");
    };
    // For "app/org.example.App/x86_64/stable" the slashes left after the prefix are at 15 and 22,
    // giving the three fields. A further slash would land in the middle field, where word refuses
    // it.
    return FlatpakFacts::isApplicationID(text.substr(0, first)) &&
           word(text.substr(first + 1, last - first - 1)) && word(text.substr(last + 1));
}

// Needs non-empty text because most cases read text.front(). Requiring a letter or digit there
// also keeps punctuation from leading the id.
bool fitsShape(ToolObjectKind kind, std::string_view text) {
    switch (kind) {
    case ToolObjectKind::simulatorDevice:
    case ToolObjectKind::simulatorTestSet:
        return isUUID(text);
    case ToolObjectKind::simulatorRuntime:
        return isUUID(text) || (isAsciiAlnum(text.front()) && allOf(text, ".-"));
    case ToolObjectKind::dockerContainer:
        // The hex test adds the "sha256:" form, whose colon the name test does not allow.
        return isHexID(text) || (isAsciiAlnum(text.front()) && allOf(text, "_.-"));
    case ToolObjectKind::dockerVolume:
        return text.size() >= 2 && isAsciiAlnum(text.front()) && allOf(text, "_.-");
    case ToolObjectKind::dockerImage:
        return isHexID(text) || (isAsciiAlnum(text.front()) && allOf(text, "_.-:/@") && hasCleanParts(text));
    case ToolObjectKind::dockerBuildCache:
        return isAsciiAlnum(text.front()) && allOf(text, ":");
    case ToolObjectKind::homebrewFormula:
        // At most two slashes, so "user/tap/formula" fits and a fourth part does not.
        return isAsciiAlnum(text.front()) && allOf(text, "@+._-/") && hasCleanParts(text) &&
               std::count(text.begin(), text.end(), '/') <= 2;
    case ToolObjectKind::ollamaModel:
        return isAsciiAlnum(text.front()) && allOf(text, "._:/-") && hasCleanParts(text);
    case ToolObjectKind::flatpakApp:
        return isFlatpakRef(text);
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

} // namespace

std::expected<ToolObjectID, ToolObjectIDError> ToolObjectID::make(ToolObjectKind kind,
                                                                  std::string_view text) {
    using Error = ToolObjectIDError::Kind;
    if (text.empty()) {
        return std::unexpected(ToolObjectIDError{Error::empty});
    }
    if (text.size() > kMaxLength) {
        return std::unexpected(ToolObjectIDError{Error::tooLong});
    }
    if (text.front() == '-') {
        return std::unexpected(ToolObjectIDError{Error::startsWithDash});
    }
    // Leaves printable ASCII without the space. The unsigned type matters: with a signed char,
    // bytes from 0x80 up would compare as negative.
    for (const unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) {
            return std::unexpected(ToolObjectIDError{Error::invalidCharacter});
        }
    }
    // Selectors the tools accept in place of an id.
    static constexpr std::array<std::string_view, 4> reserved{"all", "booted", "unavailable", "none"};
    // The lowered copy serves the comparison alone, so "ALL" is refused while an accepted id keeps
    // its case. Whole words are compared: "all-data" is not reserved.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(reserved.begin(), reserved.end(), lower) != reserved.end()) {
        return std::unexpected(ToolObjectIDError{Error::reservedWord});
    }
    if (!fitsShape(kind, text)) {
        return std::unexpected(ToolObjectIDError{Error::badShape});
    }
    return ToolObjectID(kind, std::string(text));
}

bool isFolder(ToolObjectKind kind) {
    return kind == ToolObjectKind::simulatorDevice || kind == ToolObjectKind::simulatorTestSet;
}

// A kind added to the enum counts as not Docker until it is listed here.
bool isDocker(ToolObjectKind kind) {
    switch (kind) {
    case ToolObjectKind::dockerContainer:
    case ToolObjectKind::dockerVolume:
    case ToolObjectKind::dockerImage:
    case ToolObjectKind::dockerBuildCache:
        return true;
    default:
        return false;
    }
}

} // namespace kelvarin
