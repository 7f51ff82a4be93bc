#include "KELVARIN/BralvikApp.h"

#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Settings/SettingsServices.h"
#include "Features/Shell/OrderlyQuit.h"
#include "Features/Shell/RootView.h"
#include "Features/Updates/CrashReporter.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

// The application's own QML module is linked statically without a plugin: its types are
// registered by calling the generated function, which also keeps it from being dropped.
void qml_register_types_Kelvarin();

namespace kelvarin {

BralvikApp::BralvikApp(QObject* parent) : QObject(parent) {}

BralvikApp::~BralvikApp() = default;

QString BralvikApp::displayName() const {
    return QStringLiteral("KELVARIN");
}

QString BralvikApp::version() const {
    return QStringLiteral(KELVARIN_VERSION);
}

bool BralvikApp::loadScenes(QQmlApplicationEngine& engine, RootView& rootView) {
    qml_register_types_Kelvarin();
    // The feature modules (`import Kelvarin.<Area>`) are compiled in under qrc:/Kelvarin/<Area>/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("bralvikApp"), QVariant::fromValue(this)},
                                 {QStringLiteral("rootView"), QVariant::fromValue(&rootView)}});
    engine.load(QUrl(QStringLiteral("qrc:/Kelvarin/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    // The window is declared visible, so it has appeared by now: the launch tasks start.
    rootView.appear();
    return true;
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
    // Texts that name the other platform read as a Linux user expects.
    Texts::installLinuxWording();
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

    // The desktop session's SIGTERM (and SIGINT, SIGHUP) ends the event loop in order, so the
    // Review list is written at aboutToQuit.
    OrderlyQuit orderlyQuit;
    BralvikApp entry;
    RootView rootView(RootView::Services::production());
    QQmlApplicationEngine engine;
    if (!entry.loadScenes(engine, rootView))
        return 1;
    return app.exec();
}

} // namespace kelvarin
