/*
 * Loads QML for tests into a live engine and gives tests ways to search what came out. Both
 * loaders differ only in how they fill the component. They share one creation path that makes the
 * application first, gathers errors and engine warnings in one list, and settles a hosted item
 * before handing it back. The searches share one walk over visual and object children.
 */
#include "tests/QtSupport/QtTestApp.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>

#include <QSet>

#include <functional>

namespace kelvarin::test {

QApplication& testApplication() {
    // QApplication keeps references to argc and argv, so they need static storage that lasts as
    // long as it does.
    static int argc = 1;
    static char name[] = "kelvarin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The platform is chosen while the application is constructed, so the variable must be set
        // before that; a value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

namespace {

LoadedQml create(const std::function<void(QQmlComponent&)>& setData, const QVariantMap& properties) {
    testApplication();
    LoadedQml loaded;
    loaded.engine = std::make_unique<QQmlEngine>();
    prepareEngine(*loaded.engine);
    // The lambda holds its own shared pointer to the list, so warnings still arrive in the right
    // place after the result is moved to the caller.
    QObject::connect(loaded.engine.get(), &QQmlEngine::warnings,
                     [errors = loaded.errors](const QList<QQmlError>& list) { *errors += list; });
    QQmlComponent component(loaded.engine.get());
    setData(component);
    // Qt 6.4 crashes when creating from a component that failed to load.
    if (!component.isReady()) {
        *loaded.errors += component.errors();
        return loaded;
    }
    // Creation is split in two so that initial properties and the parent window are in place
    // before bindings are finished and Component.onCompleted runs.
    QObject* object = component.beginCreate(loaded.engine->rootContext());
    if (!object) {
        *loaded.errors += component.errors();
        return loaded;
    }
    component.setInitialProperties(object, properties);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        loaded.window = std::make_unique<QQuickWindow>();
        item->setParentItem(loaded.window->contentItem());
    }
    component.completeCreate();
    loaded.object.reset(object);
    *loaded.errors += component.errors();
    if (loaded.window) {
        auto* item = static_cast<QQuickItem*>(object);
        // An item without a positive size gets the fallback, and fractions are cut: width 0 gives
        // 1280, 640.5 gives 640.
        const auto side = [](qreal value, int fallback) { return value > 0 ? int(value) : fallback; };
        loaded.window->resize(side(item->width(), 1280), side(item->height(), 800));
        loaded.window->show();
        loaded.settle();
    }
    return loaded;
}

} // namespace

QString LoadedQml::warningText() const {
    QStringList lines;
    for (const QQmlError& error : *errors)
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

void LoadedQml::settle() const {
    // Events run first because they may start incubation or request layout, and again at the end
    // for what the grab itself posts. The incubation loop is capped at 1000 slices of 50 ms, about
    // 50 seconds, so delegates that never finish cannot hang a test.
    QCoreApplication::processEvents();
    // A window's incubation controller builds delegates a slice at a time; finish them now.
    if (QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr)
        for (int slice = 0; slice < 1000 && incubation->incubatingObjectCount() > 0; ++slice)
            incubation->incubateFor(50);
    // Grabbing runs the window's polish pass, which offscreen windows otherwise wait for.
    QQuickWindow* host = window ? window.get() : qobject_cast<QQuickWindow*>(object.get());
    if (host && host->isVisible())
        (void)host->grabWindow();
    QCoreApplication::processEvents();
}

LoadedQml loadQml(const QUrl& url, const QVariantMap& properties) {
    return create([&](QQmlComponent& c) { c.loadUrl(url); }, properties);
}

LoadedQml loadQmlText(const QByteArray& text, const QVariantMap& properties) {
    // The URL is the base for relative names in the text and the file name shown in its errors.
    return create([&](QQmlComponent& c) { c.setData(text, QUrl(QStringLiteral("qrc:/inline.qml"))); },
                  properties);
}

namespace {

// An item is often both a visual child and an object child, so the seen set keeps it from being
// reported twice. When the callback returns false, only that object's subtree is skipped; its
// siblings are still visited.
void visit(QObject* object, QSet<QObject*>& seen, const std::function<bool(QObject*)>& each) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (!each(object))
        return;
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        visit(window->contentItem(), seen, each);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems())
            visit(child, seen, each);
    for (QObject* child : object->children())
        visit(child, seen, each);
}

} // namespace

QObject* findNamed(QObject* root, const QString& name) {
    QObject* found = nullptr;
    QSet<QObject*> seen;
    visit(root, seen, [&](QObject* object) {
        // The root never matches itself, and once something is found the callback's false stops
        // further descent.
        if (!found && object != root && object->objectName() == name)
            found = object;
        return !found;
    });
    return found;
}

std::vector<QQuickItem*> itemsWhere(QObject* root, const std::function<bool(QQuickItem*)>& keep) {
    std::vector<QQuickItem*> found;
    QSet<QObject*> seen;
    visit(root, seen, [&](QObject* object) {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item && object != root && keep(item))
            found.push_back(item);
        // Descent continues below a kept item, so nested matches are listed too.
        return true;
    });
    return found;
}

std::vector<QQuickItem*> itemsNamed(QObject* root, const QString& name) {
    return itemsWhere(root, [&](QQuickItem* item) { return item->objectName() == name; });
}

} // namespace kelvarin::test
