#include "KELVARIN/BralvikApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace kelvarin {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kelvarin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

class BralvikAppScenes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(entry.loadScenes(engine));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
    }
    QApplication& app = application();  // first: the engine needs the application object
    BralvikApp entry;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

TEST_F(BralvikAppScenes, MainWindowOpensWithRootView) {
    EXPECT_EQ(window->objectName(), "mainWindow");
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->findChild<QObject*>("rootView"), nullptr);
}

TEST_F(BralvikAppScenes, ApplicationMenuAddsOnlyAboutAndCheckForUpdates) {
    QObject* menu = window->findChild<QObject*>("applicationMenu");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QObject* action : window->findChildren<QObject*>()) {
        const QString name = action->objectName();
        if (name.endsWith("Action")) texts << action->property("text").toString();
    }
    // The standard items (Settings, Quit) plus exactly the two the application adds.
    EXPECT_TRUE(texts.contains("About KELVARIN"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Check for Updates…")));
    EXPECT_EQ(texts.size(), 4) << texts.join(", ").toStdString();
}

TEST_F(BralvikAppScenes, SettingsOpenedTwiceIsOneWindow) {
    auto* settings = window->findChild<QQuickWindow*>("settingsWindow");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isVisible());
    QMetaObject::invokeMethod(window, "openSettings");
    QMetaObject::invokeMethod(window, "openSettings");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(window->findChildren<QQuickWindow*>("settingsWindow").size(), 1);
}

}  // namespace
}  // namespace kelvarin
