#include "Features/Resources/RelativeDates.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace kelvarin::RelativeDates {

namespace {

// The largest whole unit in the interval, counted from `now`; within a minute, seconds.
std::pair<double, URelativeDateTimeUnit> amountAndUnit(double seconds) {
    constexpr double minute = 60.0, hour = 3'600.0, day = 86'400.0;
    struct Step {
        double length;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {365 * day, UDAT_REL_UNIT_YEAR}, {30 * day, UDAT_REL_UNIT_MONTH}, {7 * day, UDAT_REL_UNIT_WEEK},
        {day, UDAT_REL_UNIT_DAY},        {hour, UDAT_REL_UNIT_HOUR},      {minute, UDAT_REL_UNIT_MINUTE},
    };
    const double magnitude = std::fabs(seconds);
    for (const Step& step : steps)
        if (magnitude >= step.length)
            return {std::trunc(seconds / step.length), step.unit};
    return {0, UDAT_REL_UNIT_SECOND};
}

// The C and POSIX locales name no language, and ICU reads them as one without a singular
// ("1 minutes ago"); their texts are English.
icu::Locale userLocale(const char* locale) {
    const std::string_view name(locale ? locale : "");
    const bool posix = name == "C" || name.starts_with("C.") || name == "POSIX";
    return icu::Locale(posix ? "en" : locale);
}

std::unique_ptr<icu::RelativeDateTimeFormatter> formatter(const char* locale) {
    // Every other word of the interface is English, its only language, so the words are too, as a
    // desktop gives an application without the user's language; the numbers keep the user's form.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> numbers(icu::NumberFormat::createInstance(userLocale(locale), status));
    if (U_FAILURE(status))
        numbers.reset();
    status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(wordsLocaleName(locale).c_str()),
                                                                 numbers.release(), UDAT_STYLE_LONG,
                                                                 UDISPCTX_CAPITALIZATION_NONE, status);
    return U_FAILURE(status) ? nullptr : std::move(made);
}

} // namespace

std::string numericText(double then, double now, const char* locale) {
    const auto format = formatter(locale);
    if (!format)
        return {};
    // A moment in the future reads as the present; minus zero keeps it in the past tense.
    auto [amount, unit] = amountAndUnit(std::min(then, now) - now);
    if (amount == 0)
        amount = -0.0;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString formatted;
    format->formatNumeric(amount, unit, formatted, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

QString numericText(std::chrono::system_clock::time_point then, std::chrono::system_clock::time_point now) {
    using Seconds = std::chrono::duration<double>;
    return QString::fromStdString(numericText(Seconds(then.time_since_epoch()).count(),
                                              Seconds(now.time_since_epoch()).count(),
                                              QLocale().name().toUtf8().constData()));
}

std::string text(double then, double now, const char* locale) {
    const auto format = formatter(locale);
    if (!format)
        return {};
    // Within a minute the named form of no time at all: "now".
    const auto [amount, unit] = amountAndUnit(then - now);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString formatted;
    format->format(amount, unit, formatted, status);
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

std::string wordsLocaleName(const char* locale) {
    // ICU falls back to plain English where it has no such pair, and still takes the region's clock.
    const std::string country = userLocale(locale).getCountry();
    return country.empty() ? "en" : "en_" + country;
}

QLocale wordsLocale(const QLocale& user) {
    return QLocale(QLocale::English, user.territory());
}

QString text(const QDateTime& then, const QDateTime& now) {
    return QString::fromStdString(text(double(then.toMSecsSinceEpoch()) / 1000.0,
                                       double(now.toMSecsSinceEpoch()) / 1000.0,
                                       QLocale().name().toUtf8().constData()));
}

} // namespace kelvarin::RelativeDates
