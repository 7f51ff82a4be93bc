#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Shows items in the desktop's file manager: the freedesktop FileManager1 service selects them; without
// it, the first item's folder opens.
class ReviewReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The file URLs handed to the file manager, in order; paths are taken as they are.
    static QStringList fileURLs(const QStringList& paths);
    // The folder opened when no file manager answers: the first path's parent, or none.
    static QUrl fallbackFolder(const QStringList& paths);

    Q_INVOKABLE void show(const QStringList& paths);
};

}  // namespace kelvarin
