#pragma once

#include "StorageEngine/VolumeCapacity.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kelvarin {

// The three volume readouts of HUDResources: [{id, label, value, fraction}] for used, free and
// purgeable space; "--" and empty bars while the capacity is unknown. Follows the size units.
class HUDResourcesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {name, total, free, purgeable, reserved} (reserved may be left out), or null while unknown.
    Q_PROPERTY(QVariant capacity READ capacity WRITE setCapacity NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit HUDResourcesModel(QObject* parent = nullptr);

    QVariant capacity() const { return capacity_; }
    void setCapacity(const QVariant& capacity);
    QVariantList rows() const;

    static std::optional<VolumeCapacity> capacityOf(const QVariant& value);

signals:
    void rowsChanged();

private:
    QVariant capacity_;
    std::optional<VolumeCapacity> volume_;
};

} // namespace kelvarin
