#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A parsed, fully resolved rule path: literal names, one-star name globs, "*" and "**".
// Names, prefixes and suffixes are held in NFC so that comparisons honour canonical equivalence.
struct PathPattern {
    // The parts of a glob component before and after its one "*".
    struct NameGlob {
        std::string prefix;
        std::string suffix;

        // At least as many characters as prefix and suffix together, so the two never overlap.
        bool matches(std::string_view name) const;
        // The same, for a caller that already knows whether the name is plain ASCII.
        bool matches(std::string_view name, bool nameIsPlainAscii) const;

        friend bool operator==(const NameGlob&, const NameGlob&) = default;
    };

    struct Component {
        enum class Kind : std::uint8_t { name, glob, any, descendants };
        Kind kind = Kind::name;
        std::string name; // for `name`
        NameGlob glob;    // for `glob`

        static Component named(std::string_view text);
        static Component globbed(std::string_view prefix, std::string_view suffix);
        static Component anyName() { return Component{Kind::any, {}, {}}; }
        static Component anyDepth() { return Component{Kind::descendants, {}, {}}; }

        // Whether this component accepts one path component; `descendants` accepts anything.
        bool accepts(std::string_view pathComponent) const;
        int rank() const;

        friend bool operator==(const Component&, const Component&) = default;
    };

    struct Specificity {
        bool isRecursive = false;
        std::vector<std::int64_t> ranks;
        std::int64_t names = 0;
        std::int64_t globs = 0;

        Specificity() = default;
        explicit Specificity(const std::vector<Component>& components);

        // Strictly less specific.
        static bool lessThan(const Specificity& a, const Specificity& b);

        friend bool operator==(const Specificity&, const Specificity&) = default;
        friend bool operator<(const Specificity& a, const Specificity& b) { return lessThan(a, b); }
        friend bool operator>(const Specificity& a, const Specificity& b) { return lessThan(b, a); }
        friend bool operator<=(const Specificity& a, const Specificity& b) { return !lessThan(b, a); }
        friend bool operator>=(const Specificity& a, const Specificity& b) { return !lessThan(a, b); }
    };

    std::vector<Component> components;

    // "~" and "~/..." lie under `home`, "$TMPDIR/..." under `temporary`, "/..." is absolute; none for
    // anything else and for a pattern left without components.
    static std::optional<PathPattern> parse(std::string_view pattern, std::string_view home,
                                            std::optional<std::string_view> temporary);
    // The parts between "/" characters, empty parts dropped.
    static std::vector<std::string_view> pathComponents(std::string_view path);

    // Whole-path match; a "**" reached makes it true at once.
    bool matches(std::string_view path) const;
    // The same over a path already cut into its components.
    bool matches(std::span<const std::string_view> components) const;
    // Whether the folder at `path` is a match or lies on the way to places that could match.
    bool mayContainMatch(std::string_view path) const;
    bool isRecursive() const;
    Specificity specificity() const { return Specificity(components); }

    friend bool operator==(const PathPattern&, const PathPattern&) = default;
};

} // namespace kelvarin
