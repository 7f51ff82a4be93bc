/*
 * Splits a rule's path pattern into fixed pieces once, then uses them in both directions: from an
 * application's fact to the entry name it should have, and from an entry name back to the fact.
 * Text is compared and cut by character rather than by byte.
 */
#include "Rules/FootprintRule.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Rules/BuiltinFootprintRules.h"
#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"

#include <algorithm>
#include <utility>

namespace kelvarin {

FootprintRule::FootprintRule(std::string id_, FootprintGroup group_, std::string path_, FootprintMatch match_,
                             Risk risk_, bool regenerable_, std::string evidence_)
    : id(std::move(id_)), group(group_), path(std::move(path_)), match(match_), risk(risk_),
      regenerable(regenerable_), evidence(std::move(evidence_)) {
    // For "~/.config/{appName}-*.conf" the parent is "~/.config", the prefix is empty,
    // beforeWildcard is "-" and afterWildcard is ".conf". The pieces are not updated if path or
    // match changes later.
    const PathSplit split = splitAtLastSlash(path);
    std::string_view last = split.name;
    if (split.hasFolder)
        parent = std::string(split.folder);
    const auto token = placeholder();
    const auto at = last.find(token);
    std::string_view rest;
    if (at == std::string_view::npos) {
        // Without the placeholder the whole last component is the prefix, and a "*" in it is not a
        // wildcard.
        prefix = std::string(last);
    } else {
        prefix = std::string(last.substr(0, at));
        rest = last.substr(at + token.size());
    }
    const auto star = rest.find('*');
    if (star == std::string_view::npos) {
        beforeWildcard = std::string(rest);
    } else {
        beforeWildcard = std::string(rest.substr(0, star));
        afterWildcard = std::string(rest.substr(star + 1));
    }
}

const std::vector<FootprintRule>& FootprintRule::builtIn() {
    return builtinFootprintRules();
}

bool FootprintRule::appliesTo(AppSourceKind kind) const {
    return std::ranges::find(kinds, kind) != kinds.end();
}

std::string FootprintRule::placeholder() const {
    return "{" + std::string(kelvarin::name(match)) + "}";
}

bool FootprintRule::matches(std::string_view entryName, std::string_view value) const {
    // An application without this fact must not match an entry made of the fixed pieces alone.
    if (value.empty()) {
        return false;
    }
    const std::string expected = prefix + std::string(value) + beforeWildcard;
    if (!afterWildcard) {
        return CanonicalText::equivalent(entryName, expected);
    }
    // The length test keeps start and end from overlapping: with "vim-" and "-old", the entry
    // "vim-old" has 7 characters but needs 8. The "*" may stand for nothing.
    return UnicodeText::characterCount(entryName) >=
               UnicodeText::characterCount(expected) + UnicodeText::characterCount(*afterWildcard) &&
           UnicodeText::startsWith(entryName, expected) && UnicodeText::endsWith(entryName, *afterWildcard);
}

std::optional<std::string> FootprintRule::name(std::string_view value) const {
    if (afterWildcard) {
        return std::nullopt;
    }
    return prefix + std::string(value) + beforeWildcard;
}

std::optional<std::string> FootprintRule::wildcardValue(std::string_view entryName) const {
    if (match == FootprintMatch::bundlePath) {
        return std::nullopt;
    }
    if (!UnicodeText::startsWith(entryName, prefix)) {
        return std::nullopt;
    }
    // Counted in characters because equivalent spellings can differ in bytes: "é" takes 2 composed
    // and 3 decomposed in UTF-8.
    std::string rest = UnicodeText::dropFirst(entryName, UnicodeText::characterCount(prefix));
    std::string value;
    if (afterWildcard) {
        // With nothing between the placeholder and the "*", there is no telling where the value
        // ends.
        if (beforeWildcard.empty() || !UnicodeText::endsWith(rest, *afterWildcard)) {
            return std::nullopt;
        }
        rest = UnicodeText::dropLast(rest, UnicodeText::characterCount(*afterWildcard));
        // Takes the last separator, so the value may contain it: "foo-bar-1.conf" gives "foo-bar"
        // for the separator "-".
        const auto at = UnicodeText::lastIndexOf(rest, CanonicalText::key(beforeWildcard));
        if (at == std::string::npos) {
            return std::nullopt;
        }
        value = rest.substr(0, at);
    } else {
        if (!UnicodeText::endsWith(rest, beforeWildcard)) {
            return std::nullopt;
        }
        value = UnicodeText::dropLast(rest, UnicodeText::characterCount(beforeWildcard));
    }
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace kelvarin
