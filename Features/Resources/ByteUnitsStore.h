#pragma once

#include "Features/Resources/ByteUnits.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The size units in force for the whole process. Readable and settable from any thread; the
// change signal is emitted by the thread that made the change and reaches views queued.
// The store never writes "sizes.units": whoever changes the units writes the key, then sets value.
class ByteUnitsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool binary READ isBinary NOTIFY valueChanged)

public:
    explicit ByteUnitsStore(ByteUnits initial = ByteUnits::decimal, QObject* parent = nullptr);

    inline static const QString defaultsKey = QStringLiteral("sizes.units");

    // Built once, from "sizes.units" of the standard defaults.
    static ByteUnitsStore& shared();
    static ByteUnitsStore* create(QQmlEngine*, QJSEngine*);

    // Exactly "binary" gives binary; another text, another type or nothing gives decimal.
    static ByteUnits read(const QSettings& defaults);
    static void write(QSettings& defaults, ByteUnits units);

    ByteUnits value() const { return value_.load(std::memory_order_acquire); }
    // Announces only a real change.
    void setValue(ByteUnits units);
    bool isBinary() const { return value() == ByteUnits::binary; }

    // The size text in the store's current units; a view that binds to `binary` as well is
    // redrawn when the units change.
    Q_INVOKABLE QString format(qint64 bytes) const;

signals:
    void valueChanged();

private:
    std::atomic<ByteUnits> value_;
};

} // namespace kelvarin
