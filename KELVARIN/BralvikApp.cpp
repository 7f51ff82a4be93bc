#include "KELVARIN/BralvikApp.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace kelvarin {

BralvikApp::BralvikApp(QObject* parent) : QObject(parent) {}

QString BralvikApp::displayName() const { return QStringLiteral("KELVARIN"); }

QString BralvikApp::version() const { return QStringLiteral(KELVARIN_VERSION); }

bool BralvikApp::loadScenes(QQmlApplicationEngine& engine) {
    // The feature modules (`import Kelvarin.<Area>`) are compiled in under qrc:/Kelvarin/<Area>/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty(QStringLiteral("bralvikApp"), this);
    engine.load(QUrl(QStringLiteral("qrc:/Kelvarin/qml/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

int BralvikApp::run(int argc, char** argv) {
    // The city draws with OpenGL inside Qt Quick; the backend must be chosen before any window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication::setOrganizationName(QStringLiteral("Bralvik"));
    QApplication::setApplicationName(QStringLiteral("Bralvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("KELVARIN"));
    QApplication::setDesktopFileName(QStringLiteral("com.vostrel.Bralvik"));
    QApplication app(argc, argv);

    BralvikApp entry;
    QQmlApplicationEngine engine;
    if (!entry.loadScenes(engine)) return 1;
    return app.exec();
}

}  // namespace kelvarin
