/*
 * Drives the updater's state machine with no real update component behind it. A factory written in
 * the test hands AppUpdater a scripted component and keeps the delegate that AppUpdater passes in,
 * so a test can raise component events by hand and then compare the resulting state, signals and
 * recorded calls. The tables build a new fixture for each case, bring it to a starting state
 * through those same events, and only then run the step under test. The other tests cover
 * starting, the mirrored settings, events that outlive the updater, and the relaunch question.
 */
#include "Features/Updates/AppUpdater.h"
#include "UpdatesTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace kelvarin {
namespace {

using Kind = UpdateActivity::Kind;

// The component as a script: it records what the updater asks of it, and the test plays the
// component's events through the delegate it was given.
struct ScriptedComponent final : UpdateComponent {
    // While this is false the getters answer false or no date whatever the fields below hold, yet
    // the setters still store. A test can switch it off midway and tell a value the component kept
    // from one it reports.
    bool updater = true;
    bool checks = false;
    bool downloads = false;
    std::optional<QDateTime> last;
    int userChecks = 0;
    int finishes = 0;

    bool hasUpdater() const override { return updater; }
    bool automaticallyChecksForUpdates() const override { return updater && checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return updater && downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return updater ? last : std::nullopt; }
    void checkForUpdates() override { ++userChecks; }
    void finishAfterQuit() override { ++finishes; }
};

const QString goodKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

// The tests that start with this configuration see the factory called, so a refusal after it comes
// from the factory and not from the configuration.
UpdateConfiguration usable() {
    return {.feed = QStringLiteral("https://updates.example.org/feed.json"),
            .publicKey = goodKey,
            .verifiesBeforeExtraction = true};
}

// The factory lambda captures this, so a fixture has to stay where it was built. Ownership of the
// component goes to the updater with the returned pointer; component is only borrowed and must not
// be used once updater is reset.
struct Fixture {
    ScriptedComponent* component = nullptr;
    UpdaterDelegate* events = nullptr;
    int made = 0;
    std::unique_ptr<AppUpdater> updater = std::make_unique<AppUpdater>(
        [this](const UpdateConfiguration&, UpdaterDelegate& delegate) -> std::unique_ptr<UpdateComponent> {
            // The local declared next hides this counter, so the count has to go up before it.
            ++made;
            auto made = std::make_unique<ScriptedComponent>();
            component = made.get();
            events = &delegate;
            return made;
        });

    // The factory has run by the end of this constructor, so component and events are set before a
    // test body uses them.
    Fixture() { updater->start(usable()); }
    const UpdateState& state() const { return updater->state(); }
    // The offer goes first because both offer events also end a running activity: showing an
    // update while checking leaves the updater idle. Played the other way round, a case asking for
    // failed or downloading together with an offer could lose its activity. The version matters
    // only for downloading, and idle relies on the fixture being new.
    void setState(Kind kind, std::optional<UpdateOffer> offer = std::nullopt, QString version = {}) {
        // Reach a state the way the component would.
        if (offer) {
            // Which event is raised decides the flag in the recorded offer: ready on quit gives
            // {"2.1", true}, while a showing that the driver leaves to the updater gives {"2.1",
            // false}.
            if (offer->isDownloaded)
                events->willInstallOnQuit({offer->version}, {});
            else
                events->willHandleShowingUpdate(false, {offer->version});
        }
        switch (kind) {
        case Kind::idle:
            break;
        case Kind::checking:
            events->mayPerformCheck(UpdateCheckKind::userInitiated);
            break;
        case Kind::failed:
            // The code must not be 1001, which the updater ignores; with 7 the activity becomes
            // failed.
            events->didAbort({.code = 7, .description = "x"});
            break;
        case Kind::downloading:
            // Downloading takes automatic downloads switched on and a scheduled check, both before
            // the update is found. The switch is set on the component without a refresh(), and it
            // stays on after this method returns.
            component->downloads = true;
            events->mayPerformCheck(UpdateCheckKind::scheduled);
            events->didFindValidUpdate({version});
            break;
        }
        // A failed ASSERT returns from setState only, so the calling test still runs on, with the
        // failure recorded.
        ASSERT_EQ(state().activity.kind, kind);
        ASSERT_EQ(state().offer, offer);
    }
};

TEST(AppUpdater, StartsOnceAndMirrorsTheComponent) {
    Fixture f;
    ASSERT_TRUE(f.updater->isRunning());
    // Both values change behind the updater's back after it has started, so its mirror is out of
    // date until refresh() is called.
    f.component->checks = true;
    f.component->last = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    QSignalSpy checksChanged(f.updater.get(), &AppUpdater::checksAutomaticallyChanged);
    QSignalSpy lastChanged(f.updater.get(), &AppUpdater::lastCheckChanged);
    // The first call picks up both new values; the second finds them equal to the mirror and must
    // stay silent, which is why each spy ends at 1 and not 2.
    f.updater->refresh();
    f.updater->refresh();
    EXPECT_TRUE(f.updater->checksAutomatically());
    EXPECT_EQ(f.updater->lastCheck(), f.component->last);
    EXPECT_EQ(checksChanged.count(), 1); // only on a change
    EXPECT_EQ(lastChanged.count(), 1);

    // Neither a repeated configuration nor an empty one gets as far as the factory again. The
    // setters below still reach the first component, so the empty one does not shut it down
    // either.
    f.updater->start(usable());
    f.updater->start({});
    EXPECT_EQ(f.made, 1);

    f.updater->setDownloadsAutomatically(true);
    EXPECT_TRUE(f.component->downloads);
    EXPECT_TRUE(f.updater->downloadsAutomatically());
    // The mirror shows what the component kept.
    f.component->updater = false;
    // With no updater behind the component, the new value is not passed on and the mirror is not
    // reread: the component's getter would now answer false, but checksAutomatically() stays true.
    f.updater->setChecksAutomatically(false);
    EXPECT_TRUE(f.component->checks);
    EXPECT_TRUE(f.updater->checksAutomatically());
}

TEST(AppUpdater, RefusedStartLeavesEverythingInert) {
    int made = 0;
    AppUpdater updater([&](const UpdateConfiguration&, UpdaterDelegate&) -> std::unique_ptr<UpdateComponent> {
        ++made;
        return nullptr; // the component declined (a system install, root)
    });
    updater.start(usable());
    // One call shows that start() got as far as asking for a component and that the null result
    // alone keeps the updater from running.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(updater.isRunning());
    // These calls have no component to go to. They must neither crash nor leave a trace: the check
    // does not move the state to checking, and the setters do not move the mirrored switches.
    updater.checkForUpdates();
    updater.setChecksAutomatically(true);
    updater.setDownloadsAutomatically(true);
    EXPECT_EQ(updater.state(), UpdateState{});
    EXPECT_FALSE(updater.checksAutomatically());
    EXPECT_FALSE(updater.downloadsAutomatically());
}

TEST(AppUpdater, UserCheck) {
    struct Case {
        const char* name;
        Kind from;
        // Serves as the starting offer and as the expected one, since a user check must not add,
        // change or remove an offer.
        std::optional<UpdateOffer> offer;
        Kind to;
    };
    // Checking begins only from idle or failed, and only with no offer present. An offer of either
    // kind blocks the change even from failed, and a running download is not interrupted.
    const Case cases[] = {
        {.name = "idle starts checking", .from = Kind::idle, .to = Kind::checking},
        {.name = "failed starts checking", .from = Kind::failed, .to = Kind::checking},
        {.name = "a download keeps its activity", .from = Kind::downloading, .to = Kind::downloading},
        {.name = "an offer leaves the state alone",
         .from = Kind::failed,
         .offer = UpdateOffer{"2.1", false},
         .to = Kind::failed},
        {.name = "a downloaded offer too",
         .from = Kind::idle,
         .offer = UpdateOffer{"2.1", true},
         .to = Kind::idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The version is used by the downloading row alone.
        f.setState(c.from, c.offer, "2.0");
        f.updater->checkForUpdates();
        EXPECT_EQ(f.state().activity.kind, c.to);
        EXPECT_EQ(f.state().offer, c.offer);
        // setState raises its checks as delegate events, which do not touch this counter, so the 1
        // comes from checkForUpdates() alone.
        EXPECT_EQ(f.component->userChecks, 1); // always reaches the component
    }
}

TEST(AppUpdater, EventsChangeTheStateAsTheTableSays) {
    using Step = std::function<void(UpdaterDelegate&, ScriptedComponent&)>;
    struct Case {
        const char* name;
        Kind from = Kind::idle;
        std::optional<UpdateOffer> offer;
        // Steps get the component as well as the delegate because finding an update has a
        // different result depending on the component's download switch.
        Step step;
        // The whole state is compared, so a part left out of a row is a claim too: no activity
        // means idle, no offer means none may remain.
        UpdateState expected;
    };
    // The two offers share a version and differ only in being downloaded, the flag that decides
    // whether later events may remove or replace them.
    const UpdateOffer offered{"2.1", false};
    const UpdateOffer ready{"2.1", true};
    const Case cases[] = {
        {.name = "background check with automatic downloads downloads",
         .step =
             [](auto& e, auto& c) {
                 c.downloads = true;
                 e.mayPerformCheck(UpdateCheckKind::scheduled);
                 e.didFindValidUpdate({"2.1"});
             },
         .expected = {.activity = UpdateActivity::downloading("2.1")}},
        {.name = "then ready on quit becomes a downloaded offer",
         .step =
             [](auto& e, auto& c) {
                 c.downloads = true;
                 e.mayPerformCheck(UpdateCheckKind::scheduled);
                 e.didFindValidUpdate({"2.1"});
                 // The callback is empty, so this row holds only while the updater does not invoke
                 // it. The event ends the download and records the offer in one go.
                 e.willInstallOnQuit({"2.1"}, {});
             },
         .expected = {.offer = ready}},
        {.name = "a user check that finds an update ends idle, no offer when the driver shows it",
         .step =
             [](auto& e, auto& c) {
                 // Automatic downloads are on to show that they do not decide the outcome of a
                 // user check: the same find after a scheduled check leads to downloading.
                 c.downloads = true;
                 e.mayPerformCheck(UpdateCheckKind::userInitiated);
                 e.didFindValidUpdate({"2.1"});
                 e.willHandleShowingUpdate(true, {"2.1"});
             },
         .expected = {}},
        {.name = "finding the downloaded version again changes nothing",
         .from = Kind::failed,
         .offer = ready,
         .step = [](auto& e, auto&) { e.didFindValidUpdate({"2.1"}); },
         .expected = {.activity = {Kind::failed, {}}, .offer = ready}},
        {.name = "no update keeps a downloaded offer",
         .from = Kind::checking,
         .offer = ready,
         .step = [](auto& e, auto&) { e.didNotFindUpdate(); },
         .expected = {.offer = ready}},
        {.name = "no update removes an offer not downloaded",
         .from = Kind::checking,
         .offer = offered,
         .step = [](auto& e, auto&) { e.didNotFindUpdate(); },
         .expected = {}},
        {.name = "abort 1001 changes nothing",
         .from = Kind::checking,
         .step = [](auto& e, auto&) { e.didAbort({.code = 1001, .description = "x"}); },
         .expected = {.activity = {Kind::checking, {}}}},
        {.name = "abort 1001 keeps failed",
         .from = Kind::failed,
         .step = [](auto& e, auto&) { e.didAbort({.code = 1001, .description = "x"}); },
         .expected = {.activity = {Kind::failed, {}}}},
        {.name = "abort 1001 then the cycle's end ends checking",
         .from = Kind::checking,
         .step =
             [](auto& e, auto&) {
                 // Code 1001 by itself leaves the activity at checking; the end of the cycle then
                 // brings it to idle. Without that second event the updater would go on showing a
                 // check.
                 e.didAbort({.code = 1001, .description = "x"});
                 e.didFinishUpdateCycle(UpdateCheckKind::userInitiated, std::nullopt);
             },
         .expected = {}},
        {.name = "download failure fails and keeps the offer",
         .from = Kind::downloading,
         .offer = std::nullopt,
         .step = [](auto& e, auto&) { e.didFailToDownload({"2.1"}, {.code = 5, .description = "x"}); },
         .expected = {.activity = {Kind::failed, {}}}},
        {.name = "the driver leaving the showing to us records the offer",
         .from = Kind::checking,
         .step = [](auto& e, auto&) { e.willHandleShowingUpdate(false, {"2.1"}); },
         .expected = {.offer = offered}},
        {.name = "a downloaded offer is not replaced by a shown one",
         .offer = ready,
         .step = [](auto& e, auto&) { e.willHandleShowingUpdate(false, {"2.2"}); },
         .expected = {.offer = ready}},
        {.name = "ending the session removes an offer not downloaded",
         .offer = offered,
         .step = [](auto& e, auto&) { e.willFinishUpdateSession(); },
         .expected = {}},
        {.name = "ending the session keeps a downloaded offer",
         .offer = ready,
         .step = [](auto& e, auto&) { e.willFinishUpdateSession(); },
         .expected = {.offer = ready}},
        {.name = "cycle end leaves failed",
         .from = Kind::failed,
         .step = [](auto& e, auto&) { e.didFinishUpdateCycle(UpdateCheckKind::scheduled, std::nullopt); },
         .expected = {.activity = {Kind::failed, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.setState(c.from, c.offer, "2.0");
        // Reaching downloading leaves the switch on, so it is cleared here. Each step then begins
        // with automatic downloads off, and the rows that need them turn them on.
        f.component->downloads = false;
        c.step(*f.events, *f.component);
        EXPECT_EQ(f.state(), c.expected);
    }
}

TEST(AppUpdater, FixedAnswersAndTheFailureLine) {
    Fixture f;
    EXPECT_TRUE(f.events->mayPerformCheck(UpdateCheckKind::scheduled));
    // The delegate call above has a side effect besides its answer: a scheduled check is
    // remembered as a background one.
    EXPECT_TRUE(f.updater->checkIsInBackground());
    EXPECT_TRUE(f.events->supportsGentleReminders());
    EXPECT_FALSE(f.events->shouldShowScheduledUpdate({"2.1"}, true));
    bool installedNow = false;
    // The answer is false and the callback must not run during the call, so taking note of the
    // update does not set off the installation.
    EXPECT_FALSE(f.events->willInstallOnQuit({"2.1"}, [&] { installedNow = true; }));
    EXPECT_FALSE(installedNow);

    // Capturing begins after the earlier events, and the full list is compared, so a second line
    // or another level or category fails as well.
    test::LogCapture log;
    f.events->didAbort({.code = 4, .description = "The update feed's signature is not valid."});
    EXPECT_EQ(log.taken(), QStringList{"warning|kelvarin.updates|Update check or download failed: "
                                       "The update feed's signature is not valid."});
}

TEST(AppUpdater, EventsAfterTheUpdaterIsGoneHaveNoEffect) {
    Fixture f;
    // Built while the updater is alive, because it needs a reference to it, and then used after
    // the updater is destroyed. None of the calls below may reach into the dead object.
    UpdaterEvents orphan(*f.updater);
    f.updater.reset();
    // The answers match those given with a live updater, so a late question still gets a definite
    // reply.
    EXPECT_TRUE(orphan.mayPerformCheck(UpdateCheckKind::scheduled));
    EXPECT_FALSE(orphan.willInstallOnQuit({"2.1"}, {}));
    orphan.didNotFindUpdate();
    orphan.willHandleShowingUpdate(false, {"2.1"});
    bool answered = false;
    orphan.askToRelaunch({"2.1"}, [&](bool) { answered = true; });
    // With no updater left to hold the question, the callback is not invoked at all, not even with
    // false.
    EXPECT_FALSE(answered);
}

// The relaunch question is the window's: it is open until one answer, which reaches the component
// once; the step after the loop goes to the component.
TEST(AppUpdater, TheRelaunchQuestionTakesOneAnswer) {
    for (const bool relaunch : {true, false}) {
        SCOPED_TRACE(relaunch ? "Relaunch" : "Later");
        Fixture f;
        QSignalSpy asking(f.updater.get(), &AppUpdater::relaunchQuestionChanged);
        std::vector<bool> answers;
        f.events->askToRelaunch({"2.1"}, [&](bool r) { answers.push_back(r); });
        // Both callbacks append to the same list, so an answer delivered to each would show up as
        // two entries. The second request also raises no signal.
        f.events->askToRelaunch({"2.1"}, [&](bool r) { answers.push_back(r); }); // asked again while open
        EXPECT_TRUE(f.updater->isAskingToRelaunch());
        EXPECT_EQ(asking.count(), 1);
        f.updater->answerRelaunch(relaunch);
        // The opposite value makes a late answer visible: had it been accepted, the first round
        // would give {true, false} in place of {true}.
        f.updater->answerRelaunch(!relaunch);
        EXPECT_EQ(answers, std::vector<bool>{relaunch});
        EXPECT_FALSE(f.updater->isAskingToRelaunch());
        // One signal for opening and one for closing; the ignored second answer adds none.
        EXPECT_EQ(asking.count(), 2);
        // Forwarded to the component whichever answer was given, as both rounds expect.
        f.updater->finishAfterQuit();
        EXPECT_EQ(f.component->finishes, 1);
    }
}

} // namespace
} // namespace kelvarin
