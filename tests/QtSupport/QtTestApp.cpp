#include "tests/QtSupport/QtTestApp.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <functional>

namespace kelvarin::test {

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "kelvarin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void prepareEngine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/")); }

namespace {

LoadedQml create(const std::function<void(QQmlComponent&)>& setData, const QVariantMap& properties) {
    testApplication();
    LoadedQml loaded;
    loaded.engine = std::make_unique<QQmlEngine>();
    prepareEngine(*loaded.engine);
    QObject::connect(loaded.engine.get(), &QQmlEngine::warnings,
                     [errors = loaded.errors](const QList<QQmlError>& list) { *errors += list; });
    QQmlComponent component(loaded.engine.get());
    setData(component);
    // Qt 6.4 crashes when creating from a component that failed to load.
    if (!component.isReady()) {
        *loaded.errors += component.errors();
        return loaded;
    }
    loaded.object.reset(component.createWithInitialProperties(properties));
    *loaded.errors += component.errors();
    return loaded;
}

}  // namespace

QString LoadedQml::warningText() const {
    QStringList lines;
    for (const QQmlError& error : *errors) lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

LoadedQml loadQml(const QUrl& url, const QVariantMap& properties) {
    return create([&](QQmlComponent& c) { c.loadUrl(url); }, properties);
}

LoadedQml loadQmlText(const QByteArray& text, const QVariantMap& properties) {
    return create([&](QQmlComponent& c) { c.setData(text, QUrl(QStringLiteral("qrc:/inline.qml"))); },
                  properties);
}

}  // namespace kelvarin::test
