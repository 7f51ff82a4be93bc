#pragma once

#include "Features/Overview/OverviewModel.h"
#include "Features/Resources/RowListModel.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Visualization/CityScene.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <string>

namespace kelvarin {

class ScanSession;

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
class CityPins : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::OverviewModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY sizeChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY sizeChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(kelvarin::RowListModel* pins READ pins CONSTANT)

public:
    explicit CityPins(QObject* parent = nullptr);

    OverviewModel* model() const { return model_; }
    void setModel(OverviewModel* model);
    // Without a model: the scene and session alone, as a benchmark drives them.
    void show(CityScene* scene, ScanSession* session);
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    // False while a lens is on: its own pins stand in their place.
    bool isShown() const { return isShown_; }
    RowListModel* pins() const { return pins_; }

    // A click on a pin flies into its folder.
    Q_INVOKABLE void fly(int district);

    // The size line of a pin: "Counting " and the size while the disk is scanned.
    static QString sizeLine(std::int64_t size, bool isCounting);

Q_SIGNALS:
    void modelChanged();
    void sizeChanged();
    void shownChanged();

private:
    struct Texts {
        QString name;
        QByteArray path; // exact bytes, never repaired
        QString sizeLine, categoryKey, symbol, appIcon;
    };
    void follow();
    void forget();
    void refresh();
    const Texts& textsOf(const CityLabel& label);

    QPointer<OverviewModel> model_;
    QPointer<CityScene> scene_;
    QPointer<ScanSession> session_;
    double width_ = 0;
    double height_ = 0;
    bool isShown_ = true;
    RowListModel* pins_;
    std::map<std::int64_t, Texts> texts_;
    QMetaObject::Connection sceneConnections_[2];
    QMetaObject::Connection sessionConnections_[3];
    QMetaObject::Connection modelConnections_[2];
};

} // namespace kelvarin
