#include "Integrations/FlatpakReader.h"

#include "Integrations/ProcessCommandRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kelvarin {
namespace {

// A stub flatpak under <root>/usr/bin that logs every call and its XDG_DATA_HOME, answering
// --installations and list from files the test writes.
class FlatpakReaderTest : public ::testing::Test {
protected:
    FlatpakReaderTest() : area(*ToolWorkArea::open(tree.path("work"))) {
        places.userInstallation = at("home/.local/share/flatpak");
        places.systemInstallation = at("var/lib/flatpak");
        places.installationsConfig = at("etc/flatpak/installations.d");
        places.variables = {{"XDG_DATA_HOME", at("home/.local/share")}};
    }

    std::string at(const std::string& relative) const { return tree.path(relative).string(); }

    void stub(int listStatus = 0) {
        test::fakeTool(tree, "usr/bin/flatpak",
                       "echo \"$* XDG_DATA_HOME=$XDG_DATA_HOME\" >> " + at("calls") +
                           "\necho \"$XDG_CACHE_HOME\" >> " + at("caches") +
                           "\ncase \"$1\" in\n"
                           "--installations) cat " +
                           at("installations") +
                           ";;\n"
                           "list) cat " +
                           at("list") + "; exit " + std::to_string(listStatus) +
                           ";;\n"
                           "info) eval ref=\\${$#}; grep \"^$ref \" " +
                           at("sizes") +
                           ";;\n"
                           "esac");
        tree.text("installations", at("var/lib/flatpak") + "\n");
        // The user app's size only: the system one's info fails.
        tree.text("sizes", "app/org.gnome.TextEditor/x86_64/stable 52428800\n");
        tree.text("list", "org.gnome.TextEditor\tx86_64\tstable\tuser\norg.x.Y\tx86_64\tstable\tsystem\n");
    }

    FlatpakReader reader() const {
        return FlatpakReader{std::make_shared<ProcessCommandRunner>(),
                             ToolLocator{.home = at("home"), .root = tree.root().string()}, at("home"), area,
                             places};
    }
    std::optional<AppCatalog::FlatpakAnswer> read() const { return reader().read(); }

    std::string calls() const { return fileText(at("calls")); }
    static std::string fileText(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test::TempTree tree{test::toolFolder()};
    ToolWorkArea area;
    FlatpakPlaces places;
};

// $HOME reaches the home through a link: the user's installation lies where the home does, also when
// Flatpak's own variable names it through the link; Flatpak itself is told the variable as given.
TEST(FlatpakPlaces, TheUserInstallationOfAHomeReachedThroughALinkLiesWhereTheHomeDoes) {
    const test::HomeThroughALink home;
    const ScopedVariable data("XDG_DATA_HOME", nullptr);
    {
        const ScopedVariable user("FLATPAK_USER_DIR", nullptr);
        EXPECT_EQ(FlatpakPlaces::fromEnvironment().userInstallation, home.real + "/.local/share/flatpak");
    }
    const ScopedVariable user("FLATPAK_USER_DIR", (home.named + "/fp").c_str());
    const FlatpakPlaces places = FlatpakPlaces::fromEnvironment();
    EXPECT_EQ(places.userInstallation, home.real + "/fp");
    EXPECT_EQ(places.variables.at("FLATPAK_USER_DIR"), home.named + "/fp");
}

TEST_F(FlatpakReaderTest, ListsAppsWithOurDataHomeAndAsksEachSizeApart) {
    stub();
    tree.folder("home/.local/share/flatpak");
    // The list needs no sizes: flatpak runs twice.
    const auto answer = read();
    ASSERT_TRUE(answer);
    const std::string dataHome = " XDG_DATA_HOME=" + at("home/.local/share");
    EXPECT_EQ(calls(), "--installations" + dataHome +
                           "\nlist --app --columns=application,arch,branch,installation" + dataHome + "\n");
    ASSERT_EQ(answer->rows.size(), 2u);
    EXPECT_TRUE(answer->rows[0].isUser());
    EXPECT_EQ(answer->systemInstallations, std::vector<std::string>{at("var/lib/flatpak")});
    // Each app's size is asked of its own installation by its full ref; a flatpak that does not
    // answer leaves the size unknown.
    std::filesystem::remove(at("calls"));
    EXPECT_EQ(reader().installedBytes(answer->rows[0]), 52428800);
    EXPECT_EQ(reader().installedBytes(answer->rows[1]), std::nullopt);
    EXPECT_EQ(calls(), "info --user --show-ref --show-size app/org.gnome.TextEditor/x86_64/stable" +
                           dataHome + "\ninfo --system --show-ref --show-size app/org.x.Y/x86_64/stable" +
                           dataHome + "\n");
    // An installation column flatpak cannot be told is never asked.
    std::filesystem::remove(at("calls"));
    FlatpakRow odd = answer->rows[0];
    odd.installation = "system (bad name)";
    EXPECT_EQ(reader().installedBytes(odd), std::nullopt);
    EXPECT_EQ(calls(), "");
}

TEST_F(FlatpakReaderTest, AFailingListIsNoAnswer) {
    stub(1);
    tree.folder("var/lib/flatpak");
    EXPECT_FALSE(read());
    stub(0);
    tree.text("list", "not\ta\tlist\n");
    EXPECT_FALSE(read());
}

TEST_F(FlatpakReaderTest, WithoutAnInstallationFlatpakIsNeverRun) {
    stub();
    EXPECT_FALSE(read());
    EXPECT_EQ(calls(), "");
    // An extra installation configured counts as one.
    tree.text("etc/flatpak/installations.d/extra.conf", "[Installation \"extra\"]\nPath=/mnt/extra\n");
    EXPECT_TRUE(read());
}

// A home that never used Flatpak has no user installation, and asking Flatpak about one makes it:
// the system installations are then listed by name, and Flatpak's cache of them goes into the run's
// own work folder, so a look writes nothing in the home.
TEST_F(FlatpakReaderTest, WithoutAUserInstallationOnlyTheSystemOnesAreAskedByName) {
    stub();
    tree.folder("var/lib/flatpak");
    tree.text("etc/flatpak/installations.d/extra.conf",
              "[Installation \"extra\"]\nPath=" + at("mnt/extra") + "/\nDisplayName=Extra\n");
    tree.text("installations", at("var/lib/flatpak") + "\n" + at("mnt/extra") + "\n");
    const std::string dataHome = " XDG_DATA_HOME=" + at("home/.local/share");
    const std::string columns = "--app --columns=application,arch,branch,installation" + dataHome + "\n";
    ASSERT_TRUE(read());
    EXPECT_EQ(calls(), "--installations" + dataHome + "\nlist --system --installation=extra " + columns);
    const auto answer = read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(reader().installedBytes(answer->rows[1]), std::nullopt);
    std::istringstream caches(fileText(at("caches")));
    std::size_t runs = 0;
    for (std::string cache; std::getline(caches, cache); ++runs)
        EXPECT_TRUE(cache.starts_with(at("work") + "/")) << cache;
    EXPECT_EQ(runs, 5u);

    // Once the user has an installation, the list is of all of them.
    std::filesystem::remove(at("calls"));
    tree.folder("home/.local/share/flatpak");
    ASSERT_TRUE(read());
    EXPECT_EQ(calls(), "--installations" + dataHome + "\nlist " + columns);

    // An installation Flatpak knows and the configuration does not name could not be asked by name:
    // its apps would look uninstalled, so there is no answer.
    std::filesystem::remove_all(at("home/.local/share/flatpak"));
    std::filesystem::remove(at("calls"));
    tree.text("installations",
              at("var/lib/flatpak") + "\n" + at("mnt/extra") + "\n" + at("mnt/other") + "\n");
    EXPECT_FALSE(read());
    EXPECT_EQ(calls(), "--installations" + dataHome + "\n");
}

TEST_F(FlatpakReaderTest, WithoutTheToolThereIsNoAnswer) {
    tree.folder("home/.local/share/flatpak");
    EXPECT_FALSE(read());
}

// snapd's list through a stub `snap`, asked only while snaps are mounted.
TEST_F(FlatpakReaderTest, SnapdsListOrNoAnswer) {
    const auto stubSnap = [&](const std::string& output, int status) {
        tree.text("snap-list", output);
        test::fakeTool(tree, "usr/bin/snap",
                       "echo \"snap $*\" >> " + at("calls") + "\ncat " + at("snap-list") + "\nexit " +
                           std::to_string(status));
    };
    const SnapReader reader{std::make_shared<ProcessCommandRunner>(),
                            ToolLocator{.home = at("home"), .root = tree.root().string()}, at("home"), area,
                            at("snap")};
    stubSnap("Name Version Rev Tracking Publisher Notes\nfirefox 123.0 3836 latest/stable mozilla** -\n", 0);
    EXPECT_FALSE(reader.read());
    EXPECT_EQ(calls(), "");

    tree.folder("snap/firefox");
    const auto rows = reader.read();
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<SnapRow>{{"firefox", "123.0", "3836", "-", "mozilla"}}));
    EXPECT_EQ(calls(), "snap list\n");
    // snapd not running, or a list of another shape: no answer, never "no snaps".
    stubSnap("", 1);
    EXPECT_FALSE(reader.read());
    stubSnap("firefox 123.0 3836\n", 0);
    EXPECT_FALSE(reader.read());
}

} // namespace
} // namespace kelvarin
