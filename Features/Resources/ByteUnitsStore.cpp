/*
 * Holds the process-wide choice of size units in one atomic value that C++ and QML share. The
 * first call of shared reads the saved setting; later changes go through setValue, which signals
 * views, while write only saves.
 */
#include "Features/Resources/ByteUnitsStore.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/UserDefaults.h"

#include <QQmlEngine>

namespace kelvarin {

ByteUnitsStore::ByteUnitsStore(ByteUnits initial, QObject* parent) : QObject(parent), value_(initial) {}

ByteUnitsStore& ByteUnitsStore::shared() {
    // Initialised once even under concurrent first calls, and never deleted.
    static ByteUnitsStore* const store = new ByteUnitsStore(read(UserDefaults::standard()));
    return *store;
}

ByteUnitsStore* ByteUnitsStore::create(QQmlEngine*, QJSEngine*) {
    ByteUnitsStore* store = &shared();
    // Without C++ ownership the QML engine could delete the object that shared still returns.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

ByteUnits ByteUnitsStore::read(const QSettings& defaults) {
    const auto stored = UserDefaults::string(defaults, defaultsKey);
    return stored && *stored == QLatin1String("binary") ? ByteUnits::binary : ByteUnits::decimal;
}

void ByteUnitsStore::write(QSettings& defaults, ByteUnits units) {
    defaults.setValue(defaultsKey, QString::fromLatin1(name(units)));
}

void ByteUnitsStore::setValue(ByteUnits units) {
    // exchange returns the previous value in one step, so of several threads setting the same new
    // units only one emits.
    if (value_.exchange(units, std::memory_order_acq_rel) != units)
        emit valueChanged();
}

QString ByteUnitsStore::format(qint64 bytes) const {
    return SizeTexts::formatBytes(bytes, value());
}

} // namespace kelvarin
