#include "Features/Shell/ScanRing.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kelvarin {

ScanRing ScanRing::of(const Input& input, const QDateTime& now) {
    ScanRing ring;
    ring.lastScan = input.lastScan;
    if (input.phase == u"scanning" || input.phase == u"updating") {
        ring.kind = Kind::scanning;
        if (input.volume) {
            // Reserved root blocks hold no data, so they count as neither used nor free here.
            const std::int64_t used = input.volume->used();
            if (used >= 1 && input.progressBytes >= 1)
                ring.progress = std::min(double(input.progressBytes) / double(used), 0.99);
        }
        return ring;
    }
    if (input.phase == u"done" || input.phase == u"stopped" || input.phase == u"failed") {
        if (input.isDisconnected)
            ring.kind = Kind::unavailable;
        else if (!input.lastScan.isValid())
            ring.kind = Kind::old;
        else
            ring.kind = double(input.lastScan.msecsTo(now)) / 1000.0 < freshSeconds ? Kind::fresh : Kind::old;
        return ring;
    }
    ring.kind = Kind::unavailable;
    return ring;
}

QString ScanRing::label(const QDateTime& now) const {
    switch (kind) {
    case Kind::scanning:
        return Texts::text("Stop scan, %1")
            .arg(QLocale().toString(int(std::floor(progress * 100 + 0.5))) + QLocale().percent());
    case Kind::unavailable:
        return Texts::text("Scan unavailable");
    case Kind::fresh:
    case Kind::old:
        if (!lastScan.isValid())
            return Texts::text("Scan again");
        return Texts::text("Scan again, scanned %1").arg(RelativeDates::text(lastScan, now));
    }
    return {};
}

} // namespace kelvarin
