/*
 * Checks how the user's folders are worked out from environment variables, the user-dirs.dirs file
 * and the password database. HOME comes first: namedHomeFolder() gives it as the user wrote it,
 * homeFolder() gives it with links resolved, and the base, download and user folders are built on
 * the resolved form. Values that are empty or relative count as unset, so defaults step in. The
 * variables belong to the whole process, so the tests set them through ScopedVariable objects
 * whose lifetimes mark where a value applies. The last tests cover temporary folders and the
 * dataless flag.
 */
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/ItemFlags.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <vector>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

// The last three rows give the same folder: a relative, an empty and an unset value all lead to
// the default below the home.
TEST(FileSystemEnvironment, BaseFoldersTakeOnlyAbsoluteValuesAndElseLieUnderTheHome) {
    struct Case {
        const char* value;
        const char* folder;
    };
    const Case cases[] = {
        {.value = "/state", .folder = "/state"},
        {.value = "relative/state", .folder = "/home/someone/.local/state"},
        {.value = "", .folder = "/home/someone/.local/state"},
        {.value = nullptr, .folder = "/home/someone/.local/state"},
    };
    const ScopedVariable home("HOME", "/home/someone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const ScopedVariable state("XDG_STATE_HOME", c.value);
        EXPECT_EQ(FileSystemEnvironment::baseFolder("XDG_STATE_HOME", ".local/state"), c.folder);
    }
}

// Repeated slashes, "." components and trailing slashes go, so that "/srv/./data/." and
// "/srv//data/" both become "/srv/data" and can be compared as plain text.
TEST(FileSystemEnvironment, HomeAndBaseFoldersAreWrittenPlainly) {
    // Paths built on them must equal the same paths read back from the disk.
    struct Case {
        const char* home;
        const char* data; // XDG_DATA_HOME
        const char* expected;
    };
    const Case cases[] = {
        {.home = "/home/ann/", .data = nullptr, .expected = "/home/ann/.local/share"},
        {.home = "/home//ann", .data = nullptr, .expected = "/home/ann/.local/share"},
        {.home = "/home/./ann/", .data = nullptr, .expected = "/home/ann/.local/share"},
        {.home = "/home/ann", .data = "/srv//data/", .expected = "/srv/data"},
        {.home = "/home/ann", .data = "/srv/./data/.", .expected = "/srv/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + (c.data ? c.data : "(unset)"));
        const ScopedVariable home("HOME", c.home);
        const ScopedVariable data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(FileSystemEnvironment::homeFolder(), "/home/ann");
        EXPECT_EQ(FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share"), c.expected);
    }
}

// In the last row the first entry loses its slash, the empty entry and "rel" drop out, and the
// second "/usr/share" is a repeat, which leaves three folders in their first order. When no entry
// survives, as in the third row, the two defaults are used.
TEST(FileSystemEnvironment, DataDirectoriesKeepAbsoluteFoldersOnceInOrder) {
    struct Case {
        const char* value;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"", {"/usr/local/share", "/usr/share"}},
        {"relative:also/relative", {"/usr/local/share", "/usr/share"}},
        {"/var/lib/flatpak/exports/share/:/usr/share::rel:/usr/share:/opt/x",
         {"/var/lib/flatpak/exports/share", "/usr/share", "/opt/x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(FileSystemEnvironment::dataDirectoriesFrom(c.value), c.folders);
    }
}

// The key is the part between "XDG_" and "_DIR". DOWNLOAD and DOCUMENTS name the home itself,
// which is how the file marks a folder as disabled; PICTURES is relative and BROKEN lacks its
// closing quote, so all four are missing from the result. Leading blanks and a carriage return
// before the line end do no harm.
TEST(FileSystemEnvironment, UserFoldersExpandTheHomeAndLeaveOutDisabledOnes) {
    const std::string text = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                             "  XDG_VIDEOS_DIR=\"$HOME/Videos\"\r\n"
                             "XDG_MUSIC_DIR=\"/srv/music/\"\n"
                             "XDG_PICTURES_DIR=\"Pictures\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME\"\n"
                             "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
                             "XDG_BROKEN_DIR=\"$HOME/no closing quote\n";
    const std::map<std::string, std::string> expected = {
        {"DESKTOP", "/home/ann/Desktop"},
        {"VIDEOS", "/home/ann/Videos"},
        {"MUSIC", "/srv/music"},
        {"TEMPLATES", "/home/ann/Vorlagen"},
    };
    EXPECT_EQ(FileSystemEnvironment::parseUserFolders(text, "/home/ann"), expected);
    // A slash at the end of the home must not turn up as a double slash, nor keep "$HOME" from
    // being recognised as the home.
    EXPECT_EQ(FileSystemEnvironment::parseUserFolders(text, "/home/ann/"), expected);
}

TEST(FileSystemEnvironment, UserFoldersAreReadFromTheConfigFolder) {
    test::TempTree tree;
    tree.text("config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    const ScopedVariable home("HOME", tree.path("home").c_str());
    {
        const ScopedVariable config("XDG_CONFIG_HOME", tree.path("config").c_str());
        const std::map<std::string, std::string> expected = {{"VIDEOS", tree.path("home/Filme").string()}};
        EXPECT_EQ(FileSystemEnvironment::userFolders(), expected);
    }
    // The inner block has ended and taken its value with it. This folder holds no user-dirs.dirs,
    // and a missing file gives an empty map, not guessed defaults.
    const ScopedVariable config("XDG_CONFIG_HOME", tree.path("elsewhere").c_str());
    EXPECT_TRUE(FileSystemEnvironment::userFolders().empty());
}

TEST(FileSystemEnvironment, ARelativeOrMissingHomeFallsBackToThePasswordDatabase) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied into a string because the entry lies in storage that a later getpwuid call may
    // overwrite. A relative folder in the database is no better than a relative HOME and gives an
    // empty string.
    const std::string expected = entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
    // The cast gives both elements the type const char*; a bare nullptr would leave the list
    // without a common element type.
    for (const char* value : {"relative/home", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? value : "(unset)");
        const ScopedVariable home("HOME", value);
        EXPECT_EQ(FileSystemEnvironment::namedHomeFolder(), expected);
    }
    const ScopedVariable home("HOME", "/elsewhere");
    EXPECT_EQ(FileSystemEnvironment::namedHomeFolder(), "/elsewhere");
}

// $HOME reaches the home through the home's own link or through one above it (/home -> var/home):
// every folder built on the home lies where the scan holds it, links below the home stay, and the
// named home is kept for showing paths.
TEST(FileSystemEnvironment, AHomeReachedThroughALinkIsResolvedForEveryFolderBuiltOnIt) {
    test::TempTree tree;
    tree.folder("var/homes/u/.config");
    tree.folder("elsewhere");
    tree.symlink("../../../elsewhere", "var/homes/u/Documents");
    tree.symlink("var/homes/u", "home");
    tree.symlink("var/homes", "homes");
    // The temporary tree may itself lie behind a link, so the expected paths start from the
    // resolved folder and not from the tree's own spelling.
    const auto real = FileSystemEnvironment::realPath(tree.path("var/homes/u").string());
    ASSERT_TRUE(real.has_value());
    // Unset for the whole test, so the config file is looked up under the home's .config and the
    // cache folder takes its default.
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    const ScopedVariable cache("XDG_CACHE_HOME", nullptr);
    for (const char* link : {"home", "homes/u"}) {
        SCOPED_TRACE(link);
        const std::string named = tree.path(link).string();
        // The file names one folder with the home spelled out and one through "$HOME".
        tree.text("var/homes/u/.config/user-dirs.dirs",
                  "XDG_DOWNLOAD_DIR=\"" + named + "/Incoming\"\nXDG_MUSIC_DIR=\"$HOME/Klang\"\n");
        const ScopedVariable home("HOME", named.c_str());
        const ScopedVariable data("XDG_DATA_HOME", (named + "/.local/share").c_str());

        EXPECT_EQ(FileSystemEnvironment::namedHomeFolder(), named);
        EXPECT_EQ(FileSystemEnvironment::homeFolder(), *real);
        EXPECT_EQ(FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share"),
                  *real + "/.local/share");
        EXPECT_EQ(FileSystemEnvironment::baseFolder("XDG_CACHE_HOME", ".cache"), *real + "/.cache");
        EXPECT_EQ(FileSystemEnvironment::downloadFolder(), *real + "/Incoming");
        const std::map<std::string, std::string> folders = {{"DOWNLOAD", *real + "/Incoming"},
                                                            {"MUSIC", *real + "/Klang"}};
        EXPECT_EQ(FileSystemEnvironment::userFolders(), folders);

        EXPECT_EQ(FileSystemEnvironment::inResolvedHome(named), *real);
        // Documents is itself a link to a folder elsewhere, and it stays in the path: just the
        // part up to the home is replaced.
        EXPECT_EQ(FileSystemEnvironment::inResolvedHome(named + "/Documents/cv.pdf"),
                  *real + "/Documents/cv.pdf");
        // The home must match up to a whole component. "homex/a" starts with the same letters as
        // "home" but lies outside it and comes back as it was.
        EXPECT_EQ(FileSystemEnvironment::inResolvedHome(named + "x/a"), named + "x/a") << "a lookalike";
        // The way back, for display: the resolved home becomes the named one again, and paths
        // outside the home stay as they are.
        EXPECT_EQ(FileSystemEnvironment::inNamedHome(*real + "/.cache/pip"), named + "/.cache/pip");
        EXPECT_EQ(FileSystemEnvironment::inNamedHome("/opt/tool"), "/opt/tool");
    }
}

// A home that is not there yet resolves as far as its folders do, and again once it is there.
TEST(FileSystemEnvironment, AHomeNotThereYetResolvesAsFarAsItsFoldersDo) {
    test::TempTree tree;
    tree.folder("var/homes/u");
    tree.symlink("var/homes", "homes");
    const auto real = FileSystemEnvironment::realPath(tree.path("var/homes").string());
    ASSERT_TRUE(real.has_value());
    const ScopedVariable home("HOME", tree.path("homes/new").c_str());
    // "new" does not exist yet, so the link homes is resolved and the last component is kept as
    // written.
    EXPECT_EQ(FileSystemEnvironment::homeFolder(), *real + "/new");
    tree.symlink("u", "var/homes/new");
    // HOME has not changed, yet the answer has, so the resolved home must not be remembered from
    // the first call.
    EXPECT_EQ(FileSystemEnvironment::homeFolder(), *real + "/u");
}

// Links, "." and ".." are resolved against the disk, and a missing path gives no value. The path
// with a zero byte must give none either, although as a C string it would stop at the existing
// folder.
TEST(FileSystemEnvironment, ResolvesRealPaths) {
    test::TempTree tree;
    const auto target = tree.folder("real/folder");
    tree.symlink("real", "link");
    const auto resolvedRoot = FileSystemEnvironment::realPath(tree.root().string());
    ASSERT_TRUE(resolvedRoot.has_value());

    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("link/folder").string()),
              *resolvedRoot + "/real/folder");
    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("real/./folder/../folder").string()),
              *resolvedRoot + "/real/folder");
    EXPECT_EQ(FileSystemEnvironment::realPath(tree.path("missing").string()), std::nullopt);
    EXPECT_EQ(FileSystemEnvironment::realPath(target.string() + std::string(1, '\0') + "x"), std::nullopt);
}

// The accepted shape is exact: "/private/var/folders/", two plain components, then "T" with
// nothing behind it. "..", "." and an empty component fill a place but are refused, as otherwise
// the path could lead to another folder than the one it spells.
TEST(FileSystemEnvironment, AcceptsOnlyThePrivateTemporaryFolderShape) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/private/var/folders/xy/abc123/T", true},
        {"/private/var/folders/xy/abc123/T/", false},
        {"/private/var/folders/xy/T", false},
        {"/private/var/folders/../abc/T", false},
        {"/private/var/folders/xy/./T", false},
        {"/private/var/folders//abc/T", false},
        {"private/var/folders/xy/abc/T", false},
        {"/var/folders/xy/abc123/T", false},
        {"/tmp", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystemEnvironment::isUserTemporaryPath(c.path), c.accepted) << c.path;
    }
}

// TMPDIR names an existing folder here, but not one of the private shape, so it is turned down and
// no shared folder is offered in its place.
TEST(FileSystemEnvironment, SharedTemporaryFolderIsNotTheUsers) {
    test::TempTree tree;
    ::setenv("TMPDIR", tree.root().c_str(), 1);
    EXPECT_EQ(FileSystemEnvironment::temporaryDirectory(), std::nullopt);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(FileSystemEnvironment::temporaryDirectory(), std::nullopt);
    EXPECT_TRUE(FileSystemEnvironment::disableDatalessMaterialization());
}

// The dangling link gets an answer although its target does not exist, so the question is put to
// the link itself. A path with nothing there gives no value, which callers must keep apart from
// false.
TEST(ItemFlags, NothingOnLinuxIsDataless) {
    test::TempTree tree;
    tree.file("file", 10);
    tree.symlink("/nowhere", "dangling");
    EXPECT_EQ(ItemFlags::isDataless(tree.path("file").string()), false);
    EXPECT_EQ(ItemFlags::isDataless(tree.path("dangling").string()), false);
    EXPECT_EQ(ItemFlags::isDataless(tree.path("missing").string()), std::nullopt);
}

} // namespace
} // namespace kelvarin
