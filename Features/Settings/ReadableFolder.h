#pragma once

#include "Features/Resources/MainThreadTasks.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>

namespace kelvarin {

// Whether the folder a folder dialog chose can be read: asked on a thread of its own and answered on
// the main thread. A folder that cannot be read is refused with a reason, never swapped for another.
class ReadableFolder : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    // Shaped like canList; tests put a table in its place.
    using Probe = std::function<bool(const std::string& path)>;

    explicit ReadableFolder(QObject* parent = nullptr);

    // Asks about `folder`, a local file URL; `answered` follows.
    Q_INVOKABLE void check(const QUrl& folder);

    // Whether this user may open the folder and reach the items in it.
    static bool canList(const std::string& path);
    // The refusal of a folder that cannot be read, naming it.
    static QString refusal(const QUrl& folder);

    // Test entry point: the probe asked in place of canList.
    void setProbe(Probe probe) { probe_ = std::move(probe); }

signals:
    // `refusal` is empty when the folder can be read.
    void answered(const QUrl& folder, const QString& refusal);

private:
    Probe probe_ = canList;
    MainThreadTasks tasks_{*this};
};

} // namespace kelvarin
