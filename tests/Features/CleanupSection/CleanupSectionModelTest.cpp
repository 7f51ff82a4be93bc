/*
 * Drives a CleanupSectionModel between a small QML navigator and a real SystemCleanupModel, and
 * reads the outcome on both sides. Page choices go through the model into the navigator, whose
 * changes come back as pageChanged. An arrival text set on the navigator moves into the System
 * Cleanup model once the system page is shown and that model is present; the navigator's text is
 * then emptied. The tests meet these conditions in different orders to see the arrival held back.
 */
#include "Features/CleanupSection/CleanupSectionModel.h"

#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// A navigator with only the properties the section reads and writes; the arrival counts its changes
// so a needless clear shows. The System Cleanup model is the real one.
const QByteArray parts = R"(
import QtQuick
QtObject {
    property QtObject navigator: QtObject {
        property string cleanupPage: "system"
        property string cleanupArrival: ""
        property int arrivalWrites: 0
        onCleanupArrivalChanged: arrivalWrites++
    }
}
)";

class CleanupSectionModelTest : public ::testing::Test {
protected:
    // The selection starts as "before", so a test can tell an untouched selection from one an
    // arrival replaced.
    CleanupSectionModelTest() {
        test::testApplication();
        loaded = test::loadQmlText(parts);
        navigator = loaded.object->property("navigator").value<QObject*>();
        systemModel.setSelection("before");
    }

    // The recovery callback captures the fixture, so the returned model must not outlive it; each
    // test keeps it in a local.
    std::unique_ptr<CleanupSectionModel> make(SystemCleanupModel* systemCleanup) {
        return std::make_unique<CleanupSectionModel>(CleanupSectionModel::Parts{
            .navigator = navigator, .systemCleanup = systemCleanup, .openRecovery = [this] {
                ++recoveries;
            }});
    }

    test::LoadedQml loaded;
    QObject* navigator = nullptr;
    std::unique_ptr<ScanSession> session = test::makeSession("/");
    // Built from *session, so it must stay declared after session: members are initialised in
    // declaration order.
    SystemCleanupModel systemModel{*session, {}, "/nowhere/.cache"};
    SystemCleanupModel* system = &systemModel;
    int recoveries = 0;
};

TEST_F(CleanupSectionModelTest, PageFollowsTheNavigatorAndChoosingWritesIt) {
    auto model = make(system);
    QSignalSpy changes(model.get(), &CleanupSectionModel::pageChanged);
    EXPECT_EQ(model->page(), "system");

    model->choosePage("trash");
    EXPECT_EQ(navigator->property("cleanupPage").toString(), "trash");
    EXPECT_EQ(model->page(), "trash");
    EXPECT_EQ(changes.count(), 1);

    // Only the two pages are written; anything else leaves the choice alone.
    model->choosePage("Trash");
    model->choosePage("");
    EXPECT_EQ(navigator->property("cleanupPage").toString(), "trash");

    navigator->setProperty("cleanupPage", "system");
    EXPECT_EQ(model->page(), "system");
    // The total also covers the refused choices: one signal for "trash", none for "Trash" or "",
    // one for the direct write of "system".
    EXPECT_EQ(changes.count(), 2);

    model->openRecovery();
    EXPECT_EQ(recoveries, 1);
}

TEST_F(CleanupSectionModelTest, ArrivalWaitsForTheSystemPageThenIsHandedOverAndCleared) {
    navigator->setProperty("cleanupPage", "trash");
    auto model = make(system);
    navigator->setProperty("cleanupArrival", "caches");

    // The Trash page shows: nothing is handed over.
    model->setSystemPageShown(false);
    EXPECT_EQ(system->selectionText(), "before");
    EXPECT_EQ(navigator->property("cleanupArrival").toString(), "caches");

    // Changing the navigator's page is not enough; the arrival moves only when
    // setSystemPageShown(true) follows.
    navigator->setProperty("cleanupPage", "system");
    EXPECT_EQ(system->selectionText(), "before");
    model->setSystemPageShown(true);
    EXPECT_EQ(system->selectionText(), "caches");
    EXPECT_EQ(system->arrivalText(), "caches");
    EXPECT_EQ(navigator->property("cleanupArrival").toString(), "");

    // While the page shows, a later arrival goes over at once.
    navigator->setProperty("cleanupArrival", "logs");
    EXPECT_EQ(system->selectionText(), "logs");
    EXPECT_EQ(system->arrivalText(), "logs");
    EXPECT_EQ(navigator->property("cleanupArrival").toString(), "");
}

TEST_F(CleanupSectionModelTest, NoArrivalOnlyShowsThePage) {
    auto model = make(system);
    const int writes = navigator->property("arrivalWrites").toInt();
    model->setSystemPageShown(true);
    // An empty arrival must not be handed over as a selection, or it would replace "before".
    EXPECT_EQ(system->selectionText(), "before");
    EXPECT_EQ(system->arrivalText(), "");
    EXPECT_EQ(navigator->property("arrivalWrites").toInt(), writes);
}

TEST_F(CleanupSectionModelTest, ArrivalWaitsForASystemCleanupModelThatLandsLater) {
    auto model = make(nullptr);
    model->setSystemPageShown(true);
    navigator->setProperty("cleanupArrival", "caches");
    EXPECT_EQ(navigator->property("cleanupArrival").toString(), "caches");

    QSignalSpy landed(model.get(), &CleanupSectionModel::systemCleanupChanged);
    // The page is already shown and the arrival is waiting, so setting the model must complete the
    // handover without another call.
    model->setSystemCleanup(system);
    EXPECT_EQ(landed.count(), 1);
    EXPECT_EQ(system->selectionText(), "caches");
    EXPECT_EQ(navigator->property("cleanupArrival").toString(), "");
}

} // namespace
} // namespace kelvarin
