/*
 * Loads a small QML item that binds to the AppUpdater and CrashReporter singletons, then reads the
 * bound values back as properties of the loaded object.
 */
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/CrashReporter.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace kelvarin {
namespace {

// What the shell binds to: the two shared objects as singletons of Kelvarin.Updates.
TEST(UpdatesQml, SingletonsReachQmlWithTheirStartingValues) {
    test::testApplication();
    test::TempTree tree;
    // Set before the QML is loaded, so that a settings path looked up through this variable from
    // then on leads into the temporary tree and not to the user's own files.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(tree.root().string()));
    const auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Updates
Item {
    property bool running: AppUpdater.isRunning
    property bool hasOffer: AppUpdater.hasOffer
    property bool offerIsDownloaded: AppUpdater.offerIsDownloaded
    property string activity: AppUpdater.activity
    property bool question: CrashReporter.question
    property bool sends: CrashReporter.sendsReports
}
)");
    ASSERT_NE(loaded.object, nullptr) << loaded.warningText().toStdString();
    // A binding to a name the singleton lacks gives undefined, which QML reports as a warning when
    // it is assigned to a typed property.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    EXPECT_EQ(loaded.object->property("running"), QVariant(false));
    EXPECT_EQ(loaded.object->property("hasOffer"), QVariant(false));
    EXPECT_EQ(loaded.object->property("offerIsDownloaded"), QVariant(false));
    EXPECT_EQ(loaded.object->property("activity"), QVariant(QStringLiteral("idle")));
    EXPECT_EQ(loaded.object->property("question"), QVariant(false));
    EXPECT_EQ(loaded.object->property("sends"), QVariant(false));
}

} // namespace
} // namespace kelvarin
