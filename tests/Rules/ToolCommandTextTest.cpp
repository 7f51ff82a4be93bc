#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Integrations/ToolProbe.h"
#include "Rules/BuiltinCleanupRules.h"

#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// A tool as one way of installing it leaves it.
struct Installed {
    const char* path;             // below the tree's root
    const char* version;          // what it answers to its version question; none: it is another program
    const char* linkTo = nullptr; // a link to this path below the root instead of a program
};

// The command text a rule shows is the command its clean runs, with the executable's own name:
// however the tool came (the distribution's package, npm, beside a program of the same name), the
// user reads what ran and can run it again.
TEST(ToolCommandText, ARulesCommandIsTheCommandItsToolsCleanRuns) {
    struct Case {
        const char* name;
        const char* ruleID;
        std::vector<Installed> installed;
        const char* folder;       // the rule's folder below the home
        const char* locationText; // what the tool answers for where it keeps it, below the home
    };
    const Case cases[] = {
        {.name = "Debian's Yarn, yarnpkg",
         .ruleID = "node.yarn-cache",
         .installed = {{"usr/bin/node", "v18.19.0"}, {"usr/bin/yarnpkg", "1.22.19"}},
         .folder = ".cache/yarn",
         .locationText = ".cache/yarn/v6"},
        {.name = "Debian's Yarn beside cmdtest's yarn",
         .ruleID = "node.yarn-cache",
         .installed = {{"usr/bin/node", "v18.19.0"},
                       {"usr/bin/yarnpkg", "1.22.19"},
                       {"usr/bin/yarn", nullptr}},
         .folder = ".cache/yarn",
         .locationText = ".cache/yarn/v6"},
        {.name = "Yarn from npm, under both its names",
         .ruleID = "node.yarn-cache",
         .installed = {{"home/.npm-global/bin/node", "v20.11.0"},
                       {"home/.npm-global/lib/node_modules/yarn/bin/yarn.js", "1.22.22"},
                       {"home/.npm-global/bin/yarn", nullptr,
                        "home/.npm-global/lib/node_modules/yarn/bin/yarn.js"},
                       {"home/.npm-global/bin/yarnpkg", nullptr,
                        "home/.npm-global/lib/node_modules/yarn/bin/yarn.js"}},
         .folder = ".cache/yarn",
         .locationText = ".cache/yarn/v6"},
        {.name = "Yarn 4 through Corepack",
         .ruleID = "node.yarn-berry-cache",
         .installed = {{"home/.npm-global/bin/node", "v20.11.0"}, {"home/.npm-global/bin/yarn", "4.5.0"}},
         .folder = ".yarn/berry/cache",
         .locationText = ".yarn/berry"},
        {.name = "Debian's npm",
         .ruleID = "node.npm-cache",
         .installed = {{"usr/bin/node", "v18.19.0"}, {"usr/bin/npm", "9.2.0"}},
         .folder = ".npm/_cacache",
         .locationText = ".npm"},
        {.name = "pnpm's own installer",
         .ruleID = "node.pnpm-store",
         .installed = {{"home/.local/share/pnpm/pnpm", "9.12.0"}},
         .folder = ".local/share/pnpm/store",
         .locationText = ".local/share/pnpm/store/v3"},
        {.name = "Debian's pip",
         .ruleID = "python.pip-cache",
         .installed = {{"usr/bin/python3",
                        "pip 23.0.1 from /usr/lib/python3/dist-packages/pip (python 3.11)"}},
         .folder = ".cache/pip",
         .locationText = ".cache/pip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree{test::toolFolder()};
        const std::string home = tree.folder("home").string();
        tree.folder(std::string("home/") + c.locationText);
        const std::string ran = tree.path("ran").string();
        for (const Installed& tool : c.installed) {
            if (tool.linkTo) {
                tree.symlink(tree.path(tool.linkTo).string(), tool.path);
                continue;
            }
            // Answers its version and its folder; anything else is the clean, which notes how it was
            // called: its own name and its arguments.
            const std::string answers =
                tool.version ? std::string("case \"$*\" in *--version) echo '") + tool.version +
                                   "';; *' get '*|*' dir'|*' path') echo \"$HOME/" + c.locationText +
                                   "\";; *) echo \"$(basename \"$0\") $*\" > '" + ran + "';; esac"
                             : std::string("echo 'yarn 0.32'");
            test::fakeTool(tree, tool.path, answers);
        }
        const auto area = ToolWorkArea::open(tree.path("work"));
        ASSERT_TRUE(area) << area.error();
        const ToolProbe probe{.runner = std::make_shared<ProcessCommandRunner>(),
                              .locator = {.home = home, .root = tree.root().string()},
                              .home = home,
                              .workArea = *area,
                              .queryTimeout = std::chrono::seconds(30)};
        const ToolProfile* profile = ToolCatalog::profile(c.ruleID);
        ASSERT_NE(profile, nullptr);
        const auto found = probe.check(*profile, home + "/" + c.folder);
        ASSERT_EQ(found.kind, ToolCheck::Kind::ready) << found.text;
        ASSERT_EQ(probe.clean(*profile, *found.info()), ToolCleanRun::succeeded());

        const auto rule = std::ranges::find(builtinCleanupRules(), std::string(c.ruleID), &CleanupRule::id);
        ASSERT_NE(rule, builtinCleanupRules().end());
        ASSERT_TRUE(rule->command);
        EXPECT_EQ(WholeFile::read(AT_FDCWD, ran.c_str()).value_or(""), *rule->command + "\n");
        EXPECT_EQ(profile->displayCommand, *rule->command);
    }
}

} // namespace
} // namespace kelvarin
