/*
 * Turns values from QML or C++ into display text by converting each argument and passing it to the
 * shared text helpers. The QVariant and QDateTime overloads screen out unusable input, then
 * forward to the std::optional and time_point versions, so both callers get the same wording. No
 * state is kept between calls.
 */
#include "Features/Resources/AppFormat.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

namespace kelvarin {

QString AppFormat::bytes(std::optional<std::int64_t> bytes) {
    return bytes ? SizeTexts::formatBytes(*bytes) : QStringLiteral("\u2014");
}

QString AppFormat::bytes(const QVariant& value) const {
    bool ok = false;
    // A null value skips the conversion, so ok stays false and the dash is shown rather than a
    // size of zero.
    const qint64 count = value.isNull() ? 0 : value.toLongLong(&ok);
    return bytes(ok ? std::optional<std::int64_t>(count) : std::nullopt);
}

QString AppFormat::shortAge(const QDateTime& date, const QDateTime& now) const {
    if (!date.isValid() || !now.isValid())
        return {};
    const auto at = [](const QDateTime& d) {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(d.toMSecsSinceEpoch()));
    };
    return shortAgeText(at(date), at(now));
}

QString AppFormat::lastChanged(std::chrono::system_clock::time_point date) {
    return Texts::text("Last changed ") + dayText(date);
}

QString AppFormat::dayText(std::chrono::system_clock::time_point date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // fromMSecsSinceEpoch yields local time, so one instant can give different days in different
    // time zones.
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    return RelativeDates::wordsLocale().toString(day, QStringLiteral("MMM d, yyyy"));
}

QString AppFormat::lastChanged(const QDateTime& date) const {
    if (!date.isValid())
        return {};
    return lastChanged(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch())));
}

QString AppFormat::counted(const QString& key, qint64 count) const {
    // The temporary UTF-8 array lives until the full expression ends, which keeps the pointer
    // valid during the call.
    return Texts::counted(key.toUtf8().constData(), count);
}

} // namespace kelvarin
