/*
 * Walks XML text once from left to right and hands start tags to a callback, without building a
 * tree or checking that tags match. forEachElement fills an Element whose name points into the
 * text and whose contentStart is an offset into it, so textOf must be given the same text, still
 * alive. Attribute values and element text both go through decodeEntities. A tag, comment or
 * quoted value that does not close ends the walk.
 */
#include "Rules/XmlScan.h"

#include <charconv>
#include <cstdint>

namespace kelvarin::XmlScan {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c) {
    return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '"' && c != '\'' && c != '<';
}

// Zero, surrogates and codes above 0x10FFFF add nothing to the output. For 0xE9 the two-byte
// branch writes 0xC3 and 0xA9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // A reference is at most ten bytes long: looking further for its ";" would make a text of
        // many "&" quadratic.
        const std::size_t inReach = text.substr(i + 1, 10).find(';');
        // The ";" itself counts among the ten bytes, so a name has at most nine. Without one, just
        // the "&" is copied and the bytes after it go through the loop as ordinary text.
        if (inReach == std::string_view::npos) {
            out.push_back('&');
            continue;
        }
        const std::size_t semicolon = i + 1 + inReach;
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name.size() > 1 && name.front() == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // Malformed or overflowing numbers such as "&#12x;" stay as written, whereas a
            // well-formed number that is no usable character, such as "&#0;", disappears in
            // appendUtf8.
            if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
                out.append(text.substr(i, semicolon - i + 1));
            } else {
                appendUtf8(out, code);
            }
        } else {
            out.append(text.substr(i, semicolon - i + 1));
        }
        // The output is not read again, so "&amp;lt;" becomes "&lt;" and is not decoded a second
        // time.
        i = semicolon;
    }
    return out;
}

void forEachElement(std::string_view xml, const std::function<bool(const Element&)>& each) {
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            // Searching from at + 4 keeps the opening dashes of a comment from serving as its
            // closing ones.
            const std::size_t end = xml.find("-->", at + 4);
            if (end == std::string_view::npos)
                return;
            at = end + 3;
            continue;
        }
        if (rest.size() < 2 || rest[1] == '/' || rest[1] == '?' || rest[1] == '!') {
            ++at;
            continue;
        }
        std::size_t i = at + 1;
        const std::size_t nameStart = i;
        while (i < xml.size() && isNameChar(xml[i]))
            ++i;
        Element element;
        element.name = xml.substr(nameStart, i - nameStart);
        bool closed = false;
        while (i < xml.size()) {
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size())
                break;
            if (xml[i] == '>') {
                closed = true;
                ++i;
                break;
            }
            if (xml[i] == '/') {
                element.selfClosing = true;
                ++i;
                continue;
            }
            const std::size_t keyStart = i;
            while (i < xml.size() && isNameChar(xml[i]))
                ++i;
            const std::string key(xml.substr(keyStart, i - keyStart));
            // Nothing so far has consumed this byte, for example a lone "=" or quote, so without
            // the step below the loop would not end.
            if (key.empty()) {
                ++i; // a stray character: skip it
                continue;
            }
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size() || xml[i] != '=')
                continue;
            ++i;
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            // An unquoted value is dropped and its text is then read as a key: with x=1 y="2" in
            // the tag, only y is stored.
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\''))
                continue;
            const char quote = xml[i++];
            // Jumping to the matching quote lets a value hold ">" or "/" without ending the tag.
            const std::size_t valueEnd = xml.find(quote, i);
            if (valueEnd == std::string_view::npos)
                return;
            // A repeated attribute keeps its last value.
            element.attributes.insert_or_assign(key, decodeEntities(xml.substr(i, valueEnd - i)));
            i = valueEnd + 1;
        }
        if (!closed)
            return;
        element.contentStart = i;
        if (!element.name.empty() && !each(element))
            return;
        at = i;
    }
}

std::string textOf(std::string_view xml, const Element& element) {
    if (element.selfClosing || element.contentStart > xml.size())
        return {};
    const std::size_t end = xml.find('<', element.contentStart);
    std::string_view text =
        xml.substr(element.contentStart,
                   end == std::string_view::npos ? std::string_view::npos : end - element.contentStart);
    // Trimming comes before decoding, so white space written as a reference, such as "&#32;",
    // survives at the edges.
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return decodeEntities(text);
}

} // namespace kelvarin::XmlScan
