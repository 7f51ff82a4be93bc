#pragma once

// What the benchmarks of screens share: their one count argument, the offscreen window at the
// application's first size with its key dispatcher and a QML engine over the compiled modules, and
// the timing of one step as the call, the events it posts and one drawn frame.
#include "Features/HUD/KeyDispatcher.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace kelvarin::bench {

// `name N` with N at least 1; none, with the usage on standard error, otherwise.
inline std::optional<long> countArgument(int argc, char** argv, const char* name) {
    const long count = argc == 2 ? std::atol(argv[1]) : 0;
    if (count < 1) {
        std::fprintf(stderr, "usage: %s N\n", name);
        return std::nullopt;
    }
    return count;
}

// Offscreen unless the caller chose a platform; before the application is made.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

class BenchWindow {
public:
    BenchWindow() {
        window.resize(1280, 800);
        window.show();
        KeyDispatcher::install(&window);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // As the application's window does: asynchronous loaders make their items in idle time.
        engine.setIncubationController(window.incubationController());
    }

    // The events posted so far, the objects they let go, and one frame: grabbing polishes,
    // synchronises and draws.
    void frame() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)window.grabWindow();
    }
    // Milliseconds of the step and the frame after it: grabbed, or drawn when `drawsFrames`.
    double timed(const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        if (drawsFrames)
            draw();
        else
            frame();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // The events posted so far, the objects they let go, and one frame drawn as the window draws
    // its own, on an update request: a grab also copies the whole image out (4 MB at the first
    // size), which under load can cost more than the frame itself.
    void draw() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &update);
    }
    // Milliseconds of the step and the frame drawn after it.
    double timedDraw(const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        draw();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // The screen `source` made over `model` and laid over the window, its first frame timed into
    // `firstFrame`; none, with the error on standard error, when it does not load.
    QQuickItem* showScreen(const char* source, QObject* model, double& firstFrame) {
        component_ = std::make_unique<QQmlComponent>(&engine);
        component_->setData(source, QUrl());
        if (!component_->isReady()) {
            std::fprintf(stderr, "%s", qPrintable(component_->errorString()));
            return nullptr;
        }
        QQuickItem* page = nullptr;
        firstFrame = timed([&] {
            QObject* object = component_->beginCreate(engine.rootContext());
            component_->setInitialProperties(object, {{"model", QVariant::fromValue(model)}});
            component_->completeCreate();
            page = qobject_cast<QQuickItem*>(object);
            page->setParentItem(window.contentItem());
            page->setSize(window.size());
        });
        return page;
    }

    QQuickWindow window;
    QQmlEngine engine;
    // The timed steps draw their frame as the window draws its own instead of grabbing it.
    bool drawsFrames = false;

private:
    std::unique_ptr<QQmlComponent> component_;
};

inline int countShown(QQuickItem* root, const QString& name) {
    int count = root->objectName() == name && root->isVisible() ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        count += countShown(child, name);
    return count;
}

inline int countMade(QQuickItem* root, const QString& name) {
    int count = root->objectName() == name ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        count += countMade(child, name);
    return count;
}

inline QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

} // namespace kelvarin::bench
