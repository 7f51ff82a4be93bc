#include "Features/SystemCleanup/SystemCleanupModel.h"

#include "Features/HUD/FileIconProvider.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Stage = SystemCleanupModel::Stage;

// A home with Chrome's cache, other caches and an old package in Downloads, scanned by a real session
// with the built-in rules and the Linux places.
class SystemCleanupModelTest : public ::testing::Test {
protected:
    SystemCleanupModelTest() {
        test::testApplication();
        tree.file("home/.cache/google-chrome/Default/Cache/data_1", 40'000);
        tree.file("home/.cache/thumbnails/large/a.png", 20'000);
        tree.file("home/Downloads/tool.deb", 2'000'000); // above the scan's small-file threshold
        tree.setModificationTime("home/Downloads/tool.deb", 1'600'000'000);
        const std::string home = tree.path("home").string();
        rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        auto deps = ScanSession::Dependencies::production(tree.root().string(), rules);
        deps.quick.reset();
        session = std::make_unique<ScanSession>(tree.root().string(), rules, InactivityPolicy{},
                                                IgnoredFolders{}, std::move(deps));
        model = std::make_unique<SystemCleanupModel>(*session, SystemCleanupModel::SnapshotReader{},
                                                     SystemCleanup::cachesFolder(rules, XdgBases{}));
    }
    void scan() {
        session->scan();
        test::runUntil([&] { return test::settled(*session) && session->hasResult(); });
    }
    void settle() {
        test::runUntil([&] { return model->builtRevision() == session->revision(); });
    }
    // A fresh model over a fresh scan, on show the installers, the largest group, chosen by `chosen`
    // or by nothing chosen.
    void showInstallersFirst(const char* chosen) {
        model = std::make_unique<SystemCleanupModel>(*session, SystemCleanupModel::SnapshotReader{},
                                                     SystemCleanup::cachesFolder(rules, XdgBases{}));
        model->setRunning(true);
        scan();
        settle();
        model->setSelection(chosen);
        ASSERT_EQ(model->shownReport().tools.front().ecosystem, "installers");
        ASSERT_EQ(model->selectedGroup()->ecosystem, "installers");
    }
    // The caches came first since, and the installers still show.
    void expectInstallersStillShown() {
        ASSERT_EQ(model->shownReport().tools.front().ecosystem, "caches"); // re-sorted
        EXPECT_EQ(model->selectedGroup()->ecosystem, "installers");
        EXPECT_EQ(model->groupCard()->ecosystem(), "installers");
    }

    test::TempTree tree;
    RuleSet rules;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<SystemCleanupModel> model;
};

TEST_F(SystemCleanupModelTest, FollowsTheSessionOneBuildPerRevision) {
    // Before any scan the revision equals the built one: nothing is built.
    model->setRunning(true);
    EXPECT_EQ(model->buildsStarted(), 0);
    EXPECT_EQ(model->stage(), Stage::idle);
    EXPECT_FALSE(model->listsSnapshots());

    scan();
    settle();
    EXPECT_EQ(model->stage(), Stage::ready);
    const DeveloperReport shown = model->shownReport();
    std::vector<std::string> keys;
    for (const DeveloperTool& group : shown.tools)
        keys.push_back(group.ecosystem);
    std::ranges::sort(keys);

    EXPECT_EQ(keys, (std::vector<std::string>{"caches", "installers"}));
    ASSERT_TRUE(model->unidentifiedCaches());
    EXPECT_GT(*model->unidentifiedCaches(), 0); // the thumbnails
    const int builds = model->buildsStarted();

    // An equal revision builds nothing; a revision that moves during a build drops that result and
    // builds again.
    model->setRunning(false);
    model->setRunning(true);
    EXPECT_EQ(model->buildsStarted(), builds);
    InactivityPolicy policy;
    policy.days = 30;
    session->setProjectPolicy(policy); // starts a build
    EXPECT_EQ(model->buildsStarted(), builds + 1);
    policy.days = 60;
    session->setProjectPolicy(policy); // lands while it runs
    settle();
    EXPECT_EQ(model->buildsStarted(), builds + 2);
    EXPECT_EQ(model->builtRevision(), session->revision());
}

TEST_F(SystemCleanupModelTest, MovedPathsAndSelectionShapeWhatShows) {
    model->setRunning(true);
    scan();
    settle();
    QSignalSpy shownChanges(model.get(), &SystemCleanupModel::shownChanged);
    model->setSelection("logs"); // not found: the first group
    ASSERT_TRUE(model->selectedGroup());
    EXPECT_EQ(model->selectedGroup()->ecosystem, model->shownReport().tools.front().ecosystem);
    model->setSelection("installers");
    EXPECT_EQ(model->selectedGroup()->ecosystem, "installers");
    const std::string deb = tree.path("home/Downloads/tool.deb").string();
    model->setMovedPaths({deb});
    model->setMovedPaths({deb}); // equal: silent
    EXPECT_EQ(shownChanges.count(), 3);
    EXPECT_EQ(model->selectedGroup()->ecosystem, "caches");
    EXPECT_EQ(model->stage(), Stage::ready);
}

// A clean shrinks the group on show below another: the list re-sorts, and the card stays on the
// group it showed, by its key, whether it was chosen or shown first because nothing was.
TEST_F(SystemCleanupModelTest, TheShownGroupStaysShownWhenACleanReordersTheGroups) {
    tree.file("home/.cache/google-chrome/Default/Cache/data_2", 2'500'000);
    tree.file("home/Downloads/other.deb", 1'500'000);
    tree.setModificationTime("home/Downloads/other.deb", 1'600'000'000);
    const std::string deb = tree.path("home/Downloads/tool.deb").string();
    for (const char* chosen : {"", "installers"}) {
        SCOPED_TRACE(chosen);
        ASSERT_NO_FATAL_FAILURE(showInstallersFirst(chosen));
        model->setMovedPaths({deb});
        expectInstallersStillShown();
    }
}

// A rescan that keeps the shown result while it runs, as a quick rescan does, finds another group
// grown past the one on show: the list re-sorts, and the card stays on the group it showed, by its
// key, whether it was chosen or shown first because nothing was.
TEST_F(SystemCleanupModelTest, TheShownGroupStaysShownWhenARescanReordersTheGroups) {
    const auto grown = tree.path("home/.cache/google-chrome/Default/Cache/data_2");
    const auto rescan = [&] {
        ChangeSet changes;
        changes.insert(grown.parent_path().string(), ChangeSet::Depth::deep);
        bool done = false;
        session->update(changes, ScanSession::UpdateKind::rescan, {}, [&](auto) { done = true; });
        test::runUntil([&] { return done; });
    };
    for (const char* chosen : {"", "installers"}) {
        SCOPED_TRACE(chosen);
        std::filesystem::remove(grown);
        ASSERT_NO_FATAL_FAILURE(showInstallersFirst(chosen));
        tree.file("home/.cache/google-chrome/Default/Cache/data_2", 3'000'000);
        rescan();
        settle();
        expectInstallersStillShown();
    }
}

// An old installer and one downloaded lately make two rows of one rule: both carry the rule's title,
// and the kept one its "Recent" pill.
TEST_F(SystemCleanupModelTest, TheRowsOfARuleShareItsTitleAndTheKeptOneSaysRecent) {
    tree.file("home/Downloads/fresh.deb", 1'500'000); // changed now: kept for 30 days
    model->setRunning(true);
    scan();
    settle();
    model->setSelection("installers");
    const RowListModel& rows = *model->groupCard()->items();
    const int titleRole = rows.roleNames().key("title");
    const int statusRole = rows.roleNames().key("status");
    QStringList shown;
    for (int i = 0; i < rows.rowCount(); ++i)
        shown << rows.data(rows.index(i), titleRole).toString() + " / " +
                     rows.data(rows.index(i), statusRole).toMap().value("shortText").toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Downloaded installers / Check", "Downloaded installers / Recent"}));
}

// The rows of an application's data show its icon when the application is on this computer, as the
// Developer section's items do; the lookup is asked off the main thread for the rows' identifiers.
TEST_F(SystemCleanupModelTest, RowsOfAnInstalledApplicationShowItsIcon) {
    std::vector<std::vector<std::string>> asked;
    QThread* const mainThread = QThread::currentThread();
    bool offMainThread = true;
    model->setApplicationLookup([&](const std::vector<std::string>& identifiers) {
        offMainThread = offMainThread && QThread::currentThread() != mainThread;
        asked.push_back(identifiers);
        return DeveloperApplications{"com.google.Chrome"};
    });
    model->setRunning(true);
    scan();
    settle();
    model->setSelection("caches");
    const RowListModel& rows = *model->groupCard()->items();
    const int icon = RowListModel::role(DeveloperItemRole::iconSource);
    const auto iconOf = [&](const char* itemID) {
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.data(rows.index(row), RowListModel::role(DeveloperItemRole::itemID)) == itemID)
                return rows.data(rows.index(row), icon).toString();
        return QStringLiteral("no row");
    };
    test::runUntil([&] { return !iconOf("caches.chrome").isEmpty(); });
    EXPECT_EQ(iconOf("caches.chrome"), FileIconProvider::applicationSource("com.google.Chrome"));
    EXPECT_TRUE(offMainThread);
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(std::ranges::find(asked.back(), "com.google.Chrome"), asked.back().end());

    // An application that is not here leaves the row its symbol.
    model->setApplicationLookup([](const std::vector<std::string>&) { return DeveloperApplications{}; });
    test::runUntil([&] { return iconOf("caches.chrome").isEmpty(); });
    EXPECT_EQ(iconOf("caches.chrome"), QString());
}

TEST_F(SystemCleanupModelTest, SnapshotsComeFromAnInjectedReaderOnly) {
    model->readSnapshots(); // no reader: nothing happens
    EXPECT_EQ(model->snapshots(), SystemCleanup::Snapshots::loading());
    const auto date = SystemCleanup::Snapshots::Date(std::chrono::seconds(1'700'000'000));
    for (const auto& [answer, expected] :
         std::vector<std::pair<std::optional<std::vector<std::optional<SystemCleanup::Snapshots::Date>>>,
                               SystemCleanup::Snapshots>>{
             {std::nullopt, SystemCleanup::Snapshots::unknown()},
             {std::vector<std::optional<SystemCleanup::Snapshots::Date>>{}, SystemCleanup::Snapshots::of({})},
             {std::vector<std::optional<SystemCleanup::Snapshots::Date>>{date, std::nullopt},
              SystemCleanup::Snapshots::of({date, std::nullopt})}}) {
        SystemCleanupModel withReader(
            *session, [answer] { return answer; }, "/x");
        EXPECT_TRUE(withReader.listsSnapshots());
        withReader.readSnapshots();
        test::runUntil([&] { return !(withReader.snapshots() == SystemCleanup::Snapshots::loading()); });
        EXPECT_EQ(withReader.snapshots(), expected);
    }
}

} // namespace
} // namespace kelvarin
