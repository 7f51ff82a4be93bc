#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A small scanner over XML text for the few facts the application catalog reads from files other
// programs write (AppStream metadata, GNOME Shell's usage record): start tags with their attributes
// and an element's plain text. It validates nothing; text it cannot read is skipped.
namespace kelvarin::XmlScan {

struct Element {
    std::string_view name;
    std::map<std::string, std::string> attributes; // values with entities decoded
    std::size_t contentStart = 0;                  // offset after the start tag's ">"
    bool selfClosing = false;
};

// Calls `each` for every start tag in document order (comments, declarations and processing
// instructions skipped); stops when `each` returns false.
void forEachElement(std::string_view xml, const std::function<bool(const Element&)>& each);
// The text from `element.contentStart` up to the next "<", entities decoded and white space trimmed.
std::string textOf(std::string_view xml, const Element& element);
// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references; others stay as written.
std::string decodeEntities(std::string_view text);

} // namespace kelvarin::XmlScan
