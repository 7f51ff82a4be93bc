#pragma once

#include <QList>
#include <QObject>
#include <QQmlError>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QApplication;
#include <QQmlEngine>

namespace kelvarin::test {

// The one application object of a Qt test program, offscreen, made on first use.
QApplication& testApplication();

// Gives an engine the import path the application gives its own, so `import Kelvarin.<Area>`
// resolves to the compiled-in modules.
void prepareEngine(QQmlEngine& engine);

// Creates a QML component (a qrc URL such as "qrc:/Kelvarin/Review/ReviewTray.qml", or inline
// QML text) with initial properties, and collects every warning the engine printed meanwhile.
struct LoadedQml {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;  // null when the component could not be created
    std::shared_ptr<QList<QQmlError>> errors = std::make_shared<QList<QQmlError>>();

    QList<QQmlError> warnings() const { return *errors; }
    QString warningText() const;  // every warning on its own line, for a test's failure message
};
LoadedQml loadQml(const QUrl& url, const QVariantMap& properties = {});
LoadedQml loadQmlText(const QByteArray& text, const QVariantMap& properties = {});

}  // namespace kelvarin::test
