/*
 * Checks how SettingsStore reads, normalises, writes and announces the scanning and developer
 * settings. A store reads its values when it is built, holds them in memory and compares a new
 * value with the one held to decide on a signal, so changes made directly in the defaults go
 * unnoticed until reload(). Tests use this: they remove a key behind the store's back and look
 * whether the next call brings it back, which shows if it wrote. The last test covers
 * FullDiskAccess alone.
 */
#include "Features/Settings/SettingsStore.h"
#include "Features/Settings/FullDiskAccess.h"
#include "Features/Settings/InactivityPolicyDefaults.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::DefaultsFile;
using Paths = std::vector<std::string>;

TEST(SettingsStore, ReadsItsValuesAndFallsBackForMistypedOnes) {
    test::testApplication();
    // "/a/" loses its trailing slash before duplicates are dropped, so it and the later "/a"
    // become one entry, at the place of the first.
    DefaultsFile typed(R"({"scanning.ignoredFolders": ["/a/", "/b", "/a"], "scanning.launchDisk": "lastUsed",
                           "developer.inactiveDays": 30})");
    const SettingsStore store(*typed.defaults);
    EXPECT_EQ(store.ignoredFolders().paths, (Paths{"/a", "/b"}));
    EXPECT_EQ(store.launchDisk(), LaunchDisk::lastUsed);
    EXPECT_EQ(store.developerPolicy().days, 30);

    // Only the bad part is dropped: the number goes and "/a" stays. The launch disk has the wrong
    // type and the inactive days are absent, so both take their defaults.
    const std::string mistyped = R"({"scanning.ignoredFolders": ["/a", 3], "scanning.launchDisk": 1})";
    DefaultsFile wrong(mistyped);
    const SettingsStore fallback(*wrong.defaults);
    EXPECT_EQ(fallback.ignoredFolders().paths, Paths{"/a"});
    EXPECT_EQ(fallback.launchDisk(), LaunchDisk::startup);
    EXPECT_EQ(fallback.developerPolicy(), InactivityPolicy{});
    // Starting up never rewrites what it could not read.
    wrong.defaults->sync();
    // The sync comes first so that a pending write would show up in the file.
    EXPECT_EQ(wrong.contents().toStdString(), mistyped);
}

TEST(SettingsStore, WritesIgnoredFoldersOnlyWhenTheyChange) {
    test::testApplication();
    DefaultsFile file;
    SettingsStore store(*file.defaults);
    QSignalSpy changed(&store, &SettingsStore::ignoredFoldersChanged);
    store.setIgnoredFolders({"/a/", "/a", "/b"});
    EXPECT_EQ(store.ignoredFolders().paths, (Paths{"/a", "/b"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(UserDefaults::stringArray(*file.defaults, SettingsKeys::ignoredFolders),
              (QStringList{"/a", "/b"}));

    // The key is removed so that a write would be seen. Setting the same list and removing a
    // folder that isn't stored must leave it absent.
    file.defaults->remove(SettingsKeys::ignoredFolders);
    store.setIgnoredFolders({"/a", "/b"});
    store.removeIgnoredFolder("/not-stored");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(file.defaults->contains(SettingsKeys::ignoredFolders));

    store.removeIgnoredFolder("/a");
    EXPECT_EQ(store.ignoredFolders().paths, (Paths{"/b"}));
    EXPECT_EQ(changed.count(), 2);
}

TEST(SettingsStore, AddsIgnoredFoldersByTheirRealPath) {
    test::testApplication();
    DefaultsFile file;
    test::TempTree tree;
    tree.folder("real");
    tree.symlink("real", "link");
    SettingsStore store(*file.defaults);
    const std::string root = canonicalPath(tree.root().string());
    // The link is replaced by the folder it points to. A path that doesn't exist can't be resolved
    // and is kept, with its double and trailing slashes tidied.
    store.addIgnoredFolders({tree.root().string() + "/link/", "/no/such//folder/"});
    EXPECT_EQ(store.ignoredFolders().paths, (Paths{root + "/real", "/no/such/folder"}));
}

TEST(SettingsStore, SetsTheLaunchDiskAndAlwaysWritesIt) {
    test::testApplication();
    DefaultsFile file;
    SettingsStore store(*file.defaults);
    QSignalSpy changed(&store, &SettingsStore::launchDiskChanged);
    // Startup is already the value held, so there is no signal, but the key is written all the
    // same. The ignored folders differ: they are written only on a change.
    store.setLaunchDisk(LaunchDisk::startup);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(UserDefaults::string(*file.defaults, SettingsKeys::launchDisk), QStringLiteral("startup"));
    store.setLaunchDisk(LaunchDisk::lastUsed);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(UserDefaults::string(*file.defaults, SettingsKeys::launchDisk), QStringLiteral("lastUsed"));
}

TEST(SettingsStore, ChangesTheDeveloperPolicyAndSavesOnlyChanges) {
    test::testApplication();
    DefaultsFile file;
    SettingsStore store(*file.defaults);
    QSignalSpy changed(&store, &SettingsStore::developerPolicyChanged);
    // The least is one day. 0 becomes 1, which is a change; -3 becomes 1 as well, which is none,
    // so the two calls send one signal.
    for (const qint64 days : {0, -3}) {
        store.setInactiveDays(days);
        EXPECT_EQ(store.developerPolicy().days, 1);
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(InactivityPolicyDefaults::load(*file.defaults).days, 1);

    InactivityPolicy kept = store.developerPolicy();
    // Ignoring a project ends its keep-active entry. The path is added below as "/p/a/", so the
    // entry is found only if the path is normalised before the lookup.
    kept.keepActive["/p/a"] = std::chrono::system_clock::now() + std::chrono::hours(24);
    store.setDeveloperPolicy(kept);
    // Stands in for the lookup of the real path and returns the path as given, so "/p/a" needn't
    // exist on disk.
    const auto identity = [](std::string_view path) { return std::optional<std::string>(path); };
    store.addIgnoredProjects({"/p/a/"}, identity);
    EXPECT_EQ(store.developerPolicy().ignored, Paths{"/p/a"});
    EXPECT_TRUE(store.developerPolicy().keepActive.empty());
    EXPECT_EQ(InactivityPolicyDefaults::load(*file.defaults).ignored, Paths{"/p/a"});

    file.defaults->remove(SettingsKeys::ignoredProjects);
    store.addIgnoredProjects({"/p/a"}, identity);
    EXPECT_FALSE(file.defaults->contains(SettingsKeys::ignoredProjects));
    store.removeIgnoredProject("/p/a");
    EXPECT_TRUE(store.developerPolicy().ignored.empty());
    // Removing the last project writes an empty list; the key is not dropped.
    EXPECT_TRUE(file.defaults->contains(SettingsKeys::ignoredProjects));
}

TEST(SettingsStore, ReloadTellsOnlyOfChangedValues) {
    test::testApplication();
    DefaultsFile file(R"({"scanning.ignoredFolders": ["/a"]})");
    SettingsStore store(*file.defaults);
    QSignalSpy folders(&store, &SettingsStore::ignoredFoldersChanged);
    QSignalSpy disk(&store, &SettingsStore::launchDiskChanged);
    // Written past the store, which learns of it in reload(). The folders are read again too but
    // come out equal, so they send no signal.
    file.defaults->setValue(SettingsKeys::launchDisk, QStringLiteral("lastUsed"));
    store.reload();
    EXPECT_EQ(folders.count(), 0);
    EXPECT_EQ(disk.count(), 1);
    EXPECT_EQ(store.launchDisk(), LaunchDisk::lastUsed);
}

TEST(FullDiskAccess, AnswersGrantedOnLinuxAndTakesOtherAnswers) {
    EXPECT_TRUE(FullDiskAccess{}.canRead());
    // The answer comes from the function passed in, so a denial can be tested on a system where
    // the default is granted.
    const FullDiskAccess denied{[] { return false; }};
    EXPECT_FALSE(denied.canRead());
}

} // namespace
} // namespace kelvarin
