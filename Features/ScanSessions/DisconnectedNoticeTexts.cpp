/*
 * Composes the notice for an ejected disk from separate sentences. The three-argument detail
 * supplies the current time to the longer one, which hands it to ejectedTime to decide whether a
 * date is needed.
 */
#include "Features/ScanSessions/DisconnectedNoticeTexts.h"

#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"

#include <QLocale>
#include <QStringList>

namespace kelvarin {

QString DisconnectedNoticeTexts::title(const QString& name) {
    return Texts::filled("%@ is disconnected", name);
}

QString DisconnectedNoticeTexts::detail(bool showsResult, const QDateTime& ejectedAt, bool isPartial) {
    return detail(showsResult, ejectedAt, isPartial, QDateTime::currentDateTime());
}

QString DisconnectedNoticeTexts::detail(bool showsResult, const QDateTime& ejectedAt, bool isPartial,
                                        const QDateTime& now) {
    QStringList sentences;
    // That the scan was partial is mentioned just when a result is shown; otherwise the advice to
    // reconnect stands alone. An invalid ejection time drops the time from the sentence, not the
    // sentence itself.
    if (showsResult) {
        if (ejectedAt.isValid())
            sentences << Texts::filled("Showing what was counted before it was ejected at %@.",
                                       ejectedTime(ejectedAt, now));
        else
            sentences << Texts::text("Showing what was counted before it was ejected.");
        if (isPartial)
            sentences << Texts::text("The scan did not finish.");
    }
    sentences << Texts::text("Connect the disk again to scan it.");
    return sentences.join(QLatin1Char(' '));
}

QString DisconnectedNoticeTexts::buttonLabel(const QString& startupName) {
    return Texts::filled("Show %@", startupName);
}

QString DisconnectedNoticeTexts::ejectedTime(const QDateTime& ejectedAt, const QDateTime& now) {
    const QLocale locale;
    // Both moments are compared as local dates, so a disk ejected at 23:50 gets its date as soon
    // as the notice is built at 00:10.
    const QDateTime local = ejectedAt.toLocalTime();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == now.toLocalTime().date())
        return time;
    return RelativeDates::wordsLocale(locale).toString(local.date(), QStringLiteral("MMM d, yyyy")) +
           QLatin1Char(' ') + time;
}

} // namespace kelvarin
