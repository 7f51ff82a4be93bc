/*
 * Turns a copied snapshot of a scan session into the ring's kind, progress and text. The phase
 * name decides first; the disconnect flag and the age of the last scan count only once a scan has
 * ended. The label words that result and takes the age from relativeDate. Both steps get the time
 * from the caller, so they agree only when given the same moment.
 */
#include "Features/Shell/ScanRing.h"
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
            // Progress stays 0 when either count is below 1, which also rules out dividing by
            // zero. 50 of 200 used bytes gives 0.25; the cap keeps the ring short of full while
            // the phase lasts.
            if (used >= 1 && input.progressBytes >= 1)
                ring.progress = std::min(double(input.progressBytes) / double(used), 0.99);
        }
        return ring;
    }
    // An age of exactly 86400 seconds is already old; a date ahead of now gives a negative age and
    // counts as fresh.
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
        return Texts::text("Scan again, scanned %1").arg(relativeDate(lastScan, now));
    }
    return {};
}

QString relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    // Local calendar days, not spans of 24 hours: a scan at 22:00 seen at 01:00 is 3 hours old but
    // gives 1, so it reads "yesterday".
    const qint64 days = date.toLocalTime().date().daysTo(now.toLocalTime().date());
    const auto count = [](qint64 n, const char* one, const char* many) {
        return n == 1 ? Texts::text(one) : Texts::text(many).arg(n);
    };
    if (seconds >= 0) {
        if (seconds < 60)
            return Texts::text("now");
        if (seconds < 3600)
            return count(seconds / 60, "1 minute ago", "%1 minutes ago");
        if (days == 0)
            return count(seconds / 3600, "1 hour ago", "%1 hours ago");
        if (days == 1)
            return Texts::text("yesterday");
        if (days < 7)
            return count(days, "1 day ago", "%1 days ago");
        // Whole division rounds down: 13 days is "last week", 14 is "2 weeks ago".
        if (days < 30)
            return count(days / 7, "last week", "%1 weeks ago");
        if (days < 365)
            return count(days / 30, "last month", "%1 months ago");
        return count(days / 365, "last year", "%1 years ago");
    }
    const qint64 ahead = -seconds;
    if (ahead < 60)
        return Texts::text("now");
    if (ahead < 3600)
        return count(ahead / 60, "in 1 minute", "in %1 minutes");
    if (days == 0)
        return count(ahead / 3600, "in 1 hour", "in %1 hours");
    if (days == -1)
        return Texts::text("tomorrow");
    return count(-days, "in 1 day", "in %1 days");
}

} // namespace kelvarin
