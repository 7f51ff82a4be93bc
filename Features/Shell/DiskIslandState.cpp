/*
 * Turns a disk's name, capacity and connection into the island's text, used share and low-space
 * flag, with 0 and false when the capacity is unknown.
 */
#include "Features/Shell/DiskIslandState.h"
#include "Features/Resources/Texts.h"

#include "Features/Resources/SizeTexts.h"

#include <QObject>

#include <algorithm>

namespace kelvarin {

QString capacityText(qint64 free, qint64 total) {
    return Texts::text("%1 free of %2").arg(SizeTexts::formatBytes(free), SizeTexts::formatBytes(total));
}

QString DiskIslandState::summary() const {
    if (isDisconnected)
        return Texts::text("%1, Disconnected").arg(name);
    if (!capacity)
        return name;
    // Both values go in with one arg() call, so a name holding "%2" is not taken for a
    // placeholder.
    return Texts::text("%1, %2").arg(name, capacityText(capacity->free, capacity->total));
}

double DiskIslandState::usedShare() const {
    if (!capacity || capacity->total <= 0)
        return 0;
    // The one used figure: blocks reserved for root are not used space.
    const double used = double(capacity->used()) / double(capacity->total);
    return std::clamp(used, 0.0, 1.0);
}

bool DiskIslandState::isLow() const {
    // Strictly below a tenth: 9 free of 100 is low, 10 of 100 is not.
    return capacity && capacity->total > 0 && double(capacity->free) / double(capacity->total) < 0.1;
}

} // namespace kelvarin
