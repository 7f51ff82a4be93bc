/*
 * Checks, with tables of names, how a name found on disk or in a record becomes an app identifier,
 * and how an identifier becomes a readable title. The shape check decides what counts as an
 * identifier, parsing applies it for one kind of match, and group names are first split into
 * identifier and team. All calls are static and take only their arguments, so rows and tests
 * depend on no order.
 */
#include "Features/Leftovers/LeftoverCandidate.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(LeftoverCandidate, AcceptsOnlyNamesShapedLikeIdentifiers) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // The first word is judged by itself: "studio" passes where the equally shaped "acme" does
    // not. A last part that is a full UUID is refused, but the two near misses, also 36 characters
    // long, pass: one lacks a hyphen, the other ends in G, which is no hex digit.
    const Case cases[] = {
        {"com.example.Editor", true},
        {"Com.example.editor", false},
        {"example", false},
        {"com..example", false},
        {"de.example.tool", true},
        {"studio.example.tool", true},
        {"acme.example.tool", false},
        {"com.example.cache.db", false},
        {"com.example.Cache.JSON", false},
        {"com.example.1B671A64-40D5-491E-99B0-DA01FF1F3341", false},
        {"com.example.1B671A64-40D5491E-99B0-DA01FF1F3341x", true},
        {"com.example.1B671A64-40D5-491E-99B0-DA01FF1F334G", true},
        {"com.ex\xC3\xA4mple.tool", false},
        {"com.example tool", false},
        // Linux application IDs.
        {"org.gnome.TextEditor", true},
        {"io.github.user.App", true},
        {".hidden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeftoverCandidate::isBundleIdentifier(c.name), c.accepted);
        EXPECT_EQ(LeftoverCandidate::parse(c.name, FootprintMatch::bundleID).has_value(), c.accepted);
    }
    // The kind of match counts too: a name accepted above is refused when it was matched by app
    // name or bundle path.
    EXPECT_FALSE(LeftoverCandidate::parse("com.example.Editor", FootprintMatch::appName));
    EXPECT_FALSE(LeftoverCandidate::parse("com.example.Editor", FootprintMatch::bundlePath));
}

TEST(LeftoverCandidate, ReadsGroupNames) {
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        std::optional<std::string> team;
    };
    // "group" may stand before or after the team. The lowercase "abcde12345" is no team, so it
    // stays part of the identifier.
    const Case cases[] = {
        {"group.com.example.shared", "com.example.shared", std::nullopt},
        {"group.ABCDE12345.com.example.shared", "com.example.shared", "ABCDE12345"},
        {"ABCDE12345.group.com.example.shared", "com.example.shared", "ABCDE12345"},
        {"ABCDE12345.groups.com.example.shared", "com.example.shared", "ABCDE12345"},
        {"ABCDE12345.com.example.shared", "com.example.shared", "ABCDE12345"},
        {"com.example.shared", "com.example.shared", std::nullopt},
        {"abcde12345.com.example", "abcde12345.com.example", std::nullopt},
        {"single", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [identifier, team] = LeftoverCandidate::parseGroup(c.name);
        EXPECT_EQ(identifier, c.identifier);
        EXPECT_EQ(team, c.team);
    }
    // The prefix is recognised in any case, while appGroup keeps the spelling it was given.
    const auto candidate = LeftoverCandidate::parse("Group.com.example.shared", FootprintMatch::bundleID);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->appGroup, "Group.com.example.shared");
    // parseGroup returns an identifier for this name, yet parse still refuses it.
    EXPECT_FALSE(LeftoverCandidate::parse("abcde12345.com.example", FootprintMatch::appGroup));
    // Nine characters, eleven, and ten with one lowercase letter.
    for (const char* notTeam : {"ABCDE1234", "ABCDE123456", "ABCDe12345"})
        EXPECT_FALSE(LeftoverCandidate::isTeamID(notTeam)) << notTeam;
}

TEST(LeftoverCandidate, RecordedAppsGiveTheirIdentifierFirstAndAppleIsKnown) {
    // Only the first group adds a candidate: "nonsense" has no dot, and "ABCDE12345.x" leaves just
    // "x" after its team.
    const auto found = LeftoverCandidate::candidates(
        "com.example.App", {"group.com.example.shared", "nonsense", "ABCDE12345.x"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].identifier, "com.example.App");
    EXPECT_EQ(found[1].identifier, "com.example.shared");
    EXPECT_TRUE(LeftoverCandidate::isApple("com.apple.Safari", std::nullopt));
    EXPECT_TRUE(LeftoverCandidate::isApple("com.example.x", std::string("group.com.apple.notes")));
    // "apple" must be a whole part, not the start of one.
    EXPECT_FALSE(LeftoverCandidate::isApple("com.applesauce.x", std::nullopt));
}

TEST(AppTitle, MakesReadableTitles) {
    struct Case {
        const char* identifier;
        const char* title;
    };
    // A last part such as "app", "agent" or "Tool2024" gives way to the part before it, while
    // "Tool365" stays. Words split where a capital follows a lowercase letter, so "URLTool" stays
    // whole.
    const Case cases[] = {
        {"com.example.SuperNotes", "Super Notes"},
        {"com.example.super-notes_beta", "Super Notes Beta"},
        {"com.example.app", "Example"},
        {"com.example.Editor.agent", "Editor"},
        {"com.example.Tool2024", "Example"},
        {"com.example.Tool365", "Tool365"},
        {"com.example", "Example"},
        {"example", "example"},
        {"com.example.iPhoto", "I Photo"},
        {"com.example.URLTool", "URLTool"},
        {"..com..example..Notes..", "Notes"},
        {"org.gnome.TextEditor", "Text Editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(AppTitle::forIdentifier(c.identifier), c.title);
    }
}

} // namespace
} // namespace kelvarin
