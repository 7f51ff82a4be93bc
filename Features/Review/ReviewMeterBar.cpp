/*
 * Turns the store's meter into segment rows and a map of totals. A new store, a new width or the
 * store's change signal leads to scheduleRefresh, which posts one refresh to the event loop;
 * refresh then reads everything afresh from the store as it is at that moment. Rows and totals
 * therefore trail a change until the loop runs.
 */
#include "Features/Review/ReviewMeterBar.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Review/ReviewMeterModel.h"

namespace kelvarin {
namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QVariantMap noTotals() {
    return {{QStringLiteral("safe"), 0.0},
            {QStringLiteral("oneWay"), 0.0},
            {QStringLiteral("checkFirst"), 0.0},
            {QStringLiteral("selected"), 0.0}};
}

} // namespace

ReviewMeterBar::ReviewMeterBar(QObject* parent)
    : QObject(parent), segments_(RowListModel::of<MeterSegmentRole>(this)), totals_(noTotals()) {}

void ReviewMeterBar::setStore(ReviewStore* store) {
    if (store_ == store)
        return;
    // The old store's signal is cut first, else it would go on scheduling refreshes for a bar that
    // has left it.
    disconnect(storeWatch_);
    store_ = store;
    if (store_)
        storeWatch_ =
            connect(store_, &ReviewStore::presentationChanged, this, &ReviewMeterBar::scheduleRefresh);
    emit storeChanged();
    scheduleRefresh();
}

void ReviewMeterBar::setWidth(double width) {
    if (width_ == width)
        return;
    width_ = width;
    emit widthChanged();
    scheduleRefresh();
}

void ReviewMeterBar::scheduleRefresh() {
    // A burst of changes, or a layout that moves the width a few times, draws once.
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a change arriving while it runs posts another.
            pending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void ReviewMeterBar::refresh() {
    std::vector<RowListModel::Row> rows;
    // Zeros stand when no store is set, and the rows are then emptied.
    QVariantMap totals = noTotals();
    if (store_) {
        const ReviewMeterModel& meter = store_->meter();
        std::int64_t selected = 0;
        for (const ReviewMeterModel::Segment& segment : meter.segments)
            selected += segment.selectedBytes;
        for (Safety safety : enumCases<Safety>())
            totals[latin1(name(safety))] = static_cast<double>(meter.bytes(safety));
        totals[QStringLiteral("selected")] = static_cast<double>(selected);
        // Gaps of 2 and at least 4 per segment: a width of 100 has room for floor(102 / 6) = 17
        // segments.
        for (const ReviewMeterModel::Drawn& drawn : meter.drawn(width_, 2, 4)) {
            const auto& s = drawn.segment;
            const QString id = pathKey(s.id());
            rows.push_back(
                {.key = id,
                 .values = {id, latin1(name(s.safety)), static_cast<double>(s.bytes),
                            static_cast<double>(s.selectedBytes), s.isOpen, s.burned, drawn.width}});
        }
    }
    segments_->setRows(std::move(rows));
    if (totals != totals_) {
        totals_ = std::move(totals);
        emit totalsChanged();
    }
}

} // namespace kelvarin
