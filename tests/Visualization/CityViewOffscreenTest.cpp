/*
 * Shows a city view on the offscreen platform while a message handler gathers the log lines of its
 * category. The view must explain its blank picture once, yet still pass size and orbit input to
 * its scene.
 */
#include "Visualization/CityView.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickWindow>
#include <QTest>

namespace kelvarin {
namespace {

QStringList cityMessages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category) == "kelvarin.city")
        cityMessages << message;
}

// The offscreen platform draws with the software scene graph, which cannot host the city.
TEST(CityViewOffscreen, SaysOnceWhyItStaysBlankAndKeepsItsInput) {
    test::testApplication();
    cityMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        // Declared before the window, so it is destroyed after it and outlives the view placed
        // inside.
        CityScene scene;
        QQuickWindow window;
        window.resize(300, 200);
        auto* view = new CityView(window.contentItem());
        view->setSize({300, 200});
        view->setScene(&scene);
        window.show();
        QTest::qWait(200);
        // The new size gives the view another occasion to complain; the count below must still be
        // one.
        view->setSize({280, 180});
        scene.orbit({10, 0});
        QTest::qWait(200);
        EXPECT_FLOAT_EQ(scene.aspect, 280.0f / 180);
        // Ten pixels of drag turn the goal by 10 * 0.006 = 0.06 from the starting yaw of -0.62.
        EXPECT_FLOAT_EQ(scene.camera.goal.yaw, -0.62f - 0.06f);
    }
    qInstallMessageHandler(previous);
    ASSERT_EQ(cityMessages.size(), 1) << cityMessages.join('\n').toStdString();
    EXPECT_TRUE(cityMessages.front().contains("stays blank"));
}

} // namespace
} // namespace kelvarin
