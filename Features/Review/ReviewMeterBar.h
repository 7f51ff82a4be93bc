#pragma once

#include "Features/Resources/RowListModel.h"
#include "Features/Review/ReviewStore.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The roles of the meter's segment rows; `span` is the segment's width in the bar.
enum class MeterSegmentRole { segmentId, safety, bytes, selectedBytes, isOpen, burned, span };

template <>
inline constexpr auto enumNames<MeterSegmentRole> = nameTable<MeterSegmentRole>({
    {MeterSegmentRole::segmentId, "segmentId"},
    {MeterSegmentRole::safety, "safety"},
    {MeterSegmentRole::bytes, "bytes"},
    {MeterSegmentRole::selectedBytes, "selectedBytes"},
    {MeterSegmentRole::isOpen, "isOpen"},
    {MeterSegmentRole::burned, "burned"},
    {MeterSegmentRole::span, "span"},
});

// What the tray's meter draws for a bar of one width: the store's meter as the segments that fit
// (ReviewMeterModel::drawn), as rows changed one by one, so a tick redraws one segment; and the
// legend's totals. Follows the store once per turn of the event loop after a change.
class ReviewMeterBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ReviewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(kelvarin::RowListModel* segments READ segments CONSTANT)
    // safe, oneWay, checkFirst: the class totals; selected: the selected total.
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY totalsChanged)

public:
    explicit ReviewMeterBar(QObject* parent = nullptr);

    ReviewStore* store() const { return store_; }
    void setStore(ReviewStore* store);
    double width() const { return width_; }
    void setWidth(double width);
    RowListModel* segments() const { return segments_; }
    QVariantMap totals() const { return totals_; }

signals:
    void storeChanged();
    void widthChanged();
    void totalsChanged();

private:
    void scheduleRefresh();
    void refresh();

    QPointer<ReviewStore> store_;
    QMetaObject::Connection storeWatch_;
    double width_ = 0;
    RowListModel* segments_;
    QVariantMap totals_;
    bool pending_ = false;
};

} // namespace kelvarin
