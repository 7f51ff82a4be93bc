#include "Features/Resources/RelativeDates.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <string_view>

namespace kelvarin::RelativeDates {

std::string text(double then, double now, const char* locale) {
    // The C and POSIX locales name no language, and ICU reads them as one without a singular
    // ("1 minutes ago"); their texts are English.
    const std::string_view name(locale ? locale : "");
    const bool posix = name == "C" || name.starts_with("C.") || name == "POSIX";
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(posix ? "en" : locale), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    constexpr double minute = 60.0, hour = 3'600.0, day = 86'400.0;
    const double seconds = then - now;
    const double magnitude = std::fabs(seconds);
    struct Step {
        double length;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {365 * day, UDAT_REL_UNIT_YEAR}, {30 * day, UDAT_REL_UNIT_MONTH}, {7 * day, UDAT_REL_UNIT_WEEK},
        {day, UDAT_REL_UNIT_DAY},        {hour, UDAT_REL_UNIT_HOUR},      {minute, UDAT_REL_UNIT_MINUTE},
    };
    // Within a minute the named form of no time at all: "now".
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = 0;
    for (const Step& step : steps) {
        if (magnitude >= step.length) {
            unit = step.unit;
            amount = std::trunc(seconds / step.length);
            break;
        }
    }
    icu::UnicodeString formatted;
    formatter.format(amount, unit, formatted, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

QString text(std::chrono::system_clock::time_point then, std::chrono::system_clock::time_point now) {
    using Seconds = std::chrono::duration<double>;
    return QString::fromStdString(text(Seconds(then.time_since_epoch()).count(),
                                       Seconds(now.time_since_epoch()).count(),
                                       QLocale().name().toUtf8().constData()));
}

QString text(const QDateTime& then, const QDateTime& now) {
    return QString::fromStdString(text(double(then.toMSecsSinceEpoch()) / 1000.0,
                                       double(now.toMSecsSinceEpoch()) / 1000.0,
                                       QLocale().name().toUtf8().constData()));
}

} // namespace kelvarin::RelativeDates
