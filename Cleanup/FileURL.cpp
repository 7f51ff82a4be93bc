/*
 * Converts between a path's raw bytes and its file URL text. The encoder escapes each byte that
 * keptAsIs refuses and the parser undoes it, so an absolute path without NUL bytes comes back byte
 * for byte.
 */
#include "Cleanup/FileURL.h"

#include "FileSystemPrimitives/HexDigit.h"

namespace kelvarin {

namespace {

constexpr std::string_view scheme = "file://";

// '%', '?', '#', space, control bytes and bytes from 0x80 up fall through to false, so encoded
// text never holds a character the parser refuses or misreads.
bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '/':
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string FileURL::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result(scheme);
    result.reserve(scheme.size() + path.size());
    for (const char raw : path) {
        // A negative char would index outside the digit table. Byte 0xE9 gives digits 14 and 9, so
        // "%E9".
        const auto c = static_cast<unsigned char>(raw);
        if (keptAsIs(c)) {
            result.push_back(raw);
        } else {
            result.push_back('%');
            result.push_back(digits[c >> 4]);
            result.push_back(digits[c & 0xF]);
        }
    }
    return result;
}

std::optional<FileURL> FileURL::parse(std::string_view text) {
    if (!text.starts_with(scheme))
        return std::nullopt;
    text.remove_prefix(scheme.size());
    // Only the host goes; its "/" stays as the start of the path, which the next check requires.
    if (text.starts_with("localhost/"))
        text.remove_prefix(std::string_view("localhost").size());
    if (!text.starts_with('/'))
        return std::nullopt;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Without the cast, bytes from 0x80 up could be negative and be refused as control
        // characters.
        if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return std::nullopt;
        if (c != '%') {
            decoded.push_back(c);
            continue;
        }
        // Both digits must exist: "%4" at the end is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // A NUL would end the path early in system calls that take C strings.
        if (byte == '\0')
            return std::nullopt;
        decoded.push_back(byte);
        i += 2;
    }
    return FileURL{std::move(decoded)};
}

std::string FileURL::comparablePath() const {
    if (path.size() > 1 && path.ends_with('/'))
        return path.substr(0, path.size() - 1);
    return path;
}

} // namespace kelvarin
