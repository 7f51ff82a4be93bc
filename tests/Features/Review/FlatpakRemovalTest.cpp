/*
 * Takes the removal of a Flatpak app from the check to the command's outcome, with a shell script
 * as `flatpak` that answers from files in a temporary tree. The tests write or remove those files
 * to set the state, call prepare, and look at the problem or the command it gives. The tool, the
 * home, both installations and the process folder lie under that one tree. The file of recorded
 * calls shows what was run and what was not.
 */
#include "Features/Review/ToolCommandBridge.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/LinuxFootprintRules.h"

#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelvarin {
namespace {

// Both describe one app and must change together: the ref holds its name, architecture and branch
// between slashes, the listed row holds them between tabs and adds the installation, `user`. The
// ref is also the app's folder below an installation.
const std::string kRef = "app/org.example.Fake/x86_64/stable";
const std::string kListed = "org.example.Fake\tx86_64\tstable\tuser\n";

// A stub flatpak under <root>/usr/bin: it records each call, what it read on its input, answers the
// list from a file and, when asked to uninstall, empties that list if the test lets it remove.
class FlatpakRemoval : public ::testing::Test {
protected:
    FlatpakRemoval() : area(*ToolWorkArea::open(tree.path("work"))) {
        // This also makes the user installation itself, without which Flatpak would not be asked
        // at all.
        tree.folder("home/.local/share/flatpak/" + kRef);
        // What `uninstall` does and what it returns are set apart: the list is emptied only if the
        // file `removes` exists, and the exit code is whatever `status` holds. Its input is first
        // copied to `stdin` for the test to read.
        test::fakeTool(tree, "usr/bin/flatpak",
                       "echo \"$*\" >> " + at("calls") +
                           "\ncase \"$1\" in\n"
                           "--version) echo 'Flatpak 1.14.10';;\n"
                           "list) cat " +
                           at("list") +
                           ";;\n"
                           "uninstall) cat > " +
                           at("stdin") + "; if [ -f " + at("removes") + " ]; then : > " + at("list") +
                           "; fi; exit $(cat " + at("status") +
                           ");;\n"
                           "esac");
        tree.text("list", kListed);
        // By default the app is listed and `uninstall` exits with 0 but removes nothing, until a
        // test writes `removes`.
        tree.text("status", "0");
    }

    std::string at(const std::string& relative) const { return tree.path(relative).string(); }
    std::string deploy() const { return at("home/.local/share/flatpak/" + kRef); }

    ToolCommandBridge bridge() const {
        const auto runner = std::make_shared<ProcessCommandRunner>();
        const ToolLocator locator{.home = at("home"), .root = tree.root().string()};
        // XDG_DATA_HOME names the parent of userInstallation, so both lead to the same folder.
        FlatpakPlaces places{.userInstallation = at("home/.local/share/flatpak"),
                             .systemInstallation = at("var/lib/flatpak"),
                             .installationsConfig = at("etc/flatpak/installations.d"),
                             .variables = {{"XDG_DATA_HOME", at("home/.local/share")}}};
        return ToolCommandBridge(ToolProbe{runner, locator, at("home"), area, {}},
                                 ObjectProbe{.runner = runner,
                                             .locator = locator,
                                             .home = at("home"),
                                             .workArea = area,
                                             .flatpak = std::move(places),
                                             .procRoot = at("proc")});
    }

    // Each call builds a new bridge, so a test can change the files between two calls. The folder
    // and the ref are separate arguments so that a test can make one of them wrong alone.
    ToolReadiness prepare(const std::string& folder, const std::string& ref = kRef) const {
        return bridge().prepare(std::string(flatpakAppRuleID), folder,
                                ToolObject{.kind = ToolObjectKind::flatpakApp, .id = ref, .name = "Fake"});
    }

    // A missing file reads as empty text, so an empty answer alone does not prove that the script
    // ran.
    std::string read(const std::string& relative) const {
        std::ifstream file(at(relative));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Stands before area, which is opened inside this tree: members are built in the order they
    // are declared.
    test::TempTree tree{test::toolFolder()};
    ToolWorkArea area;
};

TEST_F(FlatpakRemoval, RemovesTheWholeRefAndNeverItsData) {
    tree.text("removes", "");
    const ToolReadiness ready = prepare(deploy());
    // Must stop the test here, since std::get throws if no command was prepared.
    ASSERT_FALSE(ready.problem()) << int(ready.problem()->kind) << " " << ready.problem()->text;
    const auto& command = std::get<PreparedToolCommand>(ready.value);
    EXPECT_EQ(command.tool.name, "Flatpak");
    EXPECT_EQ(command.tool.version, "1.14.10");
    EXPECT_EQ(command.run({}).kind, ToolCleanOutcome::Kind::succeeded);

    const std::string calls = read("calls");
    // The newlines on both sides make this match a whole line, so one more argument would fail it.
    // The first newline also needs an earlier call in the file.
    EXPECT_NE(calls.find("\nuninstall --user --noninteractive -y " + kRef + "\n"), std::string::npos)
        << calls;
    EXPECT_EQ(calls.find("--delete-data"), std::string::npos);
    // The list is read before the removal and again after it.
    EXPECT_NE(calls.find("uninstall"), std::string::npos);
    // The first and last match differ only if the list was read at least twice; with no match both
    // are npos and the check fails too.
    EXPECT_NE(calls.rfind("list --user --app"), calls.find("list --user --app"));
    EXPECT_EQ(read("stdin"), "");
}

TEST_F(FlatpakRemoval, TheListAfterwardsDecidesWhateverTheExitStatus) {
    struct Case {
        const char* what;
        bool removes;
        int status;
        ToolCleanOutcome::Kind outcome;
    };
    // The outcome follows `removes` and not `status`: an emptied list with exit 1 succeeds, a row
    // still there with exit 0 fails.
    const Case cases[] = {
        {"gone with exit 0", true, 0, ToolCleanOutcome::Kind::succeeded},
        {"gone with exit 1", true, 1, ToolCleanOutcome::Kind::succeeded},
        {"still listed with exit 0", false, 0, ToolCleanOutcome::Kind::failed},
        {"still listed with exit 1", false, 1, ToolCleanOutcome::Kind::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one tree. The first two empty the list, and without this the next
        // prepare would find the app gone.
        tree.text("list", kListed);
        tree.text("status", std::to_string(c.status));
        // Takes away the flag left by the case before; removing a file that is not there is no
        // error.
        std::filesystem::remove(tree.path("removes"));
        if (c.removes)
            tree.text("removes", "");
        const ToolReadiness ready = prepare(deploy());
        ASSERT_FALSE(ready.problem());
        EXPECT_EQ(std::get<PreparedToolCommand>(ready.value).run({}).kind, c.outcome);
    }
}

TEST_F(FlatpakRemoval, RefusesBeforeRunningAnything) {
    // A sandbox of the app runs: Flatpak would remove it from under the running app.
    tree.text("proc/4242/root/.flatpak-info", "[Application]\nname=org.example.Fake\nruntime=x\n");
    EXPECT_EQ(prepare(deploy()).problem(),
              (ToolProblem{ToolProblem::Kind::objectBlocked, "Flatpak", "running"}));
    std::filesystem::remove_all(tree.path("proc"));

    // Not listed any more, listed elsewhere than the item's folder, or a ref that could prompt.
    tree.text("list", "");
    // The app's folder still exists here, so it is the list that decides.
    EXPECT_EQ(prepare(deploy()).problem(), (ToolProblem{ToolProblem::Kind::objectGone, "Flatpak", {}}));
    tree.text("list", kListed);
    // The row says `user`, while this folder lies in the system installation.
    EXPECT_EQ(prepare(at("var/lib/flatpak/" + kRef)).problem(),
              (ToolProblem{ToolProblem::Kind::objectGone, "Flatpak", {}}));
    // A bare name lacks the kind, architecture and branch of a full ref.
    EXPECT_EQ(prepare(deploy(), "org.example.Fake").problem(), ToolProblem::noCommand());
    // The calls file is only appended to, so this covers all four refusals above.
    EXPECT_EQ(read("calls").find("uninstall"), std::string::npos);
}

// Flatpak makes the user installation it is asked about: a home without one, even beside a system
// installation, never has Flatpak asked, and so gains no installation by a check.
TEST_F(FlatpakRemoval, WithoutAUserInstallationFlatpakIsNotAsked) {
    std::filesystem::remove_all(at("home/.local/share/flatpak"));
    // The app has a folder in the system installation, so the refusal does not come from a missing
    // app.
    tree.folder("var/lib/flatpak/" + kRef);
    EXPECT_EQ(prepare(at("var/lib/flatpak/" + kRef)).problem(),
              (ToolProblem{ToolProblem::Kind::notFound, "Flatpak", {}}));
    // Not even `--version` was asked.
    EXPECT_EQ(read("calls"), "");
}

} // namespace
} // namespace kelvarin
