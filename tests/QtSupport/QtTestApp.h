#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QQmlError>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include <QQmlEngine>
#include <QQuickWindow>

#include "tests/Support/WaitLimit.h"

class QApplication;
class QQuickItem;

namespace kelvarin::test {

// The one application object of a Qt test program, offscreen, made on first use; its settings live
// in the program's own home (tests/Support/TempTree.h).
QApplication& testApplication();

// Gives an engine the import path the application gives its own, so `import Kelvarin.<Area>`
// resolves to the compiled-in modules.
void prepareEngine(QQmlEngine& engine);

// Creates a QML component (a qrc URL such as "qrc:/Kelvarin/Review/ReviewTray.qml", or inline
// QML text) with initial properties, and collects every warning the engine printed meanwhile.
// An item is created inside a shown offscreen window, as the application shows it, so popups
// find their window and views lay out their delegates.
struct LoadedQml {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window; // the host of an item; null for a window or a plain object
    std::unique_ptr<QObject> object;      // null when the component could not be created
    std::shared_ptr<QList<QQmlError>> errors = std::make_shared<QList<QQmlError>>();

    QList<QQmlError> warnings() const { return *errors; }
    QString warningText() const; // every warning on its own line, for a test's failure message
    // Runs pending events and lays out every item whose layout is pending (delegates of views) in
    // the host window, or in the loaded window once it is shown.
    void settle() const;
};
LoadedQml loadQml(const QUrl& url, const QVariantMap& properties = {});
LoadedQml loadQmlText(const QByteArray& text, const QVariantMap& properties = {});

// Repeater and Loader delegates are visual children only, so these search the item tree as well
// as the object tree (a window is searched from its content item). Items come in the order of
// the item tree, depth first.
QObject* findNamed(QObject* root, const QString& name);
std::vector<QQuickItem*> itemsWhere(QObject* root, const std::function<bool(QQuickItem*)>& keep);
std::vector<QQuickItem*> itemsNamed(QObject* root, const QString& name);

// Runs events until `done` holds or the time (`waitLimit` unless given) passes.
inline bool eventually(const std::function<bool()>& done, int milliseconds = waitLimitMs) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs events for a while, so a request or an answer still under way arrives.
inline void runFor(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace kelvarin::test
