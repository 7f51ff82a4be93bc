/*
 * Parses rule paths into components and matches them against whole paths. Parsing expands the home
 * and temporary folders into literal names first, so matching knows only names, globs, "*" and
 * "**". Both the text and the pre-cut form of a match end in one loop that backtracks to the last
 * "**", while the check for folders on the way to a match compares components by position up to
 * the first "**". Specificity reduces a pattern to ranks so that two patterns can be ordered.
 */
#include "Rules/PathPattern.h"

#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"

#include <algorithm>

namespace kelvarin {

namespace {

// The first argument must already be in NFC. Plain ASCII is the same in NFC, so that case compares
// bytes without building a key; an "e" with a combining accent has to be composed before it can
// equal "é".
bool equalNames(std::string_view nfcName, std::string_view pathComponent) {
    if (UnicodeText::isPlainAscii(pathComponent)) {
        return nfcName == pathComponent;
    }
    return nfcName == CanonicalText::key(pathComponent);
}

// Whole-path match in at most pattern × path steps, however many "**" the pattern holds: every other
// component takes exactly one path component, so when a match after a "**" fails, only the last
// "**" reached needs to take one more component (an earlier one could only hand the same
// components on to it). Trying every split of every "**" instead is polynomial in the path's depth
// with the number of "**" as the power, and a crafted deep path stalls it.
bool matchFrom(const std::vector<PathPattern::Component>& pattern, std::span<const std::string_view> path) {
    using Kind = PathPattern::Component::Kind;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t p = 0;
    std::size_t i = 0;
    std::size_t lastStar = none; // the last "**" reached
    std::size_t starTakesTo = 0; // the path components it takes end here
    while (i < path.size()) {
        if (p < pattern.size() && pattern[p].kind == Kind::descendants) {
            // A last "**" takes whatever is left.
            if (p + 1 == pattern.size())
                return true;
            lastStar = p++;
            starTakesTo = i;
        } else if (p < pattern.size() && pattern[p].accepts(path[i])) {
            ++p;
            ++i;
        } else if (lastStar != none) {
            p = lastStar + 1;
            i = ++starTakesTo;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Kind::descendants)
        ++p;
    return p == pattern.size();
}

} // namespace

bool PathPattern::NameGlob::matches(std::string_view name) const {
    return matches(name, UnicodeText::isPlainAscii(name));
}

bool PathPattern::NameGlob::matches(std::string_view name, bool nameIsPlainAscii) const {
    // In ASCII a byte is a character, so byte lengths are enough. The length test keeps "ab*ba"
    // from matching "aba", where prefix and suffix would share the "b".
    if (nameIsPlainAscii && UnicodeText::isPlainAscii(prefix) && UnicodeText::isPlainAscii(suffix)) {
        return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
               name.ends_with(suffix);
    }
    return UnicodeText::characterCount(name) >=
               UnicodeText::characterCount(prefix) + UnicodeText::characterCount(suffix) &&
           UnicodeText::startsWith(name, prefix) && UnicodeText::endsWith(name, suffix);
}

PathPattern::Component PathPattern::Component::named(std::string_view text) {
    return Component{Kind::name, CanonicalText::key(text), {}};
}

PathPattern::Component PathPattern::Component::globbed(std::string_view prefix, std::string_view suffix) {
    return Component{Kind::glob, {}, NameGlob{CanonicalText::key(prefix), CanonicalText::key(suffix)}};
}

bool PathPattern::Component::accepts(std::string_view pathComponent) const {
    switch (kind) {
    case Kind::name:
        return equalNames(name, pathComponent);
    case Kind::glob:
        return glob.matches(pathComponent);
    case Kind::any:
    case Kind::descendants:
        return true;
    }
    return false;
}

// Literal names outrank globs, and globs outrank both wildcards; Specificity counts the values 2
// and 1, so they must stay in step with it.
int PathPattern::Component::rank() const {
    switch (kind) {
    case Kind::name:
        return 2;
    case Kind::glob:
        return 1;
    case Kind::any:
    case Kind::descendants:
        return 0;
    }
    return 0;
}

PathPattern::Specificity::Specificity(const std::vector<Component>& components) {
    ranks.reserve(components.size());
    for (const auto& component : components) {
        if (component.kind == Component::Kind::descendants) {
            isRecursive = true;
        }
        const int rank = component.rank();
        ranks.push_back(rank);
        names += rank == 2 ? 1 : 0;
        globs += rank == 1 ? 1 : 0;
    }
}

bool PathPattern::Specificity::lessThan(const Specificity& a, const Specificity& b) {
    if (a.isRecursive != b.isRecursive) {
        return a.isRecursive;
    }
    if (a.ranks.size() != b.ranks.size()) {
        return a.ranks.size() < b.ranks.size();
    }
    if (a.names != b.names) {
        return a.names < b.names;
    }
    if (a.globs != b.globs) {
        return a.globs < b.globs;
    }
    for (std::size_t i = 0; i < a.ranks.size(); ++i) {
        if (a.ranks[i] != b.ranks[i]) {
            return a.ranks[i] < b.ranks[i];
        }
    }
    return false;
}

// The returned views point into `path`, whose characters must outlive them. "." and ".." are kept
// as ordinary names.
std::vector<std::string_view> PathPattern::pathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::optional<PathPattern> PathPattern::parse(std::string_view pattern, std::string_view home,
                                              std::optional<std::string_view> temporary) {
    PathPattern result;
    std::string_view rest;
    if (pattern == "~" || pattern.starts_with("~/")) {
        // The home's parts become literal names, so a "*" in a real folder name is not read as a
        // wildcard.
        for (const auto part : pathComponents(home)) {
            result.components.push_back(Component::named(part));
        }
        rest = pattern.substr(1);
    } else if (pattern.starts_with("$TMPDIR/")) {
        if (!temporary || !temporary->starts_with('/')) {
            return std::nullopt;
        }
        const auto parts = pathComponents(*temporary);
        if (parts.empty()) {
            return std::nullopt;
        }
        for (const auto part : parts) {
            result.components.push_back(Component::named(part));
        }
        // Skips "$TMPDIR" but keeps the slash, which the split drops.
        rest = pattern.substr(7);
    } else if (pattern.starts_with('/')) {
        rest = pattern;
    } else {
        return std::nullopt;
    }
    for (const auto part : pathComponents(rest)) {
        if (part == "*") {
            result.components.push_back(Component::anyName());
        } else if (part == "**") {
            // Exactly one "*" beside other text makes a glob: "lib*.so" splits into "lib" and
            // ".so". With two, as in "a*b*c", the part stays a literal name, stars included.
            result.components.push_back(Component::anyDepth());
        } else if (std::count(part.begin(), part.end(), '*') == 1 && UnicodeText::characterCount(part) >= 2) {
            const auto star = part.find('*');
            result.components.push_back(Component::globbed(part.substr(0, star), part.substr(star + 1)));
        } else {
            result.components.push_back(Component::named(part));
        }
    }
    if (result.components.empty()) {
        return std::nullopt;
    }
    return result;
}

bool PathPattern::matches(std::string_view path) const {
    return matches(pathComponents(path));
}

bool PathPattern::matches(std::span<const std::string_view> parts) const {
    return matchFrom(components, parts);
}

bool PathPattern::mayContainMatch(std::string_view path) const {
    const auto parts = pathComponents(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The path is deeper than a pattern without "**" so far, so nothing at or below it can
        // match: "/a/b" rules out "/a/b/c".
        if (i >= components.size()) {
            return false;
        }
        const auto& component = components[i];
        // A "**" can reach any depth, so the components after it are not checked.
        if (component.kind == Component::Kind::descendants) {
            return true;
        }
        if (!component.accepts(parts[i])) {
            return false;
        }
    }
    // Every part fitted, so the path is a match or a parent of possible ones; "/" has no parts and
    // also ends here.
    return true;
}

bool PathPattern::isRecursive() const {
    return std::any_of(components.begin(), components.end(),
                       [](const Component& c) { return c.kind == Component::Kind::descendants; });
}

} // namespace kelvarin
