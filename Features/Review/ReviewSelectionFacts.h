#pragma once

#include "Cleanup/ReviewItem.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The sums the tray's footer shows about the selection: how much comes back from the Trash and how
// much a tool's own command removes for good.
class ReviewSelectionFacts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Of a Review list: oneWayCount, oneWayBytes, backBytes, selectedCount, allComesBack.
    static QVariantMap of(const std::vector<ReviewItem>& items);
    // The freeing line's burned fraction: 0 when the total is below one byte, at most 1.
    Q_INVOKABLE static double freeingFraction(double bytes, double total);
};

} // namespace kelvarin
