/*
 * Builds folders of made-up application bundles and checks what BundleInfo, AppRegistry and
 * CodeSignature read from them. The shared layout mixes bundles that must be found with lookalikes
 * that must not. The tests also tell a clear "none" from "could not be read", since an unreadable
 * place must never make an application look removed.
 */
#include "FileSystemPrimitives/AppRegistry.h"
#include "FileSystemPrimitives/BundleInfo.h"
#include "FileSystemPrimitives/CodeSignature.h"
#include "tests/Support/TempTree.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvarin {
namespace {

// The extra text goes into the dictionary as raw XML, and the identifier is not escaped, so
// neither may break the markup.
std::string xmlInfo(std::string_view identifier, std::string_view extra = {}) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)") +
           std::string(identifier) + "</string>\n" + std::string(extra) + "</dict></plist>\n";
}

// Writes the same kind of information in the binary format, with the version as a number on
// purpose, to show that it is not taken for text.
std::string binaryInfo(const char* identifier, const char* name) {
    plist_t dict = plist_new_dict();
    // The dictionary takes ownership of each value, so freeing it at the end frees them all.
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier));
    plist_dict_set_item(dict, "CFBundleName", plist_new_string(name));
    plist_dict_set_item(dict, "CFBundleVersion", plist_new_uint(42));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // Copied by length, because binary data can contain zero bytes.
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    return result;
}

// An application folder as a person's machine has it: bundles at the top, a plain sub-folder
// holding more, and things that only look like applications.
struct Applications {
    test::TempTree tree;
    // Foo lies at the top and Bar one folder down, and these two are to be found. The others are a
    // bundle without information, a hidden one, one inside a package, one two folders down and a
    // plain file with a bundle's name.
    Applications() {
        tree.text("Apps/Foo.app/Contents/Info.plist", xmlInfo("com.example.foo"));
        tree.text("Apps/Utilities/Bar.app/Contents/Info.plist", binaryInfo("com.example.bar", "Bar"));
        tree.folder("Apps/NoInfo.app/Contents");
        tree.text("Apps/.Hidden.app/Contents/Info.plist", xmlInfo("com.example.hidden"));
        tree.text("Apps/Tools.pkg/Inner.app/Contents/Info.plist", xmlInfo("com.example.inpackage"));
        tree.text("Apps/Deep/Sub/Nested.app/Contents/Info.plist", xmlInfo("com.example.nested"));
        tree.text("Apps/File.app", "not a bundle");
    }
    std::string apps() const { return tree.path("Apps").string(); }
    std::string missing() const { return tree.path("NoSuchFolder").string(); }
};

TEST(BundleInfo, ReadsXmlAndBinaryInformation) {
    Applications fixture;
    const auto foo = BundleInfo::read(fixture.apps() + "/Foo.app");
    ASSERT_TRUE(foo.has_value());
    EXPECT_EQ(foo->identifier, "com.example.foo");
    // The XML has no CFBundleName, and the missing name is reported as absent instead of being
    // taken from the folder.
    EXPECT_EQ(foo->name, std::nullopt);

    const auto bar = BundleInfo::read(fixture.apps() + "/Utilities/Bar.app");
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->identifier, "com.example.bar");
    EXPECT_EQ(bar->name, "Bar");
    EXPECT_EQ(bar->version, std::nullopt) << "a number is not a version text";

    // Well-formed, but its top level is an array where a dictionary is needed. The next one is cut
    // off in the middle. Both give no information, just like a bundle without the file.
    fixture.tree.text(
        "Apps/Array.app/Contents/Info.plist",
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)");
    fixture.tree.text("Apps/Broken.app/Contents/Info.plist", "<plist><dict><key>");
    EXPECT_EQ(BundleInfo::read(fixture.apps() + "/Array.app"), std::nullopt);
    EXPECT_EQ(BundleInfo::read(fixture.apps() + "/Broken.app"), std::nullopt);
    EXPECT_EQ(BundleInfo::read(fixture.apps() + "/NoInfo.app"), std::nullopt);
}

TEST(AppRegistry, FindsBundlesInTheFoldersAndOneLevelDown) {
    Applications fixture;
    // The second folder does not exist. It must neither spoil the set nor make an unknown
    // application count as installed.
    const std::vector<std::string> folders = {fixture.apps(), fixture.missing()};
    EXPECT_EQ(AppRegistry::allBundleIDs(folders),
              (std::set<std::string>{"com.example.foo", "com.example.bar"}));

    struct Case {
        const char* identifier;
        bool installed;
    };
    // An empty identifier is never installed. The last three exist on disk but lie where the
    // search must not look.
    const Case cases[] = {
        {"com.example.foo", true},      {"com.example.bar", true},     {"", false},
        {"com.example.unknown", false}, {"com.example.hidden", false}, {"com.example.inpackage", false},
        {"com.example.nested", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppRegistry::isInstalled(c.identifier, folders), c.installed) << c.identifier;
    }
}

TEST(AppRegistry, ReadsAnApplicationFolderThatLiesBelowALink) {
    Applications fixture;
    // The link points to the tree's own root, so home-link/Apps is the same folder as Apps, only
    // reached through a link.
    fixture.tree.symlink(".", "home-link");
    const std::vector<std::string> folders = {fixture.tree.path("home-link/Apps").string()};
    EXPECT_EQ(AppRegistry::allBundleIDs(folders),
              (std::set<std::string>{"com.example.foo", "com.example.bar"}));
    EXPECT_TRUE(AppRegistry::isInstalled("com.example.bar", folders));
}

TEST(AppRegistry, ReportsNoneRatherThanAnEmptySet) {
    test::TempTree tree;
    tree.folder("Empty");
    // An existing folder without bundles and a missing one together give no set at all, so a
    // caller cannot mistake the result for a list of what is installed.
    EXPECT_EQ(AppRegistry::allBundleIDs({tree.path("Empty").string(), tree.path("Missing").string()}),
              std::nullopt);
    EXPECT_EQ(AppRegistry::applicationFolders().size(), 3u);
    EXPECT_EQ(AppRegistry::applicationFolders().front(), "/Applications");
}

TEST(AppRegistry, WhatCannotBeReadCountsAsInstalledAndLeavesNoSet) {
    // Root can read folders whatever their mode, so the unreadable cases mean something only when
    // the checks run as another user.
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    struct Case {
        const char* what;
        // Sets up the obstacle and returns the folders to search. The readable Apps folder is
        // among them each time, so there is always a partial result that could wrongly be given.
        std::function<std::vector<std::string>(Applications&)> prepare;
    };
    const Case cases[] = {
        {"an unreadable application folder",
         [](Applications& f) {
             f.tree.unreadableFolder("Locked");
             return std::vector<std::string>{f.apps(), f.tree.path("Locked").string()};
         }},
        {"a bundle whose information cannot be read",
         [](Applications& f) {
             f.tree.text("Apps/Secret.app/Contents/Info.plist", xmlInfo("com.example.secret"));
             // Locked only after the information file was written into it.
             f.tree.unreadableFolder("Apps/Secret.app/Contents");
             return std::vector<std::string>{f.apps()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Applications fixture;
        const auto folders = c.prepare(fixture);
        // The callback reports through its number: 1, 2 or 3 names the check that failed, and 0
        // means that all held. In doubt an identifier counts as installed, but an empty one still
        // does not.
        const int status = test::runAsUnprivileged([&] {
            if (!AppRegistry::isInstalled("com.example.unknown", folders))
                return 1;
            if (AppRegistry::isInstalled("", folders))
                return 2;
            // A partial set would make the unreadable applications look removed.
            if (AppRegistry::allBundleIDs(folders).has_value())
                return 3;
            return 0;
        });
        EXPECT_EQ(status, 0);
        // Readable to root: a clear answer again.
        EXPECT_FALSE(AppRegistry::isInstalled("com.example.unknown", folders));
        EXPECT_TRUE(AppRegistry::allBundleIDs(folders).has_value());
    }
}

// Tells an unsigned bundle, which gives an empty CodeSignature, from things that are not code at
// all, which give no value: a bundle without information, a missing folder and an empty path.
TEST(CodeSignature, UnsignedBundlesHaveNoFactsAndNonCodeHasNone) {
    Applications fixture;
    EXPECT_EQ(CodeSignature::read(fixture.apps() + "/Foo.app"), CodeSignature{});
    EXPECT_EQ(CodeSignature::read(fixture.apps() + "/NoInfo.app"), std::nullopt);
    EXPECT_EQ(CodeSignature::read(fixture.missing()), std::nullopt);
    EXPECT_EQ(CodeSignature::read(""), std::nullopt);
}

} // namespace
} // namespace kelvarin
