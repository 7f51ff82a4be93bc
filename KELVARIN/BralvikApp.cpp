#include "KELVARIN/BralvikApp.h"

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Settings/SettingsServices.h"
#include "Features/Updates/CrashReporter.h"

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
    QApplication::setApplicationVersion(QStringLiteral(KELVARIN_VERSION));
    QApplication app(argc, argv);
    // The Settings window's history work joins the one queue of history operations.
    SettingsServices::installShared({
        .enqueue =
            [](SettingsServices::Operation operation) {
                HistoryQueue::shared().enqueue(
                    [operation = std::move(operation)](const std::shared_ptr<QueuedTask>&,
                                                       HistoryQueue::Finished finished) {
                        operation(std::move(finished));
                    });
            },
        .openHistory = [] { return HistoryProvider::shared()->store(); },
        .resetCrashReports = [] { CrashReporter::shared().reset(); },
    });

    BralvikApp entry;
    QQmlApplicationEngine engine;
    if (!entry.loadScenes(engine)) return 1;
    return app.exec();
}

}  // namespace kelvarin
