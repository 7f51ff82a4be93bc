/*
 * Pins the contents of the built-in cleanup, category, footprint and system data tables, and of
 * the texts attached to the cleanup rules. Helpers at the top reduce a table to plain lists, such
 * as ids chosen by a predicate, repeated ids or path texts, which the tests compare with literal
 * expectations. Paths are checked as text for their syntax, and also by parsing them against a
 * fixed home and temporary folder and matching sample paths. Many expectations are exact counts,
 * row positions or ordered id lists, so adding, removing or moving a row usually means changing
 * several tests together.
 */
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/BuiltinCategoryRules.h"
#include "Rules/BuiltinCleanupRules.h"
#include "Rules/BuiltinFootprintRules.h"
#include "Rules/BuiltinSystemDataRules.h"
#include "Rules/CleanupRuleTexts.h"
#include "Rules/PathPattern.h"
#include "Rules/SystemVersion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <latch>
#include <map>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Looks a rule up by id and returns a reference into the table itself, so callers may keep
// references to its members. An unknown id is recorded as a test failure but does not stop the
// caller.
const CleanupRule& cleanupRule(const std::string& id) {
    const auto& rules = builtinCleanupRules();
    const auto found = std::ranges::find(rules, id, &CleanupRule::id);
    if (found == rules.end()) {
        ADD_FAILURE() << "no cleanup rule " << id;
        // A reference has to refer to something, so after the failure is recorded the first row
        // stands in. Later expectations in the same test may then fail too; the message about the
        // missing id is the one to read first. This relies on the table having at least one row.
        return rules.front();
    }
    return *found;
}

// Collects matching ids in table order, which means that an ElementsAre check on the result pins
// the order of the rows as well as their membership.
std::vector<std::string> idsWhere(auto&& predicate) {
    std::vector<std::string> ids;
    for (const CleanupRule& rule : builtinCleanupRules()) {
        if (predicate(rule)) {
            ids.push_back(rule.id);
        }
    }
    return ids;
}

// A plain rule is one driven by its path patterns alone: it stands neither for hand-picked items
// (selection) nor for things managed by a tool (objects). The path matching, counting and
// classifier checks below build on this split.
bool isPlainCleanupRule(const CleanupRule& rule) {
    return !rule.selection && !rule.objects;
}

// Works for any table whose rows have an id. An id is reported once for each repeat after its
// first use, so one that occurs three times appears twice in the result.
template <class Rules> std::vector<std::string> duplicateIds(const Rules& rules) {
    std::set<std::string> seen;
    std::vector<std::string> duplicates;
    for (const auto& rule : rules) {
        // insert() reports false in its second member when the id was already in the set.
        if (!seen.insert(rule.id).second) {
            duplicates.push_back(rule.id);
        }
    }
    return duplicates;
}

// A rule path in the pattern syntax: under the home folder, the temporary folder or the root,
// no empty components, and "*" either alone, doubled alone, or once inside a name.
std::optional<std::string> pathProblem(const std::string& path) {
    // Holds the path without its anchor but still with the leading slash, so the three kinds of
    // path share the checks below. "~/Library/Logs" and "/Library/Logs" both become
    // "/Library/Logs".
    std::string rest;
    // The home folder itself is a valid rule path although it has no components, so it has to
    // return before the size check, which would refuse it.
    if (path == "~") {
        return std::nullopt;
    } else if (path.starts_with("~/")) {
        rest = path.substr(1);
    } else if (path.starts_with("$TMPDIR/")) {
        // "$TMPDIR" is seven characters long, so cutting there keeps the slash: "$TMPDIR/.*"
        // becomes "/.*".
        rest = path.substr(7);
    } else if (path.starts_with("/")) {
        rest = path;
    } else {
        return "does not begin with ~/, $TMPDIR/ or /";
    }
    // A remainder shorter than two characters is a bare anchor such as "~/" or "/". The trailing
    // slash is caught here too, so an empty component found in the loop means a doubled slash
    // inside the path.
    if (rest.size() < 2 || rest.ends_with("/")) {
        return "has no components or ends with /";
    }
    // Dropping the leading slash first keeps the split from yielding an empty component at the
    // front.
    for (auto&& part : rest.substr(1) | std::views::split('/')) {
        const std::string component(part.begin(), part.end());
        if (component.empty()) {
            return "has an empty component";
        }
        const auto stars = std::ranges::count(component, '*');
        // "*" and "*.ShipIt" have one star and pass, "**" passes as a whole component, while
        // "a*b*" or "***" is refused.
        if (stars > 1 && component != "**") {
            return "component " + component + " has more than one star";
        }
        if (component == "." || component == "..") {
            return "has a relative component";
        }
    }
    return std::nullopt;
}

// Fixed folders that replace "~" and "$TMPDIR" when patterns are parsed, so results do not depend
// on the machine or user running the tests. The literal sample paths below begin with these same
// values and have to change with them.
constexpr std::string_view kHome = "/home/ann";
constexpr std::string_view kTemporary = "/private/var/folders/ab/T";

// Gathers the paths of the three tables that use the pattern syntax. Footprint rows are left out
// because they hold a single path with a placeholder in braces. Repeats are kept, as when several
// object rules share one folder.
std::vector<std::string> allRulePaths() {
    std::vector<std::string> paths;
    for (const CleanupRule& rule : builtinCleanupRules()) {
        paths.insert(paths.end(), rule.paths.begin(), rule.paths.end());
    }
    for (const CategoryRule& rule : builtinCategoryRules()) {
        paths.insert(paths.end(), rule.paths.begin(), rule.paths.end());
    }
    for (const SystemDataRule& rule : builtinSystemDataRules()) {
        paths.insert(paths.end(), rule.paths.begin(), rule.paths.end());
    }
    return paths;
}

// Each path is parsed twice, with and without a temporary folder. The second pass shows that a
// missing temporary folder costs only the "$TMPDIR/" rows, and that those yield no pattern instead
// of one with a wrong root.
TEST(BuiltinTables, EveryRulePathParses) {
    for (const std::string& path : allRulePaths()) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(PathPattern::parse(path, kHome, kTemporary).has_value());
        // Without a temporary folder only the rows under it lose their pattern.
        EXPECT_EQ(PathPattern::parse(path, kHome, std::nullopt).has_value(), !path.starts_with("$TMPDIR/"));
    }
}

// Where two rules match the same path, the more specific pattern must rank higher. Each case names
// both rules, the two patterns and one path that both of them reach.
TEST(BuiltinCleanupRules, OverlappingPatternsAreSettledBySpecificity) {
    struct Case {
        const char* specificRule;
        const char* specific;
        const char* generalRule;
        const char* general;
        const char* path;
    };
    const Case cases[] = {
        {"ai-coding.claude-app-caches", "~/Library/Caches/com.anthropic.claudefordesktop.ShipIt",
         "installers.updater-downloads", "~/Library/Caches/*.ShipIt",
         "/home/ann/Library/Caches/com.anthropic.claudefordesktop.ShipIt"},
        {"ai-coding.antigravity-caches", "~/Library/Caches/com.google.antigravity.ShipIt",
         "installers.updater-downloads", "~/Library/Caches/*.ShipIt",
         "/home/ann/Library/Caches/com.google.antigravity.ShipIt"},
        {"logs.diagnostic-reports", "~/Library/Logs/DiagnosticReports", "logs.app-logs", "~/Library/Logs/*",
         "/home/ann/Library/Logs/DiagnosticReports"},
        {"temporary.system-items", "$TMPDIR/com.apple.*", "temporary.user-items", "$TMPDIR/*",
         "/private/var/folders/ab/T/com.apple.launchd"},
        {"temporary.system-items", "$TMPDIR/.*", "temporary.user-items", "$TMPDIR/*",
         "/private/var/folders/ab/T/.hidden"},
        {"temporary.system-items", "$TMPDIR/TemporaryItems", "temporary.user-items", "$TMPDIR/*",
         "/private/var/folders/ab/T/TemporaryItems"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The patterns are repeated as literals in the cases, so they are first looked up in their
        // rules. Without this, a pattern changed in the table would leave the test comparing texts
        // that no rule uses.
        ASSERT_THAT(cleanupRule(c.specificRule).paths, ::testing::Contains(c.specific));
        ASSERT_THAT(cleanupRule(c.generalRule).paths, ::testing::Contains(c.general));
        const auto specific = PathPattern::parse(c.specific, kHome, kTemporary);
        const auto general = PathPattern::parse(c.general, kHome, kTemporary);
        // Both optionals are dereferenced below, so a failed parse has to end the test here.
        ASSERT_TRUE(specific && general);
        EXPECT_TRUE(specific->matches(c.path));
        EXPECT_TRUE(general->matches(c.path));
        EXPECT_GT(specific->specificity(), general->specificity());
    }
}

// Runs sample paths through the plain rules and expects the exact list of rules reached, so an
// unwanted extra match fails just as a missing one does.
TEST(BuiltinCleanupRules, PathsReachTheirExamples) {
    // Which plain cleanup rules have a pattern that matches a path.
    const auto rulesMatching = [](std::string_view path) {
        std::vector<std::string> ids;
        for (const CleanupRule& rule : builtinCleanupRules()) {
            if (!isPlainCleanupRule(rule)) {
                continue;
            }
            for (const std::string& text : rule.paths) {
                const auto pattern = PathPattern::parse(text, kHome, kTemporary);
                if (pattern && pattern->matches(path)) {
                    ids.push_back(rule.id);
                    // One matching pattern is enough. Going on could list the same rule again if
                    // another of its patterns matched too.
                    break;
                }
            }
        }
        return ids;
    };
    EXPECT_THAT(rulesMatching("/home/ann/Projects/app/node_modules"), ElementsAre("node.project-modules"));
    EXPECT_THAT(rulesMatching("/home/ann/Projects/a/b/node_modules"), ElementsAre("node.project-modules"));
    // Downloads is not one of the project roots, so a node_modules folder there belongs to no
    // rule.
    EXPECT_THAT(rulesMatching("/home/ann/Downloads/node_modules"), IsEmpty());
    EXPECT_THAT(rulesMatching("/home/ann/Library/Caches/org.example.App.ShipIt"),
                ElementsAre("installers.updater-downloads"));
    EXPECT_THAT(rulesMatching("/home/ann/Library/Logs/org.example.App"), ElementsAre("logs.app-logs"));
    EXPECT_THAT(rulesMatching("/private/var/folders/ab/T/report.txt"), ElementsAre("temporary.user-items"));
    EXPECT_THAT(rulesMatching("/Applications/Install macOS 26.app"), ElementsAre("installers.macos"));
    EXPECT_THAT(rulesMatching("/home/ann/Library/Developer/Xcode/DerivedData/App-abc"),
                ElementsAre("xcode.derived-data"));
    // A pattern has to match the whole path. The rule reaches the App-abc folder as one item, and
    // something inside that folder is not matched separately.
    EXPECT_THAT(rulesMatching("/home/ann/Library/Developer/Xcode/DerivedData/App-abc/Build"), IsEmpty());
}

// Fixes the size of the table, its first and last row, and the form of the ids.
TEST(BuiltinCleanupRules, HasFiftyTwoRowsWithUniqueIdsAndTheirEcosystems) {
    const auto& rules = builtinCleanupRules();
    ASSERT_EQ(rules.size(), 52u);
    EXPECT_THAT(duplicateIds(rules), IsEmpty());
    EXPECT_EQ(rules.front().id, "llm.lmstudio-models");
    EXPECT_EQ(rules.back().id, "xcode.unused-runtime");
    for (const CleanupRule& rule : rules) {
        SCOPED_TRACE(rule.id);
        const auto dot = rule.id.find('.');
        ASSERT_NE(dot, std::string::npos);
        // The ecosystem repeats the part of the id before its first dot: "ai-coding.tool-data"
        // must have the ecosystem "ai-coding".
        EXPECT_EQ(rule.ecosystem, rule.id.substr(0, dot));
        // The parameter is unsigned char because std::isupper is undefined for negative values,
        // which a plain char can hold.
        EXPECT_TRUE(std::ranges::none_of(rule.id, [](unsigned char c) { return std::isupper(c); }));
        EXPECT_TRUE(rule.version == 1 || rule.version == 2);
    }
}

// Starts eight threads that ask for all four tables together, then compares the addresses and row
// counts they saw with those the main thread gets. Equal addresses prove a single list, and the
// row sum proves that no thread saw it half filled.
TEST(BuiltinCleanupRules, IsBuiltOnceAndKeptForTheProcess) {
    // Every thread asks at the same moment, before anything else in this process has used a table:
    // all must see the one list, complete.
    struct Seen {
        // Addresses are kept as untyped pointers since only identity is compared. They start as
        // null, so a thread that stored nothing would fail the checks.
        const void* cleanup = nullptr;
        const void* category = nullptr;
        const void* footprint = nullptr;
        const void* systemData = nullptr;
        std::size_t rows = 0;
    };
    constexpr std::size_t threadCount = 8;
    // Sized before the threads start, so the storage never moves and each thread writes only its
    // own element. That is what lets the writes go without a lock.
    std::vector<Seen> seen(threadCount);
    // The count has to equal the number of threads: with fewer arrivals than the latch expects,
    // the waiting threads would never be released.
    std::latch start(threadCount);
    {
        // The surrounding block is there for the joins. Each jthread joins when the vector is
        // destroyed at its end, so all results are written before the loop below reads them, and
        // the latch outlives its users.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < threadCount; ++i) {
            // The index is captured by value because the loop variable changes while threads are
            // still starting; the results and the latch are shared by reference.
            threads.emplace_back([&seen, &start, i] {
                start.arrive_and_wait();
                seen[i] = Seen{&CleanupRule::builtIn(), &CategoryRule::builtIn(), &FootprintRule::builtIn(),
                               &SystemDataRule::builtIn(),
                               CleanupRule::builtIn().size() + CategoryRule::builtIn().size() +
                                   FootprintRule::builtIn().size() + SystemDataRule::builtIn().size()};
            });
        }
    }
    for (const Seen& s : seen) {
        EXPECT_EQ(s.cleanup, &builtinCleanupRules());
        EXPECT_EQ(s.category, &builtinCategoryRules());
        EXPECT_EQ(s.footprint, &builtinFootprintRules());
        EXPECT_EQ(s.systemData, &builtinSystemDataRules());
        // Rows of the cleanup, category, footprint and system data tables in that order, 90
        // together. The same four sizes are asserted in the tests of the single tables, so a new
        // row changes both places.
        EXPECT_EQ(s.rows, 52u + 15u + 17u + 6u);
    }
}

// The three groups cover the table without overlap: 42 plain, 3 selection and 7 object rules make
// the 52 rows.
TEST(BuiltinCleanupRules, SplitsIntoPlainSelectionAndObjectRules) {
    EXPECT_EQ(idsWhere(isPlainCleanupRule).size(), 42u);
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.selection.has_value(); }),
                ElementsAre("files.user-picked", "explorer.user-picked", "duplicates.extra-copy"));
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.objects && !r.selection; }),
                ElementsAre("llm.ollama-model", "docker.stopped-container", "docker.unused-volume",
                            "docker.unused-image", "docker.build-cache", "homebrew.old-versions",
                            "xcode.unused-runtime"));

    // Selection rules stand for hand-picked items: no paths, nothing else to match.
    for (const CleanupRule& rule : builtinCleanupRules()) {
        SCOPED_TRACE(rule.id);
        if (rule.selection) {
            EXPECT_THAT(rule.paths, IsEmpty());
            EXPECT_EQ(rule.risk, Risk::review);
            EXPECT_EQ(rule.action, RuleAction::moveToTrash);
            EXPECT_FALSE(rule.regenerable);
            EXPECT_FALSE(rule.category);
            EXPECT_FALSE(rule.hasConditions());
        } else {
            // Object rules need a path as well as plain ones: it anchors them to the folder whose
            // space they explain.
            EXPECT_FALSE(rule.paths.empty());
        }
    }
}

// Pairs each analysis-only row with the object rules for the same folder. Their path lists must be
// equal, including order, and the object rules carry no category of their own.
TEST(BuiltinCleanupRules, ObjectRulesShareTheAnchorOfAnAnalysisRow) {
    // The analysis-only row explains the folder's space; the object rows offer what inside it can go.
    for (const auto& [analysis, objects] :
         std::map<std::string, std::vector<std::string>>{{"llm.ollama-models", {"llm.ollama-model"}},
                                                         {"docker.desktop-disk",
                                                          {"docker.stopped-container", "docker.unused-volume",
                                                           "docker.unused-image", "docker.build-cache"}}}) {
        EXPECT_EQ(cleanupRule(analysis).action, RuleAction::analysisOnly);
        for (const std::string& id : objects) {
            SCOPED_TRACE(id);
            EXPECT_EQ(cleanupRule(id).paths, cleanupRule(analysis).paths);
            EXPECT_EQ(cleanupRule(id).action, RuleAction::toolCommand);
            EXPECT_FALSE(cleanupRule(id).category);
        }
    }
}

// Checks the syntax of each cleanup path and makes sure that no two plain rules own the same
// pattern text. Different patterns that match the same path are allowed, since specificity decides
// between them; with identical texts it could not.
TEST(BuiltinCleanupRules, HasOneHundredFortyTwoWellFormedPathsAndNoSharedPlainPattern) {
    std::size_t total = 0;
    // Maps a pattern text to the first plain rule that uses it. Object rules stay out because they
    // repeat the paths of an analysis row on purpose.
    std::map<std::string, std::string> plainOwner;
    for (const CleanupRule& rule : builtinCleanupRules()) {
        // Counts paths per rule, not distinct paths: the folder of docker.desktop-disk is counted
        // again for each of the four object rules that share it.
        total += rule.paths.size();
        for (const std::string& path : rule.paths) {
            SCOPED_TRACE(rule.id + " " + path);
            EXPECT_EQ(pathProblem(path), std::nullopt);
            if (isPlainCleanupRule(rule)) {
                // When the path is already present, emplace leaves the map alone and returns the
                // existing entry, so the message names the earlier owner.
                const auto [it, inserted] = plainOwner.emplace(path, rule.id);
                EXPECT_TRUE(inserted) << "also in " << it->second;
            }
        }
    }
    EXPECT_EQ(total, 142u);
}

// Lists the rows in each derived group, so a change to one field of a rule that moves it into or
// out of a group shows up here.
TEST(BuiltinCleanupRules, TiersConditionsAndClassifiedRows) {
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.isSafeToClean(); }),
                ElementsAre("homebrew.downloads", "caches.chrome", "caches.firefox", "caches.edge",
                            "caches.brave", "caches.vscode", "logs.diagnostic-reports",
                            "xcode.derived-data"));
    // Conditions here are narrower than everything a rule may demand. android.avd names an app
    // that must not be running, requires its item not to be open and has a companion, yet it is
    // not in this list. A project requirement, a retention class or the check against AVDs does
    // put a rule here.
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.hasConditions(); }),
                ElementsAre("android.project-build", "android.project-gradle", "android.unused-system-image",
                            "node.project-modules", "python.venv", "rust.project-target",
                            "logs.diagnostic-reports", "logs.app-logs", "temporary.user-items",
                            "installers.downloads", "installers.macos", "installers.updater-downloads"));
    // The classifier takes the plain rules that have a category and no project requirement.
    const auto classified = idsWhere(
        [](const CleanupRule& r) { return isPlainCleanupRule(r) && r.category.has_value() && !r.project; });
    // With the 6 plain rules without a category below, this accounts for all 42 plain rules. It
    // follows that no plain rule has both a category and a project requirement.
    EXPECT_EQ(classified.size(), 36u);
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return isPlainCleanupRule(r) && !r.category; }),
                ElementsAre("android.project-build", "android.project-gradle", "android.unused-system-image",
                            "node.project-modules", "python.venv", "rust.project-target"));
}

// Divides the plain rules by module: the 12 listed for system and the 30 counted for developer add
// up to all 42, so no plain rule falls outside the two.
TEST(BuiltinCleanupRules, PagesOfferTheirOwnRules) {
    EXPECT_THAT(idsWhere([](const CleanupRule& r) {
                    return isPlainCleanupRule(r) && r.module == RuleModule::system;
                }),
                ElementsAre("caches.chrome", "caches.firefox", "caches.edge", "caches.brave", "caches.vscode",
                            "logs.diagnostic-reports", "logs.app-logs", "temporary.system-items",
                            "temporary.user-items", "installers.downloads", "installers.macos",
                            "installers.updater-downloads"));
    EXPECT_EQ(idsWhere([](const CleanupRule& r) {
                  return isPlainCleanupRule(r) && r.module == RuleModule::developer;
              }).size(),
              30u);
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.objects && r.module != RuleModule::developer; }),
                IsEmpty());
}

// Only one row has a system version requirement, and the version the rules are written for
// satisfies it. The remaining rows have none.
TEST(BuiltinCleanupRules, AllRulesAreActiveOnTheTargetVersion) {
    EXPECT_THAT(idsWhere([](const CleanupRule& r) { return r.macOS.has_value(); }),
                ElementsAre("xcode.derived-data"));
    // Refers to the member inside the table, so the checks below read the rule itself. The
    // assertion that follows guards the dereferences.
    const auto& requirement = cleanupRule("xcode.derived-data").macOS;
    ASSERT_TRUE(requirement);
    EXPECT_EQ(requirement->comparison, VersionRequirement::Comparison::atLeast);
    EXPECT_EQ(requirement->version, (SystemVersion{26, 0, 0}));
    EXPECT_TRUE(requirement->holds(kRuleSystemVersion));
    // One major version below the minimum has to fail, even though its minor number 6 is higher
    // than the required 0.
    EXPECT_FALSE(requirement->holds(SystemVersion{25, 6, 0}));
}

// Holds commands to a form that can be split at spaces into arguments. A placeholder, where there
// is one, has to be a separate last argument so that a value can take its place.
TEST(BuiltinCleanupRules, ToolCommandsAreOneLineWithAtMostOnePlaceholderAtTheEnd) {
    const std::set<std::string> placeholders{"<name>", "<id>", "<UDID>", "<formula>", "<identifier>"};
    for (const CleanupRule& rule : builtinCleanupRules()) {
        SCOPED_TRACE(rule.id);
        // Works in both directions: a tool rule without a command fails, and so does a command on
        // a rule that would not run it.
        EXPECT_EQ(rule.command.has_value(), rule.action == RuleAction::toolCommand);
        if (rule.objects) {
            EXPECT_EQ(rule.action, RuleAction::toolCommand);
        }
        if (!rule.command) {
            continue;
        }
        // Commands become an argument vector later: no shell syntax, one placeholder argument at most.
        EXPECT_EQ(rule.command->find_first_of("|;&$`'\"\\\n"), std::string::npos);
        const auto open = rule.command->find('<');
        if (open == std::string::npos) {
            // Angle brackets are not in the character set above because placeholders use them, so
            // a stray closing bracket is looked for separately here.
            EXPECT_EQ(rule.command->find('>'), std::string::npos);
            continue;
        }
        // Taking everything from the bracket to the end makes the set lookup check the position
        // too. "<id>" passes, but "<id> --force" would not be found.
        const std::string placeholder = rule.command->substr(open);
        EXPECT_TRUE(placeholders.contains(placeholder)) << *rule.command;
        // The space shows that the placeholder is an argument by itself. In "xcrun simctl delete
        // <UDID>" the bracket is at index 20 and the character at 19 is the space; "--id=<id>"
        // would fail.
        EXPECT_EQ((*rule.command)[open - 1], ' ');
    }
    EXPECT_EQ(cleanupRule("xcode.simulators").command, "xcrun simctl delete <UDID>");
    EXPECT_EQ(cleanupRule("xcode.test-devices").command, "xcrun simctl --set testing delete all");
    // An object rule may do without a placeholder, as this command handles the whole build cache
    // at once.
    EXPECT_EQ(cleanupRule("docker.build-cache").command, "docker builder prune --all --force");
}

// Compares chosen rows field by field with a full expected rule. A field left out of a case is
// still checked, against the default in the struct, so a condition added to one of these rows by
// mistake fails.
TEST(BuiltinCleanupRules, RowsCarryTheirConditions) {
    // Rows name only what differs from an empty rule, as the table itself does.
    struct Case {
        // Designated initializers must follow the order of declaration, so a new field has to go
        // in the same relative place here and in the cases. The defaults describe a harmless row:
        // analysis only, for review, not regenerable and without conditions.
        const char* id = "";
        std::int64_t version = 1;
        std::vector<std::string> paths;
        Risk risk = Risk::review;
        Confidence confidence = Confidence::unknown;
        bool regenerable = false;
        RuleAction action = RuleAction::analysisOnly;
        std::vector<std::string> notRunning;
        std::optional<DataCategory> category;
        std::optional<ProjectRequirement> project;
        RuleModule module = RuleModule::system;
        std::optional<RetentionClass> keepRecent;
        bool requiresNotOpen = false;
        std::optional<std::string> contains;
        std::optional<std::string> notUsedByAVDs;
        std::optional<std::string> companion;
        std::optional<ToolObjectKind> objects;
    };
    // The rows are picked to use the different conditions at least once: project files, a
    // companion file, use by AVDs, retention, running apps, open files and tool objects.
    // duplicates.extra-copy names no paths, as a selection rule must not have any.
    const Case cases[] = {
        {.id = "llm.lmstudio-models",
         .version = 2,
         .paths = {"~/.lmstudio/models/*/*"},
         .confidence = Confidence::high,
         .regenerable = true,
         .action = RuleAction::moveToTrash,
         .notRunning = {"ai.elementlabs.lmstudio"},
         .category = DataCategory::appData,
         .module = RuleModule::developer,
         .requiresNotOpen = true},
        {.id = "ai-coding.tool-data",
         .version = 2,
         .paths = {"~/.claude", "~/.codex", "~/.cursor", "~/.gemini", "~/.copilot",
                   "~/Library/Application Support/Antigravity/User"},
         .risk = Risk::protected_,
         .confidence = Confidence::medium,
         .category = DataCategory::appData,
         .module = RuleModule::developer},
        {.id = "android.project-gradle",
         .paths = {"~/Developer/**/.gradle", "~/source/**/.gradle", "~/Projects/**/.gradle",
                   "~/Code/**/.gradle", "~/src/**/.gradle", "~/repos/**/.gradle", "~/workspace/**/.gradle",
                   "~/dev/**/.gradle"},
         .confidence = Confidence::high,
         .regenerable = true,
         .action = RuleAction::moveToTrash,
         .notRunning = {"com.google.android.studio"},
         .project = ProjectRequirement{{"settings.gradle", "settings.gradle.kts"},
                                       ProjectRequirement::State::inactive},
         .module = RuleModule::developer,
         .requiresNotOpen = true},
        {.id = "android.avd",
         .paths = {"~/.android/avd/*.avd"},
         .confidence = Confidence::high,
         .action = RuleAction::moveToTrash,
         .notRunning = {"com.google.android.studio"},
         .category = DataCategory::developer,
         .module = RuleModule::developer,
         .requiresNotOpen = true,
         .companion = ".ini"},
        {.id = "android.unused-system-image",
         .paths = {"~/Library/Android/sdk/system-images/*/*/*"},
         .confidence = Confidence::high,
         .regenerable = true,
         .action = RuleAction::moveToTrash,
         .notRunning = {"com.google.android.studio"},
         .module = RuleModule::developer,
         .notUsedByAVDs = "~/.android/avd"},
        {.id = "duplicates.extra-copy",
         .confidence = Confidence::high,
         .action = RuleAction::moveToTrash,
         .module = RuleModule::developer},
        {.id = "node.project-modules",
         .paths = {"~/Developer/**/node_modules", "~/source/**/node_modules", "~/Projects/**/node_modules",
                   "~/Code/**/node_modules", "~/src/**/node_modules", "~/repos/**/node_modules",
                   "~/workspace/**/node_modules", "~/dev/**/node_modules"},
         .confidence = Confidence::high,
         .regenerable = true,
         .action = RuleAction::moveToTrash,
         .project = ProjectRequirement{{"package.json"}, ProjectRequirement::State::inactive},
         .module = RuleModule::developer},
        {.id = "temporary.system-items",
         .paths = {"$TMPDIR/com.apple.*", "$TMPDIR/.*", "$TMPDIR/TemporaryItems"},
         .risk = Risk::protected_,
         .confidence = Confidence::high,
         .category = DataCategory::system},
        {.id = "installers.macos",
         .paths = {"/Applications/Install macOS *.app"},
         .confidence = Confidence::high,
         .action = RuleAction::moveToTrash,
         .category = DataCategory::applications,
         .keepRecent = RetentionClass::installers,
         .requiresNotOpen = true},
        {.id = "xcode.unused-runtime",
         .paths = {"/Library/Developer/CoreSimulator/Images"},
         .confidence = Confidence::high,
         .regenerable = true,
         .action = RuleAction::toolCommand,
         .notRunning = {"com.apple.dt.Xcode", "com.apple.iphonesimulator"},
         .module = RuleModule::developer,
         .objects = ToolObjectKind::simulatorRuntime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // With an unknown id the lookup has already recorded a failure and the comparisons run
        // against the first row, so their messages then say nothing about this case.
        const CleanupRule& rule = cleanupRule(c.id);
        EXPECT_EQ(rule.version, c.version);
        EXPECT_EQ(rule.paths, c.paths);
        EXPECT_EQ(rule.risk, c.risk);
        EXPECT_EQ(rule.confidence, c.confidence);
        EXPECT_EQ(rule.regenerable, c.regenerable);
        EXPECT_EQ(rule.action, c.action);
        EXPECT_EQ(rule.notRunning, c.notRunning);
        EXPECT_EQ(rule.category, c.category);
        EXPECT_EQ(rule.project, c.project);
        EXPECT_EQ(rule.module, c.module);
        EXPECT_EQ(rule.keepRecent, c.keepRecent);
        EXPECT_EQ(rule.requiresNotOpen, c.requiresNotOpen);
        EXPECT_EQ(rule.contains, c.contains);
        EXPECT_EQ(rule.notUsedByAVDs, c.notUsedByAVDs);
        EXPECT_EQ(rule.companion, c.companion);
        EXPECT_EQ(rule.objects, c.objects);
    }
}

// Texts and rules are matched by position, so both lists need the same length and order. The rule
// must also hold the same evidence and impact as the text list.
TEST(CleanupRuleTexts, EveryRuleCarriesItsTextsInTableOrder) {
    const auto texts = CleanupRuleTexts::builtIn();
    const auto& rules = builtinCleanupRules();
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(texts.size(), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(rules[i].id);
        EXPECT_EQ(texts[i].id, rules[i].id);
        EXPECT_FALSE(rules[i].evidence.empty());
        EXPECT_FALSE(rules[i].impact.empty());
        EXPECT_EQ(rules[i].evidence, texts[i].evidence);
        EXPECT_EQ(rules[i].impact, texts[i].impact);
        // Shown as sentences, with straight apostrophes only.
        EXPECT_TRUE(rules[i].evidence.ends_with('.'));
        EXPECT_TRUE(rules[i].impact.ends_with('.'));
        // Allows printable ASCII only, 0x20 to 0x7e, which shuts out curly quotes, tabs and line
        // breaks. With unsigned char the bytes of a UTF-8 character count as 0x80 or more and fail
        // the upper bound instead of turning negative.
        EXPECT_TRUE(std::ranges::all_of(rules[i].evidence + rules[i].impact,
                                        [](unsigned char c) { return c >= 0x20 && c < 0x7f; }));
    }
    // An unknown id yields no value, unlike the lookup helper of these tests, which falls back to
    // a row.
    EXPECT_EQ(CleanupRuleTexts::forRule("no.such-rule"), std::nullopt);
}

// Compares a few texts word for word, since the general checks above accept any sentence that ends
// in a full stop. Neighbouring string literals are joined into one text, so the breaks inside them
// do not count.
TEST(CleanupRuleTexts, SpotChecksAreExact) {
    struct Case {
        const char* id;
        const char* evidence;
        const char* impact;
    };
    const Case cases[] = {
        {"llm.lmstudio-models", "One AI model downloaded with LM Studio, in its publisher's folder.",
         "A deleted model can be downloaded again, but the download is large and takes a long time."},
        {"temporary.system-items", "Temporary items macOS and its services manage themselves.",
         "None: KELVARIN never offers these."},
        {"duplicates.extra-copy",
         "Another file you keep has exactly the same content: the same size and the same SHA-256 of all its "
         "bytes.",
         "The copy moves to the Trash and the file you keep stays. You can put the copy back from Recovery "
         "until "
         "the Trash is emptied."},
        {"xcode.unused-runtime",
         "A simulator runtime that Xcode downloaded and that no simulator device uses.",
         "Xcode downloads the runtime again, several gigabytes, before a simulator of that system can run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(cleanupRule(c.id).evidence, c.evidence);
        EXPECT_EQ(cleanupRule(c.id).impact, c.impact);
    }
}

// Checks the table that sorts folders into categories. The 15 rows use 6 different categories, so
// several rows may begin with the same category name while their full ids stay unique.
TEST(BuiltinCategoryRules, HasFifteenRowsNamedAfterTheirCategory) {
    const auto& rules = builtinCategoryRules();
    ASSERT_EQ(rules.size(), 15u);
    EXPECT_THAT(duplicateIds(rules), IsEmpty());
    EXPECT_EQ(rules.front().id, "applications.folders");
    EXPECT_EQ(rules.back().id, "system.macos");
    std::set<DataCategory> categories;
    for (const CategoryRule& rule : rules) {
        SCOPED_TRACE(rule.id);
        // Copied into a string of its own so that it can be changed to lower case in place; ids
        // are written in lower case and category names need not be.
        std::string category(name(rule.category));
        std::ranges::transform(category, category.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(rule.id.substr(0, rule.id.find('.')), category);
        EXPECT_FALSE(rule.paths.empty());
        EXPECT_TRUE(rule.evidence.ends_with('.'));
        for (const std::string& path : rule.paths) {
            SCOPED_TRACE(path);
            EXPECT_EQ(pathProblem(path), std::nullopt);
            // Category rows name fixed folders. A star would pass the general path check just
            // above, so it is refused here.
            EXPECT_EQ(path.find('*'), std::string::npos);
        }
        categories.insert(rule.category);
    }
    EXPECT_EQ(categories.size(), 6u);
    // Row 6 holds the project roots and is found by position, here and in the next test. A row
    // inserted before it shifts the index in both.
    EXPECT_THAT(rules[6].paths,
                ElementsAre("~/source", "~/Projects", "~/Code", "~/src", "~/repos", "~/workspace", "~/dev"));
    EXPECT_EQ(rules[14].evidence, "Folders that belong to macOS itself and its Unix layer.");
}

// Keeps two tables in step: a root added to the category row but not to the five project rules, or
// the other way round, fails. "~/Developer" is added by hand because row 6 does not list it, which
// makes eight roots.
TEST(BuiltinCategoryRules, ProjectRootsAreTheSameEverywhere) {
    // The recursive project rules look under exactly the folders the category table calls project roots.
    std::set<std::string> roots{"~/Developer"};
    for (const std::string& path : builtinCategoryRules()[6].paths) {
        roots.insert(path);
    }
    for (const char* id : {"android.project-build", "android.project-gradle", "node.project-modules",
                           "rust.project-target", "python.venv"}) {
        SCOPED_TRACE(id);
        std::set<std::string> ruleRoots;
        for (const std::string& path : cleanupRule(id).paths) {
            const auto descendants = path.find("/**/");
            if (descendants != std::string::npos) {
                ruleRoots.insert(path.substr(0, descendants));
            }
        }
        // Sets are compared, so neither the order of the roots nor several patterns under one root
        // matters.
        EXPECT_EQ(ruleRoots, roots);
    }
}

// Footprint rows describe where an app leaves files, with a placeholder for the detail of the app
// that is matched. The placeholder has to agree with the row's match kind.
TEST(BuiltinFootprintRules, HasSeventeenRowsEachWithItsPlaceholder) {
    const auto& rules = builtinFootprintRules();
    ASSERT_EQ(rules.size(), 17u);
    EXPECT_THAT(duplicateIds(rules), IsEmpty());
    std::vector<std::string> wildcards;
    for (const FootprintRule& rule : rules) {
        SCOPED_TRACE(rule.id);
        EXPECT_TRUE(rule.id.starts_with("footprint."));
        // Built from the match kind itself, so a row that matches by app name but has the
        // placeholder for a bundle identifier in its path fails.
        const std::string placeholder = "{" + std::string(name(rule.match)) + "}";
        const auto at = rule.path.find(placeholder);
        ASSERT_NE(at, std::string::npos);
        // Together with the brace count below this leaves exactly one placeholder: the search
        // rules out a second of the same kind, the count one of another kind.
        EXPECT_EQ(rule.path.find(placeholder, at + 1), std::string::npos);
        EXPECT_EQ(std::ranges::count(rule.path, '{'), 1);
        if (rule.match == FootprintMatch::bundlePath) {
            // This kind stands for the app's own location, so the placeholder is the whole path
            // and the checks on the parent folder do not apply.
            EXPECT_EQ(rule.path, "{bundlePath}");
        } else {
            // The placeholder sits in the last component; the folder above it is a plain home path.
            EXPECT_TRUE(rule.path.starts_with("~/Library/"));
            // The path length minus the length of its last component is the index where that
            // component begins. In a path of 40 characters with a last component of 12, the
            // placeholder may start at 28 or later.
            EXPECT_GE(at, rule.path.size() - lastComponent(rule.path).size());
            // A star may occur only in the name, so the parent is one fixed folder and not a
            // pattern.
            EXPECT_EQ(rule.parent.find('*'), std::string::npos);
        }
        if (rule.path.find('*') != std::string::npos) {
            wildcards.push_back(rule.id);
        }
        EXPECT_TRUE(rule.evidence.ends_with('.'));
    }
    // Only these two rows have a star in their path; the remaining ones lead to one exact name for
    // a given app.
    EXPECT_THAT(wildcards, ElementsAre("footprint.preferences-byhost", "footprint.launch-agents"));
}

// Checks how a row's path is divided into the parent folder, the text before the placeholder, and
// the text after it on either side of a star. A name ending in the placeholder, ".*" and ".plist"
// gives "." before the star and ".plist" after it.
TEST(BuiltinFootprintRules, RowsTakeTheirPathsApart) {
    // The defaults match the plainest row, so a case lists only what differs. Omitted fields are
    // still compared, which is how the empty prefix is checked for all the cases.
    struct Case {
        const char* id = "";
        FootprintGroup group = FootprintGroup::other;
        FootprintMatch match = FootprintMatch::bundleID;
        Risk risk = Risk::review;
        bool regenerable = false;
        const char* parent = "";
        const char* prefix = "";
        const char* beforeWildcard = "";
        // Has no value when the name has no star, which differs from an empty text. A fixed ending
        // such as ".savedState" therefore belongs to beforeWildcard.
        std::optional<std::string> afterWildcard;
        // True when the placeholder makes up the entire name. footprint.launch-agents has nothing
        // before its star but is still not a whole name, because of the star and the ending after
        // it.
        bool wholeName = false;
    };
    const Case cases[] = {
        {.id = "footprint.containers",
         .group = FootprintGroup::containers,
         .parent = "~/Library/Containers",
         .wholeName = true},
        {.id = "footprint.caches-id",
         .group = FootprintGroup::caches,
         .risk = Risk::low,
         .regenerable = true,
         .parent = "~/Library/Caches",
         .wholeName = true},
        {.id = "footprint.http-storages", .parent = "~/Library/HTTPStorages", .wholeName = true},
        {.id = "footprint.preferences",
         .group = FootprintGroup::preferences,
         .parent = "~/Library/Preferences",
         .beforeWildcard = ".plist"},
        {.id = "footprint.preferences-byhost",
         .group = FootprintGroup::preferences,
         .parent = "~/Library/Preferences/ByHost",
         .beforeWildcard = ".",
         .afterWildcard = ".plist"},
        {.id = "footprint.saved-state",
         .group = FootprintGroup::savedState,
         .risk = Risk::low,
         .regenerable = true,
         .parent = "~/Library/Saved Application State",
         .beforeWildcard = ".savedState"},
        {.id = "footprint.cookies", .parent = "~/Library/Cookies", .beforeWildcard = ".binarycookies"},
        {.id = "footprint.app-support-name",
         .group = FootprintGroup::applicationSupport,
         .match = FootprintMatch::appName,
         .parent = "~/Library/Application Support",
         .wholeName = true},
        {.id = "footprint.group-containers",
         .group = FootprintGroup::groupContainers,
         .match = FootprintMatch::appGroup,
         .parent = "~/Library/Group Containers",
         .wholeName = true},
        {.id = "footprint.launch-agents",
         .group = FootprintGroup::launchAgents,
         .risk = Risk::protected_,
         .parent = "~/Library/LaunchAgents",
         .afterWildcard = ".plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto& rules = builtinFootprintRules();
        const auto rule = std::ranges::find(rules, std::string(c.id), &FootprintRule::id);
        // The iterator is dereferenced below, so a missing row has to stop the test here.
        ASSERT_NE(rule, rules.end());
        EXPECT_EQ(rule->group, c.group);
        EXPECT_EQ(rule->match, c.match);
        EXPECT_EQ(rule->risk, c.risk);
        EXPECT_EQ(rule->regenerable, c.regenerable);
        EXPECT_EQ(rule->parent, c.parent);
        EXPECT_EQ(rule->prefix, c.prefix);
        EXPECT_EQ(rule->beforeWildcard, c.beforeWildcard);
        EXPECT_EQ(rule->afterWildcard, c.afterWildcard);
        EXPECT_EQ(rule->isWholeName(), c.wholeName);
    }
    // Read from the last row, so this also fails if another row is added after it.
    EXPECT_EQ(
        builtinFootprintRules().back().evidence,
        "A background job that starts with the app's bundle identifier. Shown only: it is handled by hand in "
        "this version.");
}

// The table has one row for each part of System Data, in the order of the enumeration.
TEST(BuiltinSystemDataRules, HasOneRowPerPartInOrder) {
    const auto& rules = builtinSystemDataRules();
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_THAT(duplicateIds(rules), IsEmpty());
    std::vector<SystemDataRule::Part> parts;
    for (const SystemDataRule& rule : rules) {
        SCOPED_TRACE(rule.id);
        EXPECT_TRUE(rule.id.starts_with("systemdata."));
        EXPECT_FALSE(rule.paths.empty());
        EXPECT_TRUE(rule.explanation.ends_with('.'));
        for (const std::string& path : rule.paths) {
            SCOPED_TRACE(path);
            EXPECT_EQ(pathProblem(path), std::nullopt);
        }
        parts.push_back(rule.part);
    }
    // Comparing with the full list of enumerators finds a part without a row, a part with two rows
    // and rows out of order in a single check.
    EXPECT_THAT(parts, ElementsAreArray(enumCases<SystemDataRule::Part>()));
    using Action = SystemDataRule::Action;
    std::vector<Action> actions;
    std::ranges::transform(rules, std::back_inserter(actions), &SystemDataRule::action);
    // Actions are listed in row order and are not unique: the fourth and fifth rows both lead to
    // the explorer, and the last one offers none.
    EXPECT_THAT(actions, ElementsAre(Action::applications, Action::finder, Action::developer,
                                     Action::explorer, Action::explorer, Action::none));
    // Rows are addressed by position here and below, which the order check above makes dependable:
    // index 4 is the fifth part and index 5 the last.
    EXPECT_THAT(rules[4].paths, ElementsAre("~/Library/Logs", "/Library/Logs", "/private/var/log",
                                            "/private/var/db/diagnostics", "/private/var/db/uuidtext"));
    EXPECT_EQ(rules[5].explanation,
              "macOS counts this data in a category of its own (Developer, Mail, Messages or "
              "iCloud Drive), not in System Data.");
}

} // namespace
} // namespace kelvarin
