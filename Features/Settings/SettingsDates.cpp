#include "Features/Settings/SettingsDates.h"

#include "Features/Resources/RelativeDates.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace kelvarin::SettingsDates {

namespace {

std::unique_ptr<icu::TimeZone> zoneOf(const std::optional<std::string>& timeZone) {
    if (timeZone)
        return std::unique_ptr<icu::TimeZone>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone)));
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// The locale's best pattern for the given skeleton, applied in the zone. Month names are English, as
// every other word; the order of the parts and the clock are the locale's region's.
std::string formatted(const char* skeleton, double secondsSince1970, const char* locale,
                      const std::optional<std::string>& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(RelativeDates::wordsLocaleName(locale).c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return {};
    format.adoptTimeZone(zoneOf(timeZone).release());
    icu::UnicodeString text;
    format.format(secondsSince1970 * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string abbreviatedDate(double secondsSince1970, const char* locale,
                            const std::optional<std::string>& timeZone) {
    return formatted("yMMMd", secondsSince1970, locale, timeZone);
}

std::string dayAndMonth(double secondsSince1970, const char* locale,
                        const std::optional<std::string>& timeZone) {
    return formatted("MMMd", secondsSince1970, locale, timeZone);
}

std::string timeOfDay(double secondsSince1970, const char* locale,
                      const std::optional<std::string>& timeZone) {
    return formatted("jmm", secondsSince1970, locale, timeZone);
}

std::optional<int> calendarDaysBefore(double then, double now, const char* locale,
                                      const std::optional<std::string>& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zoneOf(timeZone).release(), icu::Locale(locale), status));
    if (U_FAILURE(status))
        return std::nullopt;
    // Both dates at the start of their day, then whole days between them by the calendar's own
    // stepping, so a day of 23 or 25 hours still counts as one.
    auto startOfDay = [&](double seconds) {
        calendar->setTime(seconds * 1000.0, status);
        calendar->set(UCAL_HOUR_OF_DAY, 0);
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        return calendar->getTime(status);
    };
    const UDate thenDay = startOfDay(then);
    const UDate nowDay = startOfDay(now);
    if (U_FAILURE(status))
        return std::nullopt;
    calendar->setTime(thenDay, status);
    const int days = calendar->fieldDifference(nowDay, UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return days;
}

} // namespace kelvarin::SettingsDates
