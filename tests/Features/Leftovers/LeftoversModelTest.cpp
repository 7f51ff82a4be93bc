/*
 * Runs LeftoversModel against real folders under .var/app and checks which of them it reports as
 * gone, kept because of a doubt, or unidentified. The tests write folders, set the fixture's
 * answers and call make(), scan() and follow() before they read the shown report. Some go on from
 * there: a refresh overtaken by a later one, folders moved away, checked apps sent to the review
 * store. Results arrive after the call that asked for them, so these tests wait with runUntil
 * before they check.
 */
#include "tests/Features/Leftovers/LeftoversModelFixture.h"

namespace kelvarin {
namespace {

using Stage = LeftoversModel::Stage;
using test::installed;
using test::runUntil;

class LeftoversModelTest : public test::LeftoversModelFixture {};

TEST_F(LeftoversModelTest, FindsTheDataFlatpakAppsLeftAndNothingElse) {
    tree.file(".var/app/org.example.Gone/config/settings", 40'000);
    tree.file(".var/app/org.example.Gone/data/db", 40'000);
    tree.file(".var/app/org.other.Kept/config/x", 4'000);
    tree.file(".var/app/org.example.Recent/config/x", 8'000);
    // B shares io.github.alice with the installed A and is kept for that. C shares only io.github
    // with it, which is no common developer, so C is gone.
    tree.file(".var/app/io.github.alice.B/config/x", 4'000);
    tree.file(".var/app/io.github.bob.C/config/x", 4'000);
    // A plain file and a link are no data folders, though their names look like app IDs. Both must
    // stay out of every list below, unlike notanid, a real folder whose name is no ID.
    tree.file(".var/app/org.example.File", 4'000);
    tree.symlink(home + "/.var/app/org.example.Gone", ".var/app/org.example.Link");
    tree.file(".var/app/notanid/x", 4'000);
    tree.file(".var/app/engineer.weird.Installed/x", 4'000);
    tree.file(".var/app/com.vostrel.Bralvik/x", 4'000);
    // The same kind of name in the four other places must add nothing: Elsewhere is in none of the
    // expected lists.
    for (const char* place : {".config/", ".cache/", ".local/share/", ".local/state/"})
        tree.file(std::string(place) + "org.example.Elsewhere/x", 4'000);
    apps = {installed("org.other.Kept"), installed("io.github.alice.A"),
            installed("engineer.weird.Installed")};
    listed = std::set<std::string>{"org.other.Kept", "io.github.alice.A", "engineer.weird.Installed"};
    recent = {app("org.example.Recent")};
    make();
    EXPECT_EQ(model->stage(), Stage::idle);
    scan();
    // A finished scan builds no report by itself. The model waits until follow() sets it running.
    EXPECT_EQ(model->stage(), Stage::waiting);
    follow();
    ASSERT_EQ(model->stage(), Stage::ready);
    const LeftoverReport report = model->shownReport();
    // The larger app comes first: 80'000 bytes before 4'000 here, and 8'000 before 4'000 among the
    // kept. By name, io.github would have led.
    EXPECT_EQ(ids(report.gone()), (std::vector<std::string>{"org.example.Gone", "io.github.bob.C"}));
    const auto kept = report.kept();
    ASSERT_EQ(ids(kept), (std::vector<std::string>{"org.example.Recent", "io.github.alice.B"}));
    EXPECT_EQ(kept[0].doubt, LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged));
    EXPECT_EQ(kept[0].relatedApp, std::nullopt);
    EXPECT_EQ(kept[1].doubt, LeftoverDoubt::of(LeftoverDoubt::Kind::sameDeveloper, "io.github.alice"));
    EXPECT_EQ(kept[1].relatedApp, "/var/lib/flatpak/app/io.github.alice.A");
    ASSERT_EQ(report.unidentified.size(), 1u);
    EXPECT_EQ(report.unidentified[0].path, app("notanid"));
    EXPECT_EQ(report.unidentified[0].confidence, Confidence::medium);
    const auto goneApps = report.gone();
    ASSERT_FALSE(goneApps.empty());
    const FootprintItem& gone = goneApps[0].items.at(0);
    EXPECT_EQ(gone.path, app("org.example.Gone"));
    EXPECT_EQ(gone.group, AppDataGroup::containers);
    EXPECT_EQ(gone.risk, Risk::review);
    // The two files hold 40'000 bytes each. The size is a lower bound because space taken on disk
    // can be more than the content.
    EXPECT_GE(gone.bytes.value_or(0), 80'000);
    // The user may choose the item, but it does not start out chosen.
    EXPECT_TRUE(isOfferable(gone));
    EXPECT_FALSE(isPreselected(gone));
}

TEST_F(LeftoversModelTest, NoFlatpakAnswerOffersNothingAndNoDataFolderIsEmpty) {
    tree.file(".var/app/org.example.Gone/x", 4'000);
    // With no listing, an app's absence from it proves nothing, so Gone is kept with a doubt
    // instead of being offered.
    listed.reset();
    make();
    scan();
    follow();
    EXPECT_TRUE(model->shownReport().gone().empty());
    ASSERT_EQ(model->shownReport().kept().size(), 1u);
    EXPECT_EQ(model->shownReport().kept()[0].doubt,
              LeftoverDoubt::of(LeftoverDoubt::Kind::spotlightUnavailable));

    // The same ID now exists only under .config, which must not keep the report from being empty.
    tree.file(".config/org.example.Gone/x", 4'000);
    std::filesystem::remove_all(home + "/.var");
    scan();
    // No second follow() is needed: a running model takes up the new revision by itself.
    runUntil([&] { return model->shownRevision() == session->revision(); });
    EXPECT_EQ(model->stage(), Stage::empty);
}

TEST_F(LeftoversModelTest, FollowWaitsForANewRevisionAndALaterRefreshWins) {
    tree.file(".var/app/org.example.Gone/x", 4'000);
    make();
    scan();
    follow();
    const int generation = model->generation();
    model->setRunning(false);
    model->setRunning(true); // the same revision: nothing runs again
    // Lets queued work run, so that a refresh started by mistake has a chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->generation(), generation);

    holdFirst = true;
    // Counting starts again, so the next refresh is build 1, the one that `holdFirst` holds.
    builds = 0;
    int ended = 0;
    model->refresh(session->revision(), [&] { ++ended; });
    runUntil([&] { return builds.load() == 1; });
    tree.file(".var/app/org.example.Second/x", 4'000);
    std::filesystem::remove_all(app("org.example.Gone"));
    // The revision is the same and no scan ran since the tree changed, yet Second must be found: a
    // refresh reads the folders again.
    model->refresh(session->revision(), [&] { ++ended; });
    runUntil([&] { return builds.load() == 2; });
    release = true;
    // The overtaken refresh still calls its callback, so both are counted, but only the later
    // one's result may be shown.
    runUntil([&] { return ended == 2; });
    EXPECT_EQ(ids(model->shownReport().gone()), std::vector<std::string>{"org.example.Second"});
}

TEST_F(LeftoversModelTest, MovesLeaveTheReportAndTellTheOutcome) {
    // The three items of one app cannot share a folder here, so one app with one folder and
    // its siblings stand in: what is counted is by app.
    tree.file(".var/app/org.example.A/x", 40'000);
    tree.file(".var/app/org.example.B/x", 4'000);
    make();
    scan();
    follow();
    bool done = false;
    // The path belongs to no shown app, so the callback runs before didMove returns, and neither
    // an outcome nor a moved path is recorded.
    model->didMove({home + "/elsewhere"}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_TRUE(model->movedPaths().empty());

    done = false;
    const auto generation = model->generation();
    // The folder stays on disk in this test. A leaves the report because its path was told as
    // moved, not because the one refresh that follows fails to find it.
    model->didMove({app("org.example.A")}, [&] { done = true; });
    runUntil([&] { return done; });
    EXPECT_EQ(model->generation(), generation + 1);
    ASSERT_TRUE(model->outcome());
    EXPECT_EQ(model->outcome()->identifier, "org.example.A");
    EXPECT_GE(model->outcome()->movedBytes, 40'000);
    EXPECT_TRUE(model->outcome()->remaining.empty());
    EXPECT_EQ(ids(model->shownReport().gone()), std::vector<std::string>{"org.example.B"});
    EXPECT_EQ(model->stage(), Stage::ready);

    // A new revision clears the moved paths and the outcome.
    scan();
    runUntil([&] { return model->shownRevision() == session->revision(); });
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_TRUE(model->movedPaths().empty());
}

// A Flatpak app's data folder is named by its whole ID: a first word of "group" is no app group,
// and reading the rest as the ID called an installed app's data gone.
TEST_F(LeftoversModelTest, AFolderNamedLikeAnAppGroupIsJudgedByItsWholeName) {
    tree.file(".var/app/group.studio.Editor/x", 4'000);
    tree.file(".var/app/group.studio.Gone/x", 4'000);
    // Only the listing names Editor, while `apps` stays empty. That alone must claim the folder.
    listed = std::set<std::string>{"group.studio.Editor"};
    make();
    scan();
    follow();
    const LeftoverReport report = model->shownReport();
    // Gone is not installed either, but a name that starts with "group" is not taken for an app,
    // so it is listed as unidentified and not as gone.
    EXPECT_EQ(ids(report.apps), std::vector<std::string>{});
    ASSERT_EQ(report.unidentified.size(), 1u);
    EXPECT_EQ(report.unidentified[0].path, app("group.studio.Gone"));
}

TEST_F(LeftoversModelTest, AnIgnoredFolderIsClaimed) {
    tree.file(".var/app/org.example.A/x", 4'000);
    tree.file(".var/app/org.example.B/x", 4'000);
    ignored = IgnoredFolders({app("org.example.A")});
    make();
    scan();
    follow();
    // B still being listed shows that the report was built and that only the ignored folder
    // dropped out.
    EXPECT_EQ(ids(model->shownReport().gone()), std::vector<std::string>{"org.example.B"});
}

// The running sandboxes are read from /proc: never on the main thread, yet they still keep their
// app's data.
TEST_F(LeftoversModelTest, TheRunningAppsAreReadOffTheMainThread) {
    tree.file(".var/app/org.running.App/x", 4'000);
    tree.file(".var/app/org.example.Gone/x", 4'000);
    const auto main = std::this_thread::get_id();
    // Atomic because the function below runs on another thread while the test waits.
    std::atomic<int> onMain = 0;
    running = [&] {
        if (std::this_thread::get_id() == main)
            ++onMain;
        return std::vector<std::string>{"org.running.App"};
    };
    make();
    scan();
    follow();
    // That org.running.App is missing here shows the function was called. Without this, a count of
    // 0 on the main thread would prove nothing.
    EXPECT_EQ(ids(model->shownReport().gone()), std::vector<std::string>{"org.example.Gone"});
    EXPECT_EQ(onMain.load(), 0);
}

TEST_F(LeftoversModelTest, AddingSendsCheckedGoneAppsOnce) {
    tree.file(".var/app/org.example.A/x", 40'000);
    tree.file(".var/app/org.example.B/x", 4'000);
    tree.file(".var/app/org.example.Kept/x", 4'000);
    recent = {app("org.example.Kept")};
    make();
    scan();
    follow();
    // Checked IDs are in lower case, while the app keeps its own spelling. Kept is checked as
    // well, but it is in doubt, so appsToAdd leaves it out.
    model->setChecked({"org.example.a", "org.example.kept"});
    ASSERT_EQ(ids(model->appsToAdd()), std::vector<std::string>{"org.example.A"});
    bool done = false;
    model->addChecked([&] { done = true; });
    EXPECT_TRUE(model->isAdding());
    runUntil([&] { return done; });
    EXPECT_FALSE(model->isAdding());
    ASSERT_EQ(review.items.size(), 1u);
    const ReviewItem& item = review.items[0];
    EXPECT_EQ(item.path(), app("org.example.A"));
    EXPECT_EQ(item.source, ModuleID::leftovers);
    EXPECT_EQ(item.ruleID, "footprint.linux.flatpak-data");
    EXPECT_FALSE(item.isSelected);
    EXPECT_EQ(item.requiresNotRunning, std::vector<std::string>{"org.example.A"});
    ASSERT_TRUE(item.requiresAbsentApp);
    EXPECT_EQ(item.requiresAbsentApp->identifier, "org.example.A");
    // The owner's path holds the app's ID, not a place on disk.
    EXPECT_EQ(item.owner, (ItemOwner{.name = "org.example.A", .path = "org.example.A"}));
    ASSERT_TRUE(item.usage);
    EXPECT_EQ(item.usage->keptForDays, 30);
    EXPECT_TRUE(item.usage->checksOpenFiles);
    EXPECT_EQ(item.evidence.size(), 1u);
    EXPECT_FALSE(item.impact);
    EXPECT_EQ(item.estimatedReclaim, item.allocatedSize);
    EXPECT_FALSE(item.mayFreeLess);
    ASSERT_TRUE(session->lastScan());
    // The time is that of the session's last scan, not the fixed 800'000'000 the model's clock
    // gives.
    EXPECT_DOUBLE_EQ(item.scannedAt, ItemDate::fromTimePoint(*session->lastScan()));
    // Only what was sent loses its check: Kept was not added and stays checked.
    EXPECT_EQ(model->checked(), std::set<std::string>{"org.example.kept"});

    // Twice: it is in Review already, so nothing is listed or added.
    model->setChecked({"org.example.a"});
    EXPECT_TRUE(model->appsToAdd().empty());
    model->addChecked();
    EXPECT_EQ(review.adds, 1);
}

TEST_F(LeftoversModelTest, AHardLinkedItemMayFreeLess) {
    tree.file(".var/app/org.example.A/x", 40'000);
    // The second name lies outside the app's folder, so removing the folder need not free the
    // 40'000 bytes. The item then gives no estimate, where one without such a link gives its
    // allocated size.
    tree.hardLink(".var/app/org.example.A/x", "elsewhere");
    make();
    scan();
    follow();
    const auto items = model->shownReport().gone().at(0).reviewItems(1.0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].mayFreeLess);
    EXPECT_FALSE(items[0].estimatedReclaim);
}

} // namespace
} // namespace kelvarin
