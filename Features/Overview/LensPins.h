#pragma once

#include "Features/Overview/CityLayer.h"
#include "Features/Resources/RowListModel.h"
#include "FileSystemPrimitives/EnumText.h"
#include "StorageEngine/NodeID.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelvarin {

enum class LensPinRole { node, x, y, lift, size, tier, help, kind, title, value, shown };
template <>
inline constexpr auto enumNames<LensPinRole> = nameTable<LensPinRole>({
    {LensPinRole::node, "node"},
    {LensPinRole::x, "pinX"},
    {LensPinRole::y, "pinY"},
    {LensPinRole::lift, "lift"},
    {LensPinRole::size, "size"},
    {LensPinRole::tier, "tier"},
    {LensPinRole::help, "help"},
    {LensPinRole::kind, "kind"},
    {LensPinRole::title, "title"},
    {LensPinRole::value, "value"},
    {LensPinRole::shown, "shown"},
});

// The pins of one lens over the city, placed on the scene's mark labels. Rows are slots that
// views keep one delegate each for: a pin keeps its slot while it stays placed, a pin that goes
// leaves its slot hidden, and a new pin takes a hidden slot before a slot is added. So a moving
// camera moves the delegates already made instead of making and dropping them, and a pin that
// moved less than a pixel keeps its row as it was.
// A pin's texts are made once per report and unit setting; a frame only places them. The reclaim
// lens gives every placed label a pin (its group's summary, or its size when no group holds it);
// the System Data lens only labels of a part. With a model the pins stand while its lens is this
// one; without one (a benchmark) always, and reclaim pins then carry only their size. Main thread.
// The base is named in full: the type description keeps it as written, and tools look it up by it.
class LensPins : public kelvarin::CityLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lens READ lensName WRITE setLensName NOTIFY lensChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(kelvarin::RowListModel* pins READ pins CONSTANT)

public:
    explicit LensPins(QObject* parent = nullptr);

    OverviewLens lens() const { return lens_; }
    void setLens(OverviewLens lens);
    QString lensName() const { return nameText(lens_); }
    void setLensName(const QString& name);
    bool isShown() const { return isShown_; }
    RowListModel* pins() const { return pins_; }

    // Reclaim pins are 84 × 26 points and System Data pins 180 × 28; each stands its stem's foot
    // 2 points above the label.
    static double pinWidth(OverviewLens lens) { return lens == OverviewLens::reclaim ? 84 : 180; }
    static double pinHeight(OverviewLens lens) { return lens == OverviewLens::reclaim ? 26 : 28; }
    static double centreY(OverviewLens lens, double labelY, double lift) {
        return labelY - (lift + (lens == OverviewLens::reclaim ? 22 : 24)) / 2 - 2;
    }

Q_SIGNALS:
    void lensChanged();
    void shownChanged();

private:
    struct Texts {
        std::int64_t size = 0; // the label's size the texts were made for
        QString sizeText, tier, help, kind, title, value;
    };
    Connections watch(CityScene& scene) override;
    Connections watch(ScanSession&) override { return {}; }
    void followModel(const OverviewModel& model) override;
    void refresh() override;
    void followReports();
    void forget();
    std::optional<Texts> textsOf(const CityMarkLabel& label) const;

    OverviewLens lens_ = OverviewLens::reclaim;
    bool isShown_ = true;
    RowListModel* pins_;
    QMetaObject::Connection reportsConnection_;
    // By node, for the shown report: what a pin there says; a System Data label of no part has none.
    mutable std::unordered_map<NodeID, std::optional<Texts>> texts_;
    mutable std::optional<std::unordered_map<NodeID, QString>> summaries_; // reclaim: made on first use
    std::vector<std::optional<NodeID>> slots_; // the node each row shows, none for a hidden row
};

} // namespace kelvarin
