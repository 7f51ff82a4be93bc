#include "Features/Settings/SettingsDates.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace kelvarin::SettingsDates {

std::string abbreviatedDate(double secondsSince1970, const char* locale,
                            const std::optional<std::string>& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMd"), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return {};
    if (timeZone)
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone)));
    icu::UnicodeString text;
    format.format(secondsSince1970 * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string relativeDate(double then, double now, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    const double seconds = then - now;
    const double magnitude = std::fabs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = seconds;
    if (magnitude >= 86'400.0 * 7) {
        unit = UDAT_REL_UNIT_WEEK;
        amount = std::trunc(seconds / (86'400.0 * 7));
    } else if (magnitude >= 86'400.0) {
        unit = UDAT_REL_UNIT_DAY;
        amount = std::trunc(seconds / 86'400.0);
    } else if (magnitude >= 3'600.0) {
        unit = UDAT_REL_UNIT_HOUR;
        amount = std::trunc(seconds / 3'600.0);
    } else if (magnitude >= 60.0) {
        unit = UDAT_REL_UNIT_MINUTE;
        amount = std::trunc(seconds / 60.0);
    } else {
        amount = std::trunc(seconds);
    }
    icu::UnicodeString text;
    // Named forms ("yesterday", "now") where the locale has them.
    formatter.format(amount, unit, text, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace kelvarin::SettingsDates
