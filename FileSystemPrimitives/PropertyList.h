#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A parsed property list, XML or binary, owned for its lifetime. Only the lookups the engine
// needs; a value of the wrong type under a key reads as missing.
class PropertyList final {
public:
    // Files over this size are refused rather than read whole.
    static constexpr std::size_t maximumFileSize = 16 * 1024 * 1024;
    // Deeper nesting of arrays and dictionaries is refused before the parser sees it: the parser
    // recurses once per level and a hostile file would exhaust the stack. No real bundle nears it.
    static constexpr std::size_t maximumNesting = 256;

    // None for bytes that are no property list or nest deeper than maximumNesting.
    static std::optional<PropertyList> parse(std::string_view bytes);
    // Whether the arrays and dictionaries in `bytes` nest at most `limit` deep; bytes of a binary
    // list whose structure cannot be followed count as too deep.
    static bool nestsAtMost(std::string_view bytes, std::size_t limit);
    // Reads a file without following a symbolic link in its last component.
    static std::optional<PropertyList> readFile(const std::string& path);

    PropertyList(PropertyList&& other) noexcept;
    PropertyList& operator=(PropertyList&& other) noexcept;
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;
    ~PropertyList();

    bool isDictionary() const;
    std::optional<std::string> string(const char* key) const;
    // The texts of an array under `key`; none when the value is not an array of texts only.
    std::optional<std::vector<std::string>> strings(const char* key) const;

private:
    explicit PropertyList(void* root) : root_(root) {}
    void* root_ = nullptr;
};

} // namespace kelvarin
