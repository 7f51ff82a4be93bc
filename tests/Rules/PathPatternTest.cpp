/*
 * Checks how a path pattern is parsed, matched and ranked. Parsing turns text, a home folder and
 * an optional temporary folder into a list of components, or into nothing when the text is
 * refused. The other tests match that list against paths, ask whether a folder could lead to a
 * match, or compare specificities. One of them sets the matcher against a slow recursive version
 * written here, over every pattern and path that can be joined from a few parts.
 */
#include "Rules/PathPattern.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
namespace {

using Kind = PathPattern::Component::Kind;

// One text per component: "name:x", "glob:p*s", "*", "**".
std::vector<std::string> describe(const PathPattern& pattern) {
    // As text, a whole parse can be compared at once, and the label tells a literal name that
    // contains stars ("name:a*b*c") from a real glob ("glob:a*").
    std::vector<std::string> parts;
    for (const auto& c : pattern.components) {
        switch (c.kind) {
        case Kind::name:
            parts.push_back("name:" + c.name);
            break;
        case Kind::glob:
            parts.push_back("glob:" + c.glob.prefix + "*" + c.glob.suffix);
            break;
        case Kind::any:
            parts.push_back("*");
            break;
        case Kind::descendants:
            parts.push_back("**");
            break;
        }
    }
    return parts;
}

// A component with one star among other characters is a glob; with more stars it is a literal
// name, unless it is exactly "**". Names that come from the home folder stay literal, so "we*rd"
// is no glob. A pattern is refused when it is relative, when it leaves no component ("/", or "~"
// with home "/"), or when it is "$TMPDIR" with nothing after it.
TEST(PathPattern, ParsesEveryForm) {
    struct Case {
        const char* pattern;
        const char* home;
        // No value stands for an unknown temporary folder. A relative one or "/" makes a "$TMPDIR"
        // pattern fail in the same way.
        std::optional<std::string> temporary;
        std::optional<std::vector<std::string>> components;
    };
    using V = std::vector<std::string>;
    const Case cases[] = {
        {"~", "/Users/ann", std::nullopt, V{"name:Users", "name:ann"}},
        {"~/", "/Users/ann", std::nullopt, V{"name:Users", "name:ann"}},
        {"~ann/x", "/Users/ann", std::nullopt, std::nullopt},
        {"~/Library/Caches/*", "/Users/ann", std::nullopt,
         V{"name:Users", "name:ann", "name:Library", "name:Caches", "*"}},
        {"~/Developer/**/node_modules", "/h", std::nullopt,
         V{"name:h", "name:Developer", "**", "name:node_modules"}},
        {"~/Downloads/*.dmg", "/h", std::nullopt, V{"name:h", "name:Downloads", "glob:*.dmg"}},
        {"/Applications/Install macOS *.app", "/h", std::nullopt,
         V{"name:Applications", "glob:Install macOS *.app"}},
        {"/x/a*", "/h", std::nullopt, V{"name:x", "glob:a*"}},
        {"/x/*a", "/h", std::nullopt, V{"name:x", "glob:*a"}},
        {"/x/a*b*c/***/a**b", "/h", std::nullopt, V{"name:x", "name:a*b*c", "name:***", "name:a**b"}},
        {"~/x", "/we*rd/home", std::nullopt, V{"name:we*rd", "name:home", "name:x"}},
        {"~", "/", std::nullopt, std::nullopt},
        {"/", "/h", std::nullopt, std::nullopt},
        {"//a//b/", "/h", std::nullopt, V{"name:a", "name:b"}},
        {"relative/path", "/h", std::nullopt, std::nullopt},
        {"$TMPDIR/x", "/h", std::nullopt, std::nullopt},
        {"$TMPDIR/x", "/h", std::string("relative/T"), std::nullopt},
        {"$TMPDIR/x", "/h", std::string("/"), std::nullopt},
        {"$TMPDIR/x", "/h", std::string("/private/var/folders/ab/T"),
         V{"name:private", "name:var", "name:folders", "name:ab", "name:T", "name:x"}},
        {"$TMPDIR/com.apple.*", "/h", std::string("/t"), V{"name:t", "glob:com.apple.*"}},
        {"$TMPDIR", "/h", std::string("/t"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " with home " + c.home);
        // The view borrows the string held in the case, which outlives the call. Naming the
        // optional type in one branch lets std::nullopt convert to it in the other.
        const auto parsed = PathPattern::parse(
            c.pattern, c.home, c.temporary ? std::optional<std::string_view>(*c.temporary) : std::nullopt);
        // Stops here on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(parsed.has_value(), c.components.has_value());
        if (parsed) {
            EXPECT_EQ(describe(*parsed), *c.components);
        }
    }
}

// A pattern has to use up the whole path: "*" takes exactly one component, "**" takes zero or
// more. Within a glob the prefix and suffix may not share characters, so "ab*ba" needs at least
// four: "aba" fails though it starts with "ab" and ends with "ba", and "abba" fits with an empty
// middle.
TEST(PathPattern, MatchesWholePaths) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"~/Library/Caches/*", "/home/u/Library/Caches/app", true},
        {"~/Library/Caches/*", "/home/u/Library/Caches", false},
        {"~/Library/Caches/*", "/home/u/Library/Caches/app/deep", false},
        {"/a/**", "/a", true},
        {"/a/**", "/a/b", true},
        {"/a/**", "/a/b/c", true},
        {"/a/*", "/a", false},
        {"/a/*", "/a/b/c", false},
        {"/a/**/b", "/a/b", true},
        {"/a/**/b", "/a/x/y/b", true},
        {"/a/**/b", "/a/x/y/c", false},
        {"~/Projects/**/node_modules", "/home/u/Projects/app/node_modules", true},
        {"~/Projects/**/node_modules", "/home/u/Projects/a/b/node_modules", true},
        {"~/Projects/**/node_modules", "/home/u/Downloads/node_modules", false},
        {"~/Downloads/*.dmg", "/home/u/Downloads/Tool.dmg", true},
        {"~/Downloads/*.dmg", "/home/u/Downloads/Tool.dmg.part", false},
        {"/x/ab*ba", "/x/aba", false},
        {"/x/ab*ba", "/x/abba", true},
        {"/x/a*a", "/x/a", false},
        {"/Applications/Install macOS *.app", "/Applications/Install macOS Tahoe.app", true},
        {"/Applications/Install macOS *.app", "/Applications/Install macOS.app", false},
        {"/x/a**b", "/x/a**b", true},
        {"/x/a**b", "/x/aXXb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.path);
        const auto pattern = PathPattern::parse(c.pattern, "/home/u", std::nullopt);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->matches(c.path), c.matches);
    }
}

// The plain reading of "**": try every number of components it could take.
bool matchesTryingEverySplit(const std::vector<PathPattern::Component>& pattern, std::size_t p,
                             const std::vector<std::string_view>& path, std::size_t i) {
    // With the pattern used up, components left over in the path mean no match.
    if (p == pattern.size())
        return i == path.size();
    if (pattern[p].kind == Kind::descendants) {
        for (std::size_t skip = i; skip <= path.size(); ++skip)
            if (matchesTryingEverySplit(pattern, p + 1, path, skip))
                return true;
        return false;
    }
    // The bound is tested first, so path[i] is not read past the end when the pattern is longer
    // than the path.
    return i < path.size() && pattern[p].accepts(path[i]) &&
           matchesTryingEverySplit(pattern, p + 1, path, i + 1);
}

TEST(PathPattern, MatchesAsTryingEverySplitOfEveryDoubleStarWould) {
    // Every pattern of up to four components and every path of up to five over a few names that
    // overlap in every way ("e\u0301" is "\u00e9" decomposed).
    const std::vector<std::string> patternParts{"a", "*", "**", "a*", "*b", "\u00e9"};
    const std::vector<std::string> pathParts{"a", "ab", "e\u0301"};
    // "/x" and every joining of up to `most` parts after it.
    const auto joinings = [](const std::vector<std::string>& parts, int most) {
        // The range from..to holds the strings made in the previous round. The end is fixed before
        // the loop because push_back grows the vector; otherwise the new strings would be extended
        // in the same round and the loop would not end.
        std::vector<std::string> all{"/x"};
        std::size_t from = 0;
        for (int length = 1; length <= most; ++length) {
            const std::size_t to = all.size();
            for (std::size_t i = from; i < to; ++i)
                for (const auto& part : parts)
                    all.push_back(all[i] + "/" + part);
            from = to;
        }
        return all;
    };
    // Six parts up to length 4 give 1 + 6 + 36 + 216 + 1296 = 1555 patterns; three parts up to
    // length 5 give 364 paths, so about 566,000 pairs are tried.
    const auto patterns = joinings(patternParts, 4);
    const auto paths = joinings(pathParts, 5);
    std::size_t matched = 0;
    for (const auto& text : patterns) {
        const auto pattern = PathPattern::parse(text, "/home/u", std::nullopt);
        ASSERT_TRUE(pattern) << text;
        for (const auto& path : paths) {
            const auto parts = PathPattern::pathComponents(path);
            const bool expected = matchesTryingEverySplit(pattern->components, 0, parts, 0);
            ASSERT_EQ(pattern->matches(path), expected) << text << " vs " << path;
            matched += expected ? 1 : 0;
        }
    }
    // The table holds both answers in plenty.
    EXPECT_GT(matched, 10000u);
    EXPECT_LT(matched, patterns.size() * paths.size() / 2);
}

TEST(PathPattern, ManyDoubleStarsOverADeepPathAnswerAtOnce) {
    // Tried split by split, this pair takes about 4000^4 steps.
    const auto pattern = PathPattern::parse("/**/a/**/a/**/a/**/a/**/b", "/home/u", std::nullopt);
    ASSERT_TRUE(pattern);
    // The path is 4000 times "a" with no "b", so every way of placing the four "a" components
    // fails at the end. Adding "/b" turns the same long path into a match.
    std::string deep;
    for (int i = 0; i < 4000; ++i)
        deep += "/a";
    EXPECT_FALSE(pattern->matches(deep));
    EXPECT_TRUE(pattern->matches(deep + "/b"));
    // Three "a" components cannot serve the four in the pattern. In the next path there are four,
    // and "x" and "y/z" fall to the "**" between them.
    EXPECT_FALSE(pattern->matches("/a/a/a/b"));
    EXPECT_TRUE(pattern->matches("/a/x/a/a/y/z/a/b"));
}

TEST(PathPattern, NamesCompareUnderCanonicalEquivalenceAndGlobsCountCharacters) {
    // "é" composed (U+00E9) in the rule, decomposed (e + U+0301) on disk, and the other way round.
    const auto composed = PathPattern::parse("/x/caf\xC3\xA9", "/h", std::nullopt);
    ASSERT_TRUE(composed);
    EXPECT_TRUE(composed->matches("/x/cafe\xCC\x81"));
    EXPECT_TRUE(composed->matches("/x/caf\xC3\xA9"));
    EXPECT_FALSE(composed->matches("/x/cafe"));
    const auto decomposed = PathPattern::parse("/x/cafe\xCC\x81", "/h", std::nullopt);
    ASSERT_TRUE(decomposed);
    EXPECT_TRUE(decomposed->matches("/x/caf\xC3\xA9"));

    // The glob e*e needs two characters; "é" decomposed is one character, so "é" alone never fits,
    // and a prefix "e" does not begin a name that starts with "é".
    const auto glob = PathPattern::parse("/x/\xC3\xA9*\xC3\xA9", "/h", std::nullopt);
    ASSERT_TRUE(glob);
    EXPECT_FALSE(glob->matches("/x/e\xCC\x81"));
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\x81e" would be read as a single escape.
    EXPECT_TRUE(glob->matches("/x/e\xCC\x81"
                              "e\xCC\x81"));
    const auto plainE = PathPattern::parse("/x/e*", "/h", std::nullopt);
    ASSERT_TRUE(plainE);
    EXPECT_FALSE(plainE->matches("/x/e\xCC\x81tude"));
    EXPECT_TRUE(plainE->matches("/x/etude"));
}

// The answer is true when the path itself or something below it could match, so a walk may skip a
// folder on false. "/" has no components and leads everywhere. "/a/b/c" has gone past the end of
// "/a/b", while a closing "**" still accepts any depth.
TEST(PathPattern, MayContainMatchOnTheWayToAPlace) {
    struct Case {
        const char* pattern;
        const char* path;
        bool result;
    };
    const Case cases[] = {
        {"/a/b", "/", true},
        {"/a/b", "/a", true},
        {"/a/b", "/a/b", true},
        {"/a/b", "/a/b/c", false},
        {"/a/b", "/x", false},
        {"/a/**", "/a/b/c/d", true},
        {"~/Library/Developer/Xcode/DerivedData/*", "/Users/ann/Library", true},
        {"~/Library/Developer/Xcode/DerivedData/*", "/Users/ann/Library/Developer/Xcode/DerivedData/App-x",
         true},
        {"~/Library/Developer/Xcode/DerivedData/*",
         "/Users/ann/Library/Developer/Xcode/DerivedData/App-x/Build", false},
        {"~/Library/Developer/Xcode/DerivedData/*", "/Users/ann/Documents", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.path);
        const auto pattern = PathPattern::parse(c.pattern, "/Users/ann", std::nullopt);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->mayContainMatch(c.path), c.result);
    }
}

TEST(PathPatternSpecificity, OrdersFromRecursiveToAllNames) {
    // The result of parse is used without a check, so each text passed in must be a valid pattern.
    const auto ranked = [](const char* text) {
        return PathPattern::parse(text, "/Users/ann", std::nullopt)->specificity();
    };
    // Each entry is strictly more specific than the one before.
    const char* ascending[] = {
        "~/**/Caches", // recursive loses to any non-recursive pattern
        "/x",          // fewer components
        "/x/*",        // more components
        "/x/*/*",
        "/x/*/z", // more names
        "/x/y/z",
    };
    // Neighbours are compared in both directions, which also shows that the order is strict.
    // Starting at 1 gives each entry one before it.
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string(ascending[i - 1]) + " < " + ascending[i]);
        EXPECT_TRUE(ranked(ascending[i - 1]) < ranked(ascending[i]));
        EXPECT_FALSE(ranked(ascending[i]) < ranked(ascending[i - 1]));
        EXPECT_TRUE(ranked(ascending[i]) >= ranked(ascending[i - 1]));
    }
    EXPECT_TRUE(ranked("/x/**") < ranked("/x/*"));
    EXPECT_TRUE(ranked("/x/*") < ranked("/x/y"));
    EXPECT_TRUE(ranked("~/Library/Caches/*") < ranked("~/Library/Caches/com.example"));
    EXPECT_TRUE(ranked("~/Library/Caches/*") < ranked("~/Library/Caches/*.ShipIt")); // a glob beats "*"
    // Same counts: the first differing rank decides (name then "*" beats "*" then name).
    EXPECT_TRUE(ranked("/a/*/c") < ranked("/a/b/*"));
    // Equal components, equal specificity, neither less.
    EXPECT_EQ(ranked("/a/*.x"), ranked("/a/*.y"));
    EXPECT_FALSE(ranked("/a/*.x") < ranked("/a/*.y"));
    EXPECT_FALSE(ranked("/a/*.y") < ranked("/a/*.x"));
    // Built directly from an empty list, since parse refuses a pattern without components.
    const PathPattern::Specificity emptySpecificity(std::vector<PathPattern::Component>{});
    EXPECT_FALSE(emptySpecificity.isRecursive);
    EXPECT_TRUE(emptySpecificity.ranks.empty());
    EXPECT_EQ(emptySpecificity.names, 0);
}

// Empty pieces between slashes are dropped, so leading, doubled and trailing slashes make no
// difference. The results are views into the argument, which has to outlive them; string literals
// do.
TEST(PathPattern, SplitsPathComponents) {
    EXPECT_EQ(PathPattern::pathComponents("//a///b/"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(PathPattern::pathComponents("/").empty());
    EXPECT_TRUE(PathPattern::pathComponents("").empty());
}

} // namespace
} // namespace kelvarin
