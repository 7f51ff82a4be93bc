#pragma once

#include "Features/Overview/CityLayer.h"
#include "Features/Resources/RowListModel.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Visualization/CityScene.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <string>

namespace kelvarin {

enum class CityPinRole { district, x, y, name, path, sizeLine, categoryKey, symbol, appIcon };
template <>
inline constexpr auto enumNames<CityPinRole> = nameTable<CityPinRole>({
    {CityPinRole::district, "district"},
    {CityPinRole::x, "pinX"},
    {CityPinRole::y, "pinY"},
    {CityPinRole::name, "name"},
    {CityPinRole::path, "path"},
    {CityPinRole::sizeLine, "sizeLine"},
    {CityPinRole::categoryKey, "categoryKey"},
    {CityPinRole::symbol, "symbol"},
    {CityPinRole::appIcon, "appIcon"},
});

// The place pins over the city while no lens is on: one row per spaced label, keyed by its
// district, so a moving camera only moves the pins it already shows. The texts of a district are
// made once per city, session state and unit setting; a frame only places them. Main thread only.
// The base is named in full: the type description keeps it as written, and tools look it up by it.
class CityPins : public kelvarin::CityLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isShown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(kelvarin::RowListModel* pins READ pins CONSTANT)

public:
    explicit CityPins(QObject* parent = nullptr);

    // False while a lens is on: its own pins stand in their place.
    bool isShown() const { return isShown_; }
    RowListModel* pins() const { return pins_; }

    // A click on a pin flies into its folder.
    Q_INVOKABLE void fly(int district);

    // The size line of a pin: "Counting " and the size while the disk is scanned.
    static QString sizeLine(std::int64_t size, bool isCounting);

Q_SIGNALS:
    void shownChanged();

private:
    struct Texts {
        // What they were made from: a district index names another folder in another city.
        NodeID node;
        std::int64_t size = 0;
        CityCategory category;
        QString name;
        QByteArray path; // exact bytes, never repaired
        QString sizeLine, categoryKey, symbol, appIcon;
    };
    Connections watch(CityScene& scene) override;
    Connections watch(ScanSession& session) override;
    void followModel(const OverviewModel& model) override;
    void sourcesChanged() override { forget(); }
    void refresh() override;
    void forget();
    const Texts& textsOf(const CityLabel& label);

    bool isShown_ = true;
    RowListModel* pins_;
    std::map<std::int64_t, Texts> texts_; // by district
};

} // namespace kelvarin
