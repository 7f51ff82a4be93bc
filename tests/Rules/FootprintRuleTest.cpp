/*
 * Checks how a footprint rule reads its path template, in which a placeholder stands for an app's
 * bundle ID, name or path. The template is split into a parent folder and the fixed text around
 * the placeholder and an optional wildcard. Those pieces then serve in both directions: testing or
 * building a file name for a known value, and recovering the value from a name.
 */
#include "Rules/FootprintRule.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// Fills in fixed values for what these tests don't look at, leaving the path and the kind of match
// to vary.
FootprintRule rule(const char* path, FootprintMatch match = FootprintMatch::bundleID) {
    return FootprintRule("footprint.test", FootprintGroup::other, path, match, Risk::review, false, "e");
}

TEST(FootprintRule, TakesItsPathApart) {
    struct Case {
        const char* path;
        const char* parent;
        const char* prefix;
        const char* before;
        std::optional<std::string> after;
    };
    // In "{bundleID}.*.plist" the text after the placeholder splits at the star into "." and
    // ".plist". Without a star the last piece has no value, which differs from an empty string.
    const Case cases[] = {
        {"~/Library/Preferences/{bundleID}.plist", "~/Library/Preferences", "", ".plist", std::nullopt},
        {"~/Library/Preferences/ByHost/{bundleID}.*.plist", "~/Library/Preferences/ByHost", "", ".",
         ".plist"},
        {"~/Library/LaunchAgents/{bundleID}*.plist", "~/Library/LaunchAgents", "", "", ".plist"},
        {"~/Library/HTTPStorages/{bundleID}", "~/Library/HTTPStorages", "", "", std::nullopt},
        {"~/x/pre-{bundleID}-post", "~/x", "pre-", "-post", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = rule(c.path);
        EXPECT_EQ(r.parent, c.parent);
        EXPECT_EQ(r.prefix, c.prefix);
        EXPECT_EQ(r.beforeWildcard, c.before);
        EXPECT_EQ(r.afterWildcard, c.after);
    }
    // True when the placeholder is the entire last part of the path, with no text or wildcard
    // around it.
    EXPECT_TRUE(rule("~/Library/Containers/{bundleID}").isWholeName());
    EXPECT_FALSE(rule("~/Library/Preferences/{bundleID}.plist").isWholeName());
    EXPECT_TRUE(rule("~/Library/Caches/{appName}", FootprintMatch::appName).usesAppName());
}

TEST(FootprintRule, MatchesNamesForAValue) {
    const auto byHost = rule("~/Library/Preferences/ByHost/{bundleID}.*.plist");
    const auto agents = rule("~/Library/LaunchAgents/{bundleID}*.plist");
    const auto prefs = rule("~/Library/Preferences/{bundleID}.plist");
    struct Case {
        const FootprintRule* rule;
        const char* name;
        const char* value;
        bool matches;
    };
    // The star may stand for nothing, so "com.example.app..plist" matches, but the pieces may not
    // overlap: "com.example.app.plist" has one dot where "." and ".plist" need two. With no text
    // before the star, "com.examplefoo.plist" matches "com.example" too. An empty value matches
    // nothing, not even ".plist".
    const Case cases[] = {
        {&byHost, "com.example.app.X.plist", "com.example.app", true},
        {&byHost, "com.example.app..plist", "com.example.app", true},
        {&byHost, "com.example.app.plist", "com.example.app", false},
        {&agents, "com.example.plist", "com.example", true},
        {&agents, "com.example.agent.plist", "com.example", true},
        {&agents, "com.examplefoo.plist", "com.example", true},
        {&agents, "com.exampl.plist", "com.example", false},
        {&prefs, "com.example.plist", "com.example", true},
        {&prefs, "com.example.plist", "", false},
        {&prefs, ".plist", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " for " + c.value);
        EXPECT_EQ(c.rule->matches(c.name, c.value), c.matches);
    }
    EXPECT_EQ(prefs.name("com.x"), "com.x.plist");
    // A wildcard leaves the name open, so there is no single name to build.
    EXPECT_FALSE(byHost.name("com.x"));
}

TEST(FootprintRule, ReadsTheValueBackOutOfAName) {
    const auto byHost = rule("~/Library/Preferences/ByHost/{bundleID}.*.plist");
    const auto saved = rule("~/Library/Saved Application State/{bundleID}.savedState");
    const auto agents = rule("~/Library/LaunchAgents/{bundleID}*.plist");
    // After ".plist" is removed, the value ends at the last dot, not the first, which would give
    // just "com".
    EXPECT_EQ(byHost.wildcardValue("com.example.app.0A1B2C.plist"), "com.example.app");
    EXPECT_EQ(saved.wildcardValue("com.example.app.savedState"), "com.example.app");
    EXPECT_FALSE(saved.wildcardValue("notes.txt"));
    // The suffix fits, but the value would be empty, so there is no result.
    EXPECT_FALSE(saved.wildcardValue(".savedState"));
    // Nothing separates the value from the star here, so where the value ends can't be known.
    EXPECT_FALSE(agents.wildcardValue("com.example.plist"));
    EXPECT_FALSE(rule("{bundlePath}", FootprintMatch::bundlePath).wildcardValue("x"));
    // Composed and decomposed spellings are the same name.
    EXPECT_EQ(rule("~/Library/Caches/{appName}", FootprintMatch::appName).wildcardValue("Caf\xC3\xA9"),
              "Caf\xC3\xA9");
    // The name spells the accent as a separate mark and takes 6 bytes against the value's 5, so
    // comparing bytes would fail.
    EXPECT_TRUE(
        rule("~/Library/Caches/{appName}", FootprintMatch::appName).matches("Cafe\xCC\x81", "Caf\xC3\xA9"));
}

} // namespace
} // namespace kelvarin
