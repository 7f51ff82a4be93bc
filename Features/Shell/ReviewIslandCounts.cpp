#include "Features/Shell/ReviewIslandCounts.h"

#include <QObject>

namespace kelvarin {

QString ReviewIslandCounts::label() const {
    return groupCount == 1 ? QObject::tr("Review, 1 item") : QObject::tr("Review, %1 items").arg(groupCount);
}

} // namespace kelvarin
