/*
 * Turns the capacity a view passes in into display rows. setCapacity() parses the value into
 * volume_, and rows() computes labels, texts and fractions from that on each call. rowsChanged
 * tells views to call it again.
 */
#include "Features/HUD/HUDResourcesModel.h"
#include "Features/Resources/Texts.h"

#include "Features/HUD/HUDReadout.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"

#include <QJSValue>

namespace kelvarin {

HUDResourcesModel::HUDResourcesModel(QObject* parent) : QObject(parent) {
    // The rows hold formatted sizes, so a change of byte units alters their texts although the
    // capacity is the same.
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, &HUDResourcesModel::rowsChanged);
}

std::optional<VolumeCapacity> HUDResourcesModel::capacityOf(const QVariant& value) {
    // A JavaScript object may arrive wrapped in a QJSValue; unwrapping it first lets one map check
    // serve both forms.
    const QVariant plain =
        value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (plain.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    VolumeCapacity capacity;
    capacity.name = map.value("name").toString().toStdString();
    // A missing key reads as 0, and fractions of a byte are dropped.
    capacity.total = qint64(map.value("total").toDouble());
    capacity.free = qint64(map.value("free").toDouble());
    capacity.purgeable = qint64(map.value("purgeable").toDouble());
    capacity.reserved = qint64(map.value("reserved").toDouble());
    return capacity;
}

void HUDResourcesModel::setCapacity(const QVariant& capacity) {
    auto volume = capacityOf(capacity);
    // The raw value is stored even when the parsed capacity is equal, but then no signal follows.
    capacity_ = capacity;
    if (volume == volume_)
        return;
    volume_ = std::move(volume);
    emit rowsChanged();
}

QVariantList HUDResourcesModel::rows() const {
    const auto figures = HUDReadout::resources(volume_);
    const auto row = [](const char* id, const QString& label, const HUDReadout::Resource& r) {
        return QVariantMap{{"id", QLatin1String(id)},
                           {"label", label},
                           {"value", r.bytes ? SizeTexts::formatBytes(*r.bytes) : QStringLiteral("--")},
                           {"fraction", r.fraction}};
    };
    // These two rows are present even without a capacity; they then show "--" and an empty bar.
    QVariantList rows{row("used", Texts::text("Used"), figures.used),
                      row("free", Texts::text("Free"), figures.free)};
    // A volume that reports no purgeable space (every Linux one) has no row that always reads 0.
    if (figures.purgeable.bytes.value_or(0) >= 1)
        rows.append(row("purgeable", Texts::text("Purgeable"), figures.purgeable));
    return rows;
}

} // namespace kelvarin
