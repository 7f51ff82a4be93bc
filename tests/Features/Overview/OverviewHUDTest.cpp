/*
 * Runs the complete Overview HUD over real session and model objects whose scans, capacities,
 * access answers and timers are faked. The fixture builds them from the inside out: sessions, then
 * the model over them, then the QML view over the model. Tests change a session, the access answer
 * or the clock, call settle(), and read the result through small helpers. Scans stay in progress
 * until the held flag is released, so the scanning state can be examined for as long as a test
 * needs.
 */
#include "Features/HUD/Theme.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Settings/AccessProbe.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <atomic>

namespace kelvarin {
namespace {

// The Overview's HUD over a startup disk "/" and another disk, both scanned by fakes; the other
// disk's capacity cannot be read.
struct OverviewHUDView : ::testing::Test {
    // The HUD's timers run on this clock; it outlives every view that holds one of its timers.
    test::ManualInterfaceClock clock;
    test::TempTree tree;
    std::string otherRoot = tree.folder("other").string();
    test::HeldScan held;
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<OverviewModel> model;
    std::unique_ptr<test::LoadedQml> loaded;

    // Reduce motion is set before the view loads, so the tests compare end states and not values
    // halfway through an animation.
    void SetUp() override {
        test::testApplication();
        Theme::instance().setReduceMotion(true);
        // Applied to the startup session and to those made later for other roots. Both share one
        // held scan, so a single release lets either go on.
        const auto adjust = [this](ScanSession::Dependencies& deps) {
            held.install(deps);
            deps.readCapacity = [](const std::string& root) -> std::optional<VolumeCapacity> {
                if (root != "/")
                    return std::nullopt;
                VolumeCapacity v;
                v.name = "Fixture HD";
                v.total = 1'000'000'000'000;
                v.free = 400'000'000'000;
                return v;
            };
        };
        // The volume list and the mount points are fixed, so the result does not depend on the
        // disks of the machine that runs the tests.
        auto monitor = std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        // The last argument makes a session for a root on demand; the tests reach it by selecting
        // the other disk.
        sessions = std::make_unique<ScanSessions>(
            std::shared_ptr<ScanSession>(test::makeSession("/", adjust)), std::move(monitor), coverage,
            [adjust](const std::string& root) {
                return std::shared_ptr<ScanSession>(test::makeSession(root, adjust));
            });
        model = std::make_unique<OverviewModel>(*sessions);
        // The view gets a plain pointer to the model, which the fixture goes on owning.
        loaded = std::make_unique<test::LoadedQml>(test::loadQmlText(
            "import QtQuick\nimport Kelvarin.Overview\nOverviewHUD { width: 1100; height: 720 }",
            {{"model", QVariant::fromValue(model.get())}}));
        loaded->settle();
        ASSERT_TRUE(loaded->object) << loaded->warningText().toStdString();
    }

    void TearDown() override {
        *held.release = true;
        // Taken down in the reverse order of building: the view points at the model, and the model
        // refers to the sessions. The scan is released first, since some tests end with it still
        // held.
        loaded.reset();
        model.reset();
        sessions.reset();
        Theme::instance().setReduceMotion(false);
    }

    QObject* hud() const { return loaded->object.get(); }
    QObject* named(const char* name) const { return test::findNamed(hud(), QString::fromLatin1(name)); }
    // isVisible() also takes the parents into account, so a gate inside a hidden item counts as
    // not shown.
    bool shown() const { return qobject_cast<QQuickItem*>(named("overviewGate"))->isVisible(); }
    QString detail() const { return hud()->property("detail").toString(); }
    QString footnote() const { return hud()->property("footnote").toString(); }
    // A chip that was never created and one that is hidden both count as not shown.
    bool showsChip() const {
        auto* chip = qobject_cast<QQuickItem*>(named("lockedChip"));
        return chip && chip->isVisible();
    }
    // A missing row gives an empty string, which differs from the "--" of a waiting one.
    QString sectorValue(const char* category) const {
        QObject* row = test::findNamed(hud(), QStringLiteral("readout-") + category);
        return row ? test::findNamed(row, "value")->property("text").toString() : QString();
    }
    QString resourceValue(const char* id) const {
        QObject* row = test::findNamed(hud(), QStringLiteral("resource-") + id);
        return row ? test::findNamed(row, "value")->property("text").toString() : QString();
    }
    AccessProbe* access() const { return hud()->property("access").value<AccessProbe*>(); }
    // Only replaces the answer the probe will give. Tests follow it with activate() and settle()
    // so that the HUD asks again and shows the outcome.
    void answerAccess(bool granted) const {
        access()->setAccess(FullDiskAccess{.canRead = [granted] { return granted; }});
    }
    // The application comes back to the front.
    static void activate() {
        // Invokes the signal by name, so its listeners react as they would on a return to the
        // front while the application's real state stays as it is.
        QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
    }
    void settle() const { loaded->settle(); }
    ScanSession& startup() const { return *sessions->startup(); }
};

TEST_F(OverviewHUDView, ANeverScannedStartupDiskOffersTheScanWithItsSizeToMap) {
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
    EXPECT_TRUE(shown());
    EXPECT_EQ(named("title")->property("text").toString(), "KELVARIN");
    // 1000 GB less 400 free leaves 600 GB to map; this fake disk has no purgeable or reserved
    // space to take off.
    EXPECT_EQ(detail(), SizeTexts::formatBytes(600'000'000'000) + " to map on Fixture HD");
    EXPECT_EQ(footnote(), "");
    EXPECT_FALSE(showsChip());
    EXPECT_EQ(resourceValue("used"), SizeTexts::formatBytes(600'000'000'000));
    EXPECT_EQ(resourceValue("free"), SizeTexts::formatBytes(400'000'000'000));
    EXPECT_EQ(sectorValue("media"), "--");
    EXPECT_EQ(named("statusWord")->property("text").toString(), "Ready");
    EXPECT_TRUE(qobject_cast<QQuickItem*>(named("scanButton"))->isVisible());
}

// While a scan runs, the city it builds shows through the HUD's ground; before it, the ground
// hides the disk's old city.
TEST_F(OverviewHUDView, TheCityAScanBuildsShowsThroughTheGround) {
    QObject* gate = named("overviewGate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->property("groundOpacity").toReal(), 1.0);
    startup().scan();
    settle();
    ASSERT_EQ(startup().phase(), ScanSession::Phase::scanning);
    EXPECT_TRUE(shown());
    // Strictly between 0 and 1: the ground must let the new city through and yet not vanish behind
    // the HUD.
    EXPECT_LT(gate->property("groundOpacity").toReal(), 1.0);
    EXPECT_GT(gate->property("groundOpacity").toReal(), 0.0);
}

TEST_F(OverviewHUDView, MissingAccessOnTheStartupDiskLeavesFourZonesDarkUntilItIsGranted) {
    answerAccess(false);
    activate();
    settle();
    // The warning about locked zones takes the place of the size to map, which comes back below
    // once access is granted.
    EXPECT_EQ(detail(), "4 zones will stay dark");
    EXPECT_EQ(footnote(), "");
    EXPECT_TRUE(showsChip());
    EXPECT_EQ(hud()->property("locked").toDouble(), 1);
    EXPECT_EQ(test::itemsNamed(hud(), "lockTag").size(), 4u);

    // Granted in the background: on return the chip and the dark zones are gone.
    answerAccess(true);
    activate();
    settle();
    EXPECT_FALSE(showsChip());
    EXPECT_EQ(detail(), SizeTexts::formatBytes(600'000'000'000) + " to map on Fixture HD");
    EXPECT_TRUE(test::itemsNamed(hud(), "lockTag").empty());
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
}

TEST_F(OverviewHUDView, AnotherDiskSaysItsFilesCannotGoToReviewAndIsNeverLocked) {
    // Access is refused here too, so the missing chip and the lock amount of 0 come from the
    // choice of disk and not from a granted permission.
    answerAccess(false);
    activate();
    sessions->select(otherRoot, false);
    settle();
    EXPECT_TRUE(shown());
    EXPECT_EQ(footnote(), "Files on this disk can be looked at but not sent to Review.");
    // No capacity: the size to map is 0 bytes as the size texts write it, and the readouts say "--".
    EXPECT_EQ(detail(), SizeTexts::formatBytes(0) + " to map on other");
    EXPECT_EQ(resourceValue("used"), "--");
    EXPECT_FALSE(showsChip());
    EXPECT_EQ(hud()->property("locked").toDouble(), 0);
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
}

TEST_F(OverviewHUDView, ScanningShowsTheSectorValuesAndFinishingKeepsTheHUDUpForABriefMoment) {
    // Starts through the button and not through the session, so the path from the click to the
    // scan is covered as well.
    QMetaObject::invokeMethod(named("scanButton"), "clicked");
    settle();
    ASSERT_EQ(startup().phase(), ScanSession::Phase::scanning);
    EXPECT_TRUE(shown());
    EXPECT_EQ(detail(), "Buildings rise as they are read");
    EXPECT_EQ(footnote(), "");
    EXPECT_EQ(sectorValue("media"), SizeTexts::formatBytes(0)); // values, no longer waiting
    EXPECT_EQ(resourceValue("used"), SizeTexts::formatBytes(600'000'000'000));
    EXPECT_TRUE(qobject_cast<QQuickItem*>(named("stopButton"))->isVisible());

    *held.release = true;
    test::runUntil([&] { return startup().phase() == ScanSession::Phase::done; });
    settle();
    // The phase is already done, but the HUD stays up with its scanning text. The manual clock has
    // not moved, so this state cannot run out while it is being checked.
    EXPECT_TRUE(hud()->property("isFinishing").toBool());
    EXPECT_TRUE(shown());
    EXPECT_EQ(detail(), "Buildings rise as they are read");
    // Moves the HUD's timer past the brief moment without any real waiting; only then does the HUD
    // go.
    clock.advance(1.5);
    settle();
    EXPECT_FALSE(hud()->property("isFinishing").toBool());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
}

TEST_F(OverviewHUDView, AStoppedScanOrADisconnectedDiskShowsNoHUD) {
    startup().scan();
    settle();
    EXPECT_TRUE(shown());
    startup().stop();
    // The stop is waited for, as the phase need not change within the call. The held scan is never
    // released here, so leaving the scanning phase is due to the stop.
    test::runUntil([&] { return startup().phase() != ScanSession::Phase::scanning; });
    settle();
    // A stopped scan skips the brief moment that a finished one gets, so the HUD goes without the
    // clock being advanced.
    EXPECT_FALSE(hud()->property("isFinishing").toBool());
    EXPECT_FALSE(shown());

    sessions->select(otherRoot, false);
    // The other disk has never been scanned and would show the HUD, as the test above proves;
    // being disconnected is what hides it.
    sessions->selected()->setDisconnected(true);
    settle();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(loaded->warnings().isEmpty()) << loaded->warningText().toStdString();
}

} // namespace
} // namespace kelvarin
