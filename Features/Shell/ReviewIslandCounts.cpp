/*
 * Uses the singular text for exactly one group, so 0 reads "Review, 0 items".
 */
#include "Features/Shell/ReviewIslandCounts.h"
#include "Features/Resources/Texts.h"

#include <QObject>

namespace kelvarin {

QString ReviewIslandCounts::label() const {
    return groupCount == 1 ? Texts::text("Review, 1 item") : Texts::text("Review, %1 items").arg(groupCount);
}

} // namespace kelvarin
