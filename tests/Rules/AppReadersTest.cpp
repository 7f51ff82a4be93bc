/*
 * Feeds fixed input to the readers of desktop entries, dpkg files, Flatpak and snap output,
 * desktop usage records and XML, and checks the values that come back. Nothing is read from disk
 * and no program is run, so the tests share no state and can run in any order. Two ways of failing
 * run through them: the Flatpak and snap list readers give up the whole list on one bad row, while
 * the dpkg and usage readers drop the bad value or record and keep the rest. Flatpak rows also
 * make a round trip, from a listed row to its ref and from a ref back to a row.
 */
#include "Rules/AppUsage.h"
#include "Rules/DesktopEntry.h"
#include "Rules/DpkgDatabase.h"
#include "Rules/FlatpakFacts.h"
#include "Rules/SnapFacts.h"
#include "Rules/XmlScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Name and Exec appear again in a later action group, and Name also in a German form. If either
// were taken, the editor would come out as "Other" or "Texteditor".
TEST(DesktopEntry, ReadsTheDesktopEntryGroupOnly) {
    const auto entry = DesktopEntry::parse("# comment\n"
                                           "[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Text Editor\n"
                                           "Name[de]=Texteditor\n"
                                           "Exec=/usr/bin/gnome-text-editor %U\n"
                                           "Icon=org.gnome.TextEditor\n"
                                           "NoDisplay=true\n"
                                           "X-Flatpak=org.gnome.TextEditor\n"
                                           "X-AppImage-Version=1.2\\s3\n"
                                           "[Desktop Action new-window]\n"
                                           "Name=Other\n"
                                           "Exec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->exec, "/usr/bin/gnome-text-editor %U");
    EXPECT_EQ(entry->icon, "org.gnome.TextEditor");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->flatpakID, "org.gnome.TextEditor");
    // The file holds a backslash and an s, the format's escape for a space; the doubled backslash
    // is C++ quoting.
    EXPECT_EQ(entry->appImageVersion, "1.2 3");
    // Derived from Exec: the first argument without its folders, so /usr/bin/gnome-text-editor %U
    // gives gnome-text-editor.
    EXPECT_EQ(entry->programName(), "gnome-text-editor");

    // Without a [Desktop Entry] group there is no entry at all. The group needs no Name or Exec,
    // as the Hidden line below shows.
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nHidden=true\n")->hidden);
}

TEST(DesktopEntry, SplitsExecByItsQuotingRules) {
    struct Case {
        const char* exec;
        std::vector<std::string> arguments;
    };
    // Field codes such as %F, %u and %i vanish instead of leaving an empty argument, and %%
    // becomes one percent sign. Quotes keep a space inside an argument, and within them a
    // backslash protects a quote or a dollar sign, so \$HOME stays the text $HOME. An empty Exec
    // has no arguments, while a pair of quotes is one empty argument.
    const Case cases[] = {
        {"vim %F", {"vim"}},
        {"\"/opt/My App/run\" --flag %u", {"/opt/My App/run", "--flag"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"", {"sh", "-c", "echo \"hi\" $HOME"}},
        {"tool 100%% %i", {"tool", "100%"}},
        {"", {}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopExecArguments(c.exec), c.arguments);
    }
}

TEST(DesktopEntry, TellsLaunchersAndInterpreters) {
    struct Case {
        const char* exec;
        const char* ownID;
        bool launcher;
        bool interpreter;
    };
    // The two answers differ. A launcher opens something other than the entry's own app, which is
    // why ownID matters: "flatpak run org.a.B" is no launcher for org.a.B but is one for another
    // id. An interpreter line is one whose program name does not identify the app, as with env,
    // python3 or electron25. In this table each launcher also counts as an interpreter, but not
    // the reverse. Names with a version or word size, such as wine64, match too, while firefox-esr
    // stays an ordinary program.
    const Case cases[] = {
        {"/usr/bin/flatpak run --branch=stable org.a.B @@u %U @@", "org.a.B", false, true},
        {"/usr/bin/flatpak run org.other.App", "org.a.B", true, true},
        {"steam steam://rungameid/570", "game", true, true},
        {"xdg-open https://example.org", "link", true, true},
        {"gtk-launch org.a.B", "x", true, true},
        {"wine64 C:\\\\game.exe", "x", true, true},
        {"/opt/google/chrome/google-chrome --profile-directory=Default --app-id=abc", "chrome-abc-Default",
         true, true},
        {"env FOO=1 /usr/bin/app", "app", false, true},
        {"python3 /usr/share/x/main.py", "x", false, true},
        {"electron25 /usr/lib/app", "app", false, true},
        {"/usr/bin/vim %F", "vim", false, false},
        {"firefox-esr %u", "firefox-esr", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        // Set by hand, without parse(), so the answers depend on exec and the id passed in alone.
        DesktopEntry entry;
        entry.exec = c.exec;
        EXPECT_EQ(entry.isLauncher(c.ownID), c.launcher);
        EXPECT_EQ(entry.startsThroughInterpreter(), c.interpreter);
    }
}

TEST(DpkgDatabase, KeepsInstalledPackagesWithTheirFacts) {
    // Stanzas end at a blank line or at the end of the text: gimp has neither a blank line nor a
    // final newline and must still be kept. The indented line continues the description and is not
    // a field of its own.
    const auto packages = DpkgDatabase::parseStatus("Package: vim-common\n"
                                                    "Status: install ok installed\n"
                                                    "Priority: important\n"
                                                    "Installed-Size: 382\n"
                                                    "Version: 2:9.0.1378-2\n"
                                                    "Description: Vi IMproved\n"
                                                    " long text\n"
                                                    "\n"
                                                    "Package: gone\n"
                                                    "Status: deinstall ok config-files\n"
                                                    "\n"
                                                    "Package: bash\n"
                                                    "Essential: yes\n"
                                                    "Status: install ok installed\n"
                                                    "Priority: optional\n"
                                                    "Installed-Size: nonsense\n"
                                                    "\n"
                                                    "Package: gimp\n"
                                                    "Status: install ok installed\n"
                                                    "Priority: optional\n"
                                                    "Installed-Size: 20000");
    ASSERT_EQ(packages.size(), 3u);
    // Removed, with its configuration files left behind. Such a stanza stays in the status file,
    // so being listed there does not mean being installed.
    EXPECT_FALSE(packages.contains("gone"));
    // The value contains a colon itself, so a field has to be split at its first colon and not at
    // its last.
    EXPECT_EQ(packages.at("vim-common").version, "2:9.0.1378-2");
    EXPECT_EQ(packages.at("vim-common").installedKiB, 382);
    // An unreadable size leaves the package in place without one; dropping the package would make
    // an installed program look unowned.
    EXPECT_FALSE(packages.at("bash").installedKiB);
    EXPECT_EQ(packages.at("gimp").installedKiB, 20000);
}

// Only essential and required packages are the system's own; a default install's important and
// standard tools (Vim, man pages) are apps like the others.
TEST(DpkgDatabase, EssentialOrRequiredPackagesAreTheBase) {
    struct Case {
        const char* priority;
        bool essential = false;
        bool base;
    };
    // Either mark is enough: an essential package is base even when its priority is optional or
    // empty, and a required one is base without the Essential line. That line is left out, not
    // written as "no", when the flag is false.
    const Case cases[] = {
        {.priority = "required", .base = true},
        {.priority = "important", .base = false},
        {.priority = "standard", .base = false},
        {.priority = "optional", .base = false},
        {.priority = "extra", .base = false},
        {.priority = "optional", .essential = true, .base = true},
        {.priority = "", .essential = true, .base = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.priority) + (c.essential ? " essential" : ""));
        const auto packages =
            DpkgDatabase::parseStatus(std::string("Package: p\n") + (c.essential ? "Essential: yes\n" : "") +
                                      "Status: install ok installed\nPriority: " + c.priority + "\n");
        ASSERT_TRUE(packages.contains("p"));
        EXPECT_EQ(packages.at("p").isBase(), c.base);
    }
}

TEST(DpkgDatabase, ReadsListsAndDiversions) {
    // A carriage return is cut from the end, and empty or relative lines are skipped. The result
    // holds string views, so the text parsed has to outlive it, as this literal does.
    EXPECT_EQ(DpkgDatabase::parseList("/.\n/usr\n/usr/bin/vim\r\n\nrelative\n"),
              (std::vector<std::string_view>{"/.", "/usr", "/usr/bin/vim"}));
    // Records are three lines each: the path, the place it was moved to and the package. A colon
    // stands for a local diversion and becomes an empty package name. Seven lines make two
    // records, and the leftover /x is dropped as incomplete.
    EXPECT_EQ(DpkgDatabase::parseDiversions("/usr/bin/a\n/usr/bin/a.real\npkg\n/etc/b\n/etc/b.orig\n:\n/x\n"),
              (std::vector<DpkgDiversion>{{"/usr/bin/a", "/usr/bin/a.real", "pkg"},
                                          {"/etc/b", "/etc/b.orig", ""}}));
}

TEST(FlatpakFacts, ReadsTheListOrNothing) {
    const auto rows = FlatpakFacts::parseList("org.gnome.TextEditor\tx86_64\tstable\tsystem\n"
                                              "io.github.user.App\tx86_64\tbeta\tuser\n"
                                              "org.x.Y\taarch64\tmaster\tsystem (extra)\n");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    // The ref is "app", id, architecture and branch joined by slashes. The installation is not
    // part of it, so the same ref can exist for both the user and the system.
    EXPECT_EQ((*rows)[1].ref(), "app/io.github.user.App/x86_64/beta");
    EXPECT_TRUE((*rows)[1].isUser());
    EXPECT_EQ((*rows)[2].installation, "system (extra)");
    // An empty list is a valid answer, meaning no apps. The refusals below return no value, so a
    // caller can tell "none installed" from "output not understood".
    EXPECT_EQ(FlatpakFacts::parseList(""), std::vector<FlatpakRow>{});
    EXPECT_FALSE(FlatpakFacts::parseList("Application ID\tArch\n"));
    // Parts of a row end up in a slash-separated ref, so a slash in the branch would shift its
    // pieces. The same goes for an id with ".." in it.
    EXPECT_FALSE(FlatpakFacts::parseList("org.x.Y\tx86_64\ta/b\tuser\n"));
    EXPECT_FALSE(FlatpakFacts::parseList("../evil\tx86_64\tstable\tuser\n"));

    // The space after /mnt/extra is trimmed, and the relative line is skipped without spoiling the
    // others.
    EXPECT_EQ(FlatpakFacts::parseInstallations("/var/lib/flatpak\nrelative\n/mnt/extra \n"),
              (std::vector<std::string>{"/var/lib/flatpak", "/mnt/extra"}));
}

TEST(FlatpakFacts, ReadsTheSizeFlatpakInfoGivesForTheRefAsked) {
    constexpr std::string_view ref = "app/org.x.Y/x86_64/stable";
    struct Case {
        const char* output;
        std::optional<std::int64_t> bytes;
    };
    // The whole output has to be the ref asked for, a space, and digits with at most one line end
    // after them. Zero is a real size and differs from no answer. The largest value accepted is
    // 2^63 - 1; one more gives no size instead of wrapping to a negative one.
    const Case cases[] = {
        {"app/org.x.Y/x86_64/stable 123456789\n", 123456789},
        {"app/org.x.Y/x86_64/stable 0\r\n", 0},
        {"app/org.x.Y/x86_64/stable 9223372036854775807", INT64_MAX},
        {"app/org.x.Y/x86_64/stable 9223372036854775808\n", std::nullopt}, // beyond 64 bits
        {"app/org.x.Z/x86_64/stable 100\n", std::nullopt},                 // another app's answer
        {"app/org.x.Y/x86_64/stable -5\n", std::nullopt},
        {"app/org.x.Y/x86_64/stable 1.2 GB\n", std::nullopt}, // the friendly format
        {"app/org.x.Y/x86_64/stable 12\nmore\n", std::nullopt},
        {"123456\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(FlatpakFacts::parseInfoSize(c.output, ref), c.bytes);
    }
    // The installation the list named, as the option that names it to flatpak.
    const auto option = [](std::string installation) {
        return FlatpakRow{.id = "org.x.Y", .arch = "x86_64", .branch = "stable", .installation = installation}
            .installationOption();
    };
    EXPECT_EQ(option("user"), "--user");
    EXPECT_EQ(option("system"), "--system");
    // An extra installation is named by the text in parentheses, and that name goes into the
    // option. With nothing there, or with a space in it as in "a b", there is no option, and the
    // caller has to cope without one.
    EXPECT_EQ(option("system (extra-1.ssd)"), "--installation=extra-1.ssd");
    EXPECT_EQ(option("system ()"), std::nullopt);
    EXPECT_EQ(option("system (a b)"), std::nullopt);
    EXPECT_EQ(option("elsewhere"), std::nullopt);
    // A listed app's row again from its ref, as the size is asked after the list.
    const auto row = FlatpakRow::ofRef("app/org.x.Y/x86_64/stable", "system");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ref(), "app/org.x.Y/x86_64/stable");
    EXPECT_EQ(row->installationOption(), "--system");
    // A ref needs exactly four non-empty pieces, the first being "app". The trailing slash adds an
    // empty fifth piece, app/a/b/c/d has five, and a runtime is not an app.
    for (const char* bad : {"", "app/org.x.Y/x86_64", "app/org.x.Y//stable", "app/org.x.Y/x86_64/stable/",
                            "app/a/b/c/d", "runtime/org.x.Y/x86_64/stable"})
        EXPECT_FALSE(FlatpakRow::ofRef(bad, "user")) << bad;
}

TEST(SnapFacts, ReadsTheListOrNothing) {
    const auto rows =
        SnapFacts::parseList("Name      Version    Rev    Tracking       Publisher   Notes\n"
                             "core22    20240111   1122   latest/stable  canonical\u2713  base\n"
                             "firefox   123.0.1-1  3836   latest/stable  mozilla\u2713    -\n"
                             "hello_two 2.10       42     latest/stable  canonical\u2713  -\r\n"
                             "local-app 0.1        x1     -              -           -\n"
                             "krita     5.2.2      94     latest/stable  kde\u272A        -\n"
                             "editor    1.0        7      latest/stable  jane-doe    -\n");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 6u);
    // The fields are name, version, revision, notes and publisher, which is not the printed column
    // order: notes come before publisher, and the tracking channel is not kept.
    EXPECT_EQ((*rows)[1], (SnapRow{"firefox", "123.0.1-1", "3836", "-", "mozilla"}));
    EXPECT_EQ((*rows)[0].notes, "base");
    EXPECT_EQ((*rows)[2].name, "hello_two");
    // A snap installed from a local file has a revision starting with x, so revisions have to stay
    // text and can't be read as numbers.
    EXPECT_EQ((*rows)[3].revision, "x1");
    // The publisher's account, without the mark of a verified or starred one; none for a snap
    // installed from a file.
    std::vector<std::string> publishers;
    for (const SnapRow& row : *rows)
        publishers.push_back(row.publisher);
    EXPECT_EQ(publishers,
              (std::vector<std::string>{"canonical", "mozilla", "canonical", "", "kde", "jane-doe"}));
    // The marks snap writes to a pipe, where it writes no Unicode.
    const auto plain = SnapFacts::parseList("Name Version Rev Tracking Publisher Notes\n"
                                            "firefox 1 1 latest/stable mozilla** -\n"
                                            "krita 1 2 latest/stable kde* -\n");
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 2u);
    EXPECT_EQ((*plain)[0].publisher, "mozilla");
    EXPECT_EQ((*plain)[1].publisher, "kde");
    // No snap installed: snap says so on its error stream only.
    EXPECT_EQ(SnapFacts::parseList(""), std::vector<SnapRow>{});
    struct Case {
        const char* output;
        const char* why;
    };
    // One bad line refuses the whole output, even where other columns look fine. The header is
    // compared in full, so an extra column refuses the text too: with unknown columns, values
    // could land in the wrong field.
    const Case refused[] = {
        {"firefox 123 3836 latest/stable mozilla -\n", "no header"},
        {"Name Version Rev Tracking Publisher Notes\nfirefox 123 3836 latest/stable mozilla\n",
         "five columns"},
        {"Name Version Rev Tracking Publisher Notes\n../x 1 1 - - -\n", "a name leaving /snap"},
        {"Name Version Rev Tracking Publisher Notes\nFirefox 1 1 - - -\n", "upper case"},
        {"Name Version Rev Tracking Publisher Notes\nfirefox 1 3836/x - - -\n", "a revision with a slash"},
        {"Name Version Rev Tracking Publisher Notes Extra\n", "another header"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(SnapFacts::parseList(c.output));
    }
    // Hyphens may separate parts of a name, and an instance key may follow an underscore. The key
    // in x_1234567890 has ten characters, the longest accepted.
    for (const char* name : {"firefox", "a1", "gnome-42-2204", "hello_two", "x_1234567890"})
        EXPECT_TRUE(SnapFacts::isInstanceName(name)) << name;
    // Refused are hyphens at either end or doubled, names without a letter, an empty or upper-case
    // key, and a key of eleven characters. The slash and dots matter because a name becomes a
    // folder, as in /snap/firefox.
    for (const char* name : {"", "-a", "a-", "a--b", "123", "a_", "a_B", "a_12345678901", "a/b", ".."})
        EXPECT_FALSE(SnapFacts::isInstanceName(name)) << name;
}

TEST(FlatpakFacts, KnowsApplicationIDs) {
    struct Case {
        const char* id;
        bool valid;
    };
    // An id needs at least three non-empty parts, so org.example fails, and its last part may not
    // start with a digit. A hyphen passes in the middle part, as in org.a-b.c_d, but not in the
    // last, as in org.x.y-z.
    const Case cases[] = {
        {"org.gnome.TextEditor", true}, {"io.github.user.App", true}, {"org.a-b.c_d", true},
        {"org.example", false},         {"org.example.9app", false},  {"org..x", false},
        {"org.x.y-z", false},           {"org.x/y.z", false},         {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FlatpakFacts::isApplicationID(c.id), c.valid);
    }
}

TEST(FlatpakFacts, TakesTheNewestReleaseAndTheUntranslatedDeveloper) {
    const auto info = FlatpakFacts::parseMetainfo(
        "<?xml version=\"1.0\"?><!-- <release version=\"0\"/> -->\n"
        "<component type=\"desktop-application\"><id>org.x.Y</id>\n"
        "<developer id=\"org.x\"><name xml:lang=\"de\">Entwickler</name><name>Fish &amp; "
        "Chips</name></developer>\n"
        "<releases><release version=\"46.1\" date=\"2024-04-01\"/><release version=\"45\"/></releases>\n"
        "</component>");
    // The release numbered 0 sits inside an XML comment and must not be seen. For the developer,
    // the name without a language wins although the German one comes first, and its &amp; is
    // decoded.
    EXPECT_EQ(info.version, "46.1");
    EXPECT_EQ(info.developer, "Fish & Chips");
    EXPECT_EQ(FlatpakFacts::parseMetainfo("<component><developer_name>Old Style</developer_name></component>")
                  .developer,
              "Old Style");
    // Text that breaks off inside a tag gives empty facts, not an error, so a damaged file costs
    // just the version and developer.
    EXPECT_EQ(FlatpakFacts::parseMetainfo("<component><releases><release"), FlatpakFacts::Metainfo{});
}

TEST(AppUsage, ReadsGnomeShellsLastSeenTimes) {
    const auto usage = AppUsageRecords::parseGnomeApplicationState(
        "<?xml version=\"1.0\"?>\n<application-state>\n"
        "  <context id=\"\">\n"
        "    <application id=\"org.gnome.TextEditor.desktop\" open-window-count=\"0\" score=\"3\" "
        "last-seen=\"1700000000\"/>\n"
        "    <application id=\"vim.desktop\" score=\"1\" last-seen=\"bad\"/>\n"
        "  </context>\n"
        "  <context id=\"other\">\n"
        "    <application id=\"org.gnome.TextEditor.desktop\" last-seen=\"1700000500\"/>\n"
        "  </context>\n</application-state>\n");
    // Two contexts mention the text editor and the later time wins, 1700000500 over 1700000000.
    // Vim has no readable time and gets no record, leaving one. Keys keep their .desktop ending.
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage.at("org.gnome.TextEditor.desktop").time_since_epoch().count(), 1700000500);
    EXPECT_TRUE(AppUsageRecords::parseGnomeApplicationState("not xml <<<").empty());
}

TEST(AppUsage, ReadsKdesApplicationResourcesAndKeepsTheLaterOfBothDesktops) {
    using Seconds = std::chrono::sys_seconds;
    // The newer dolphin time comes first, so a reader that simply overwrote would end with
    // 1690000000. Of the others, kate lacks the .desktop ending and gets it added, so that both
    // desktops' records share one key. The file, the empty id, the id with a path in it and the
    // zero time are left out.
    AppUsage usage = AppUsageRecords::fromKdeResources({
        {"applications:org.kde.dolphin.desktop", 1700000000},
        {"applications:org.kde.dolphin.desktop", 1690000000},
        {"applications:org.kde.kate", 1700000100},
        {"applications:org.gnome.TextEditor.desktop", 1600000000},
        {"file:///home/u/notes.txt", 1700000200},
        {"applications:", 1700000300},
        {"applications:../evil.desktop", 1700000400},
        {"applications:org.kde.zero.desktop", 0},
    });
    EXPECT_EQ(usage, (AppUsage{{"org.kde.dolphin.desktop", Seconds(std::chrono::seconds(1700000000))},
                               {"org.kde.kate.desktop", Seconds(std::chrono::seconds(1700000100))},
                               {"org.gnome.TextEditor.desktop", Seconds(std::chrono::seconds(1600000000))}}));
    // Merges into usage and keeps the later time per app, whichever side it is on: the editor
    // moves from 1600000000 to 1700000500, while kate keeps 1700000100 over the older 1500000000.
    AppUsageRecords::merge(usage,
                           {{"org.gnome.TextEditor.desktop", Seconds(std::chrono::seconds(1700000500))},
                            {"org.kde.kate.desktop", Seconds(std::chrono::seconds(1500000000))}});
    EXPECT_EQ(usage.at("org.gnome.TextEditor.desktop"), Seconds(std::chrono::seconds(1700000500)));
    EXPECT_EQ(usage.at("org.kde.kate.desktop"), Seconds(std::chrono::seconds(1700000100)));
}

TEST(XmlScan, DecodesEntities) {
    // Number 233 is U+00E9, which is C3 A9 in UTF-8, and hexadecimal 41 is "A". The expected
    // literal is split after \xA9 because a hex escape takes in the hex digits that follow and
    // would swallow that "A". Unknown names and a lone "&" pass through unchanged.
    EXPECT_EQ(XmlScan::decodeEntities("a &lt;b&gt; &#233;&#x41; &unknown; &"), "a <b> \xC3\xA9"
                                                                               "A &unknown; &");
    // A reference reaches at most ten bytes to its ";"; a "&" without one in reach stays as written.
    EXPECT_EQ(XmlScan::decodeEntities("&#x0000041; &#x00000041; &&lt; &amp"), "A &#x00000041; &&lt; &amp");
    // Each piece is eleven bytes, one more than the reach, so none of the 500 ampersands finds a
    // ";" and all stay as written. The limit also keeps the work small: without it, each one would
    // search on to the single ";" at the very end. The real reference after them must still be
    // decoded.
    std::string unended;
    for (int i = 0; i < 500; ++i)
        unended += "&xxxxxxxxxx";
    EXPECT_EQ(XmlScan::decodeEntities(unended + " &gt;"), unended + " >");
}

} // namespace
} // namespace kelvarin
