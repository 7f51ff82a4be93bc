/*
 * Rewrites English wording made for many things so that it fits one, by word endings and small
 * word tables. A count chooses between the two noun forms, and singularAgreement walks the
 * sentence once, word by word, passing nouns after certain determiners through the same ending
 * rules. Nothing is kept between calls.
 */
#include "Features/Resources/Inflection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kelvarin::Inflection {

std::string singular(std::string_view plural) {
    // Capitals keep their case ("ITEMS" -> "ITEM"): the endings are compared in lower case.
    std::string lower(plural);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto endsWith = [&](std::string_view ending) { return std::string_view(lower).ends_with(ending); };
    const bool capital = !plural.empty() && std::isupper(static_cast<unsigned char>(plural.back()));
    // Latin plurals the program counts.
    if (plural.size() > 2 && endsWith("ae"))
        return std::string(plural.substr(0, plural.size() - 1));
    // "entries" loses three letters and gains "y". The bare word "ies" is too short for this rule
    // and falls through to the plain "s" rule.
    if (plural.size() > 3 && endsWith("ies"))
        return std::string(plural.substr(0, plural.size() - 3)) + (capital ? "Y" : "y");
    // These come before the plain "s" rule, which would turn "matches" into "matche"; here two
    // letters go, leaving "match".
    for (const std::string_view ending : {"ches", "shes", "sses", "xes", "zzes"}) {
        if (plural.size() > ending.size() && endsWith(ending))
            return std::string(plural.substr(0, plural.size() - 2));
    }
    // The "ss" test keeps words such as "class" whole.
    if (plural.size() > 1 && endsWith("s") && !endsWith("ss"))
        return std::string(plural.substr(0, plural.size() - 1));
    return std::string(plural);
}

std::string noun(std::int64_t count, std::string_view plural) {
    return count == 1 || count == -1 ? singular(plural) : std::string(plural);
}

namespace {

// Plural forms after a plural subject and their singular; the determiners make the next noun singular.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> agreement{{
    {"are", "is"},
    {"were", "was"},
    {"have", "has"},
    {"do", "does"},
    {"their", "its"},
    {"they", "it"},
    {"them", "it"},
    {"these", "this"},
    {"those", "that"},
    {"themselves", "itself"},
}};

bool makesNextNounSingular(std::string_view lower) {
    return lower == "their" || lower == "these" || lower == "those";
}

// Present-tense verbs the program's texts put after "they": after "it" they take an s ("what they
// hold" becomes "what it holds"). A past form ("they left") stays as it is, so only these change.
constexpr std::array<std::string_view, 6> presentVerbs{"hold", "take", "use", "need", "stay", "keep"};

} // namespace

std::string singularAgreement(std::string_view rest) {
    std::string out;
    out.reserve(rest.size());
    bool nextNounSingular = false;
    bool nextVerbSingular = false;
    std::size_t at = 0;
    while (at < rest.size()) {
        // Spaces, digits and punctuation are copied through and leave both flags set, so a flag
        // reaches the next word across them.
        if (!std::isalpha(static_cast<unsigned char>(rest[at]))) {
            out += rest[at++];
            continue;
        }
        // An apostrophe inside a word belongs to it: "they're" matches no table entry, instead of
        // becoming "it're".
        std::size_t end = at;
        while (end < rest.size() &&
               (std::isalpha(static_cast<unsigned char>(rest[end])) || rest[end] == '\''))
            ++end;
        const std::string_view word = rest.substr(at, end - at);
        std::string lower(word);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string replaced(word);
        // The flag lasts for one word only, so in "they often hold" the verb stays as it is.
        const bool verbAfterThey = std::exchange(nextVerbSingular, false);
        if (nextNounSingular) {
            replaced = singular(word);
            nextNounSingular = false;
        } else if (verbAfterThey && std::ranges::find(presentVerbs, lower) != presentVerbs.end()) {
            replaced += 's';
        } else {
            for (const auto& [plural, single] : agreement)
                if (lower == plural) {
                    replaced = std::string(single);
                    if (std::isupper(static_cast<unsigned char>(word.front())))
                        replaced.front() =
                            static_cast<char>(std::toupper(static_cast<unsigned char>(replaced.front())));
                    break;
                }
            // Both flags come from the original word, not its replacement: "They hold their
            // folders" becomes "It holds its folder".
            nextNounSingular = makesNextNounSingular(lower);
            nextVerbSingular = lower == "they";
        }
        out += replaced;
        at = end;
    }
    return out;
}

} // namespace kelvarin::Inflection
