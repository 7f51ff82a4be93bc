// Renders every registered screenshot case in light and dark with a fixed size, fonts, locale
// and clock, with the render loop the program itself gets (threaded where there is OpenGL), so a
// picture shows what a person sees. Exit status 1 when any case fails to load, the engine or the
// scene graph prints any warning, a picture is one flat colour (nothing was drawn) or a scene
// shows a text a Linux screen never shows.
//   KelvarinShots [--list] [--out DIR] [--shard K/N] [View | View/case ...]
// --shard K/N renders every N-th selected case from the K-th (0-based), so N runs side by side
// render each case once.
#include "Features/HUD/Theme.h"
#include "Features/Resources/Texts.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Screenshots/ForeignTexts.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <cstdio>

namespace kelvarin::shots {

bool ScreenshotRegistry::add(ScreenshotCase shot) {
    const_cast<std::vector<ScreenshotCase>&>(all()).push_back(std::move(shot));
    return true;
}

const std::vector<ScreenshotCase>& ScreenshotRegistry::all() {
    static std::vector<ScreenshotCase> cases;
    return cases;
}

namespace {

QStringList collected;

// Qt Quick's own complaints count too: an item the render thread cannot draw prints one and is
// left out of the picture ("QQuickPaintedItem::textureProvider: can only be queried on the
// rendering thread").
bool fromQtQuick(const QString& category, const QString& message) {
    return category.startsWith(QLatin1String("qt.quick")) ||
           category.startsWith(QLatin1String("qt.scenegraph")) ||
           message.startsWith(QLatin1String("QQuick")) || message.startsWith(QLatin1String("QSG"));
}

void collectQmlMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (type >= QtWarningMsg &&
        (file.endsWith(QLatin1String(".qml")) || category.startsWith(QLatin1String("qml")) ||
         category.startsWith(QLatin1String("js")) || message.contains(QLatin1String(".qml:")) ||
         fromQtQuick(category, message)))
        collected << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Whether every pixel has the colour of the first: a blank picture.
bool isOneFlatColour(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

bool selected(const ScreenshotCase& shot, const QStringList& names) {
    if (names.isEmpty())
        return true;
    return names.contains(shot.view) || names.contains(shot.view + QLatin1Char('/') + shot.name);
}

bool render(const ScreenshotCase& shot, ColorScheme scheme, const QDir& out) {
    Theme::instance().forceScheme(scheme);
    QQmlEngine engine;
    test::prepareEngine(engine);
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& errors) {
        for (const auto& e : errors)
            collected << e.toString();
    });
    QQmlComponent component(&engine);
    component.setData(shot.qml, QUrl(QStringLiteral("qrc:/shots/%1/%2.qml").arg(shot.view, shot.name)));
    if (!component.isReady()) {
        for (const auto& e : component.errors())
            collected << e.toString();
        return false;
    }
    QQuickWindow window;
    window.resize(shot.size);
    const HUDPalette* palette = Theme::instance().paletteFor(scheme);
    window.setColor(palette->neutral()->step1());
    std::unique_ptr<QObject> root(component.beginCreate(engine.rootContext()));
    if (!root) {
        for (const auto& e : component.errors())
            collected << e.toString();
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (item)
        item->setParentItem(window.contentItem());
    component.completeCreate();
    if (item)
        item->setSize(QSizeF(shot.size));
    if (shot.prepare)
        shot.prepare(root.get());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, test::waitLimitMs))
        return false;
    QCoreApplication::processEvents();
    if (shot.shown) {
        (void)window.grabWindow();
        shot.shown(root.get());
        QCoreApplication::processEvents();
    }
    // Transitions run on real time: take the picture once two frames 100 ms apart agree (a view
    // that never rests, such as a spinner, is taken after half a second).
    QImage image = window.grabWindow();
    for (int tries = 0; tries < 5; ++tries) {
        QTest::qWait(100);
        QImage next = window.grabWindow();
        const bool settled = next == image;
        image = std::move(next);
        if (settled)
            break;
    }
    if (isOneFlatColour(image))
        collected << QStringLiteral("the picture is one flat colour: nothing of the view was drawn");
    if (shot.check)
        collected << shot.check(root.get());
    // Tearing the scene down re-evaluates bindings against a half-destroyed root; what matters is the
    // picture, so warnings count only until it is taken.
    QObject::disconnect(&engine, &QQmlEngine::warnings, nullptr, nullptr);
    // What the picture shows (and its tooltips and spoken names) is what a Linux screen shows.
    for (const QString& text : foreignTextsIn(window.contentItem()))
        collected << QStringLiteral("not a Linux text: %1").arg(text);
    const QString dir = out.filePath(shot.view);
    QDir().mkpath(dir);
    const QString file =
        QStringLiteral("%1/%2-%3.png").arg(dir, shot.name, scheme == ColorScheme::dark ? "dark" : "light");
    if (!image.save(file)) {
        collected << QStringLiteral("could not write %1").arg(file);
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

} // namespace kelvarin::shots

int main(int argc, char** argv) {
    using namespace kelvarin;
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication::setApplicationName(QStringLiteral("Bralvik"));
    QApplication app(argc, argv);
    kelvarin::Texts::installLinuxWording();
    // Plain offscreen has no OpenGL; everywhere else the app's backend draws the shader effects, on
    // the render thread as in the program (the render loop is chosen when the first window shows).
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    QQuickWindow::setGraphicsApi(offscreen ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
    if (!offscreen)
        qputenv("QSG_RENDER_LOOP", "threaded");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::ManualInterfaceClock clock; // never advanced: timers stay put, the art rests at its first pose
    qInstallMessageHandler(shots::collectQmlMessages);

    QStringList args = app.arguments().mid(1);
    QDir out(QStringLiteral("build/screenshots"));
    bool list = false;
    QStringList names;
    int shard = 0, shards = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--list"))
            list = true;
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = QDir(args[++i]);
        else if (args[i] == QLatin1String("--shard") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char('/'));
            bool shardRead = false, shardsRead = false;
            if (parts.size() == 2) {
                shard = parts[0].toInt(&shardRead);
                shards = parts[1].toInt(&shardsRead);
            }
            if (!shardRead || !shardsRead || shards < 1 || shard < 0 || shard >= shards) {
                std::fprintf(stderr, "--shard wants K/N with 0 <= K < N, not %s\n", qPrintable(args[i]));
                return 2;
            }
        } else
            names << args[i];
    }
    int failed = 0, rendered = 0, skipped = 0, index = 0;
    for (const auto& shot : shots::ScreenshotRegistry::all()) {
        if (!shots::selected(shot, names))
            continue;
        if (index++ % shards != shard)
            continue;
        if (list) {
            std::printf("%s/%s\n", qPrintable(shot.view), qPrintable(shot.name));
            continue;
        }
        // The city draws with OpenGL alone; plain offscreen has none (the thread sanitizer's run).
        if (offscreen && shot.qml.contains("CityView")) {
            std::printf("skipped %s/%s: the city needs OpenGL\n", qPrintable(shot.view),
                        qPrintable(shot.name));
            continue;
        }
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            shots::collected.clear();
            const bool ok = shots::render(shot, scheme, out);
            ++rendered;
            if (!ok || !shots::collected.isEmpty()) {
                ++failed;
                std::fprintf(stderr, "FAILED %s/%s (%s)\n", qPrintable(shot.view), qPrintable(shot.name),
                             scheme == ColorScheme::dark ? "dark" : "light");
                for (const auto& line : shots::collected)
                    std::fprintf(stderr, "  %s\n", qPrintable(line));
            }
        }
    }
    if (!list)
        std::printf("%d pictures, %d failed (%s)\n", rendered, failed,
                    qPrintable(QGuiApplication::platformName()));
    if (!list && rendered == 0 && skipped == 0 && !names.isEmpty()) {
        std::fprintf(stderr, "no case matches %s\n", qPrintable(names.join(' ')));
        return 2;
    }
    return failed ? 1 : 0;
}
