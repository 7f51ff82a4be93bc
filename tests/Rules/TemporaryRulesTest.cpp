#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/RuleSet.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

// The rule ids whose patterns, read with the program's own temporary folder, take `path`.
std::vector<std::string> claimedBy(const RuleSet& rules, const std::string& path) {
    std::vector<std::string> ids;
    for (const CleanupRule& rule : rules.cleanupRules) {
        for (const PathPattern& pattern : rules.patterns(rule.paths)) {
            if (pattern.matches(path)) {
                ids.push_back(rule.id);
                break;
            }
        }
    }
    return ids;
}

} // namespace

TEST(TemporaryRules, StayInertOnSharedTemporaryFolders) {
    // The system temporary folder holds other users' and sessions' items: no rule may take its
    // entries, whether TMPDIR is unset or names a shared folder.
    test::TempTree tree;
    const auto shared = tree.folder("shared", 01777);
    tree.text("shared/someone-elses.sock", "x");
    const char* old = std::getenv("TMPDIR");
    const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
    struct Case {
        const char* name;
        std::optional<std::string> tmpdir;
        std::string entry;
    };
    const Case cases[] = {
        {"TMPDIR unset", std::nullopt, "/tmp/someone-elses.sock"},
        {"TMPDIR empty", std::string(), "/tmp/someone-elses.sock"},
        {"TMPDIR names /tmp", std::string("/tmp"), "/tmp/systemd-private-abc"},
        {"TMPDIR names a shared folder", shared.string(), (shared / "someone-elses.sock").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpdir)
            ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EXPECT_EQ(FileSystemEnvironment::temporaryDirectory(), std::nullopt);
        const RuleSet rules =
            RuleSet::builtInWithPlaces("/home/ann", FileSystemEnvironment::temporaryDirectory());
        for (const std::string& id : claimedBy(rules, c.entry))
            EXPECT_FALSE(id.starts_with("temporary.")) << id << " takes " << c.entry;
    }
    if (kept)
        ::setenv("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace kelvarin
