#include "KELVARIN/BralvikApp.h"

#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/Texts.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Settings/SettingsServices.h"
#include "Features/Shell/OrderlyQuit.h"
#include "Features/Shell/RootView.h"
#include "Features/Shell/SingleInstance.h"
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/CrashReporter.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QScreen>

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

QSize BralvikApp::openingSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return openingSizeWithin(screen ? screen->availableGeometry() : QRect());
}

QSize BralvikApp::openingSizeWithin(const QRect& available) {
    const QSize preferred(1280, 800);
    if (!available.isValid())
        return preferred;
    // The frame is drawn by the window manager and is known only once the window shows; these hold
    // the usual title bars (GNOME's, KDE's) and borders.
    const QSize frame(8, 48);
    return preferred.boundedTo((available.size() - frame).expandedTo(QSize(1, 1)));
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

void BralvikApp::nameApplication() {
    // No organisation: Qt would put it between the base folder and ours ($XDG_CACHE_HOME/a/b).
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationName(
        QString::fromUtf8(ProgramFolders::name.data(), qsizetype(ProgramFolders::name.size())));
    QApplication::setApplicationDisplayName(QStringLiteral("KELVARIN"));
    QApplication::setDesktopFileName(QStringLiteral("com.vostrel.Bralvik"));
    QApplication::setApplicationVersion(QStringLiteral(KELVARIN_VERSION));
}

int BralvikApp::run(int argc, char** argv) {
    // The city draws with OpenGL inside Qt Quick; the backend must be chosen before any window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    nameApplication();
    QApplication app(argc, argv);
    // Last of all before the application goes: the settings this run changed reach the file, also
    // when the program then ends at once beside a thread still at work.
    const auto finishSettings = qScopeGuard([] { UserDefaults::finishWrites(); });
    // Before any icon is looked up: a theme index Qt would wait on or read without end keeps its
    // folder out of the search paths. Cheap and never waiting, so done once here.
    FileIconProvider::checkThemeSearchPaths();
    // One copy per user: a second launch raises the first one's window and ends before it opens
    // anything of the user's.
    SingleInstance::Claim instance = SingleInstance::claim(
        QDBusConnection::sessionBus(), QApplication::desktopFileName(), SingleInstance::lockFolder());
    if (instance.outcome == SingleInstance::Outcome::handedOver)
        return 0;
    if (instance.outcome == SingleInstance::Outcome::unreachable) {
        QMessageBox::information(
            nullptr, QStringLiteral("KELVARIN"),
            QObject::tr("KELVARIN is already running, but its window could not be "
                        "brought forward. Switch to it, or quit it and open KELVARIN again."));
        return 0;
    }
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
        .historyIsDamaged = [] { return HistoryProvider::shared()->isDamaged(); },
        .startHistoryAfresh = [] { return HistoryProvider::shared()->startAfresh(); },
        .resetCrashReports = [] { CrashReporter::shared().reset(); },
    });

    // Made before the window's objects, so it runs once they are gone and nothing can use the
    // history any more: closed sound, it need not be checked whole at the next start. On a thread
    // of its own with a bound, since a disk that stopped answering must not hold the end.
    const auto closeHistory = qScopeGuard(
        [] { LeavableThread("Review.historyClose", [] { HistoryProvider::shared()->close(); }); });
    // The desktop session's SIGTERM (and SIGINT, SIGHUP) ends the event loop in order, so the
    // Review list is written at aboutToQuit.
    OrderlyQuit orderlyQuit;
    BralvikApp entry;
    RootView rootView(RootView::Services::production());
    QQmlApplicationEngine engine;
    if (!entry.loadScenes(engine, rootView))
        return 1;
    if (instance.owner)
        QObject::connect(instance.owner.get(), &SingleInstance::activationRequested, &engine, [&engine] {
            for (QObject* root : engine.rootObjects())
                if (auto* window = qobject_cast<QQuickWindow*>(root)) {
                    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
                    window->show();
                    window->raise();
                    window->requestActivate();
                }
        });
    const int code = app.exec();
    // The name goes before a relaunch, so the new build becomes the first copy.
    instance.owner.reset();
    // The loop has ended and the Review list is written: only now may a downloaded update
    // replace the program and start it again.
    AppUpdater::shared().finishAfterQuit();
    return code;
}

} // namespace kelvarin
