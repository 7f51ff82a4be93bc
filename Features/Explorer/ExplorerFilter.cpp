/*
 * Holds the Explorer's filter logic: cleaning the search text, turning a date condition into
 * numbers, and testing one item's size and date. A search is expected to call modifiedRange once
 * with its current time and pass the result to admitsDate for the items it tests, so that they
 * share the same limits. The kinds and the query are stored here but matched by the caller.
 */
#include "Features/Explorer/ExplorerFilter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

namespace kelvarin {

const std::vector<ExplorerFilter::Modified>& ExplorerFilter::Modified::presets() {
    static const std::vector<Modified> choices{any(),
                                               newerThan(Period::week),
                                               newerThan(Period::month),
                                               olderThan(Period::month),
                                               olderThan(Period::sixMonths),
                                               olderThan(Period::year)};
    return choices;
}

std::string ExplorerFilter::trimmed(std::string_view text) {
    // White space and line breaks of any script, read code point by code point.
    const auto isSpace = [&](std::int32_t at, UChar32& c, std::int32_t& next) {
        next = at;
        U8_NEXT(text.data(), next, static_cast<std::int32_t>(text.size()), c);
        // Malformed UTF-8 gives a negative code point, which counts as text and is therefore kept.
        return c >= 0 && u_isUWhiteSpace(c);
    };
    std::int32_t begin = 0;
    const auto size = static_cast<std::int32_t>(text.size());
    UChar32 c = 0;
    std::int32_t next = 0;
    while (begin < size && isSpace(begin, c, next))
        begin = next;
    std::int32_t end = begin;
    // Runs forward because code points vary in length, moving the end past each one that is not
    // white space. For "  a b " the start is 2 and the end goes to 3, then 5, which leaves "a b".
    // Text of nothing but white space keeps end at begin and gives "".
    for (std::int32_t at = begin; at < size;) {
        const bool space = isSpace(at, c, next);
        at = next;
        if (!space)
            end = at;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

ExplorerFilter ExplorerFilter::make(std::string_view query, std::set<LargeFileKind> kinds,
                                    std::optional<std::int64_t> minimumSize,
                                    std::optional<std::int64_t> maximumSize,
                                    std::optional<Modified> modified) {
    return ExplorerFilter{trimmed(query), std::move(kinds), minimumSize, maximumSize,
                          modified.value_or(Modified::any())};
}

const ExplorerFilter& ExplorerFilter::defaults() {
    static const ExplorerFilter filter;
    return filter;
}

// A bound of 0 counts as active, and so does a between condition with neither date set.
bool ExplorerFilter::isActive() const {
    return !query.empty() || !kinds.empty() || minimumSize || maximumSize ||
           modified.kind != Modified::Case::any;
}

std::optional<std::pair<double, double>>
ExplorerFilter::modifiedRange(std::chrono::system_clock::time_point now) const {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    const auto at = [](const std::optional<std::chrono::sys_seconds>& date, double otherwise) {
        return date ? static_cast<double>(date->time_since_epoch().count()) : otherwise;
    };
    switch (modified.kind) {
    case Modified::Case::any:
        return std::nullopt;
    case Modified::Case::olderThan:
        // At second 1,000,000, older than a week ends at 1,000,000 - 604,800 = 395,200.
        return std::pair{-infinity, seconds - static_cast<double>(length(modified.period))};
    case Modified::Case::newerThan:
        return std::pair{seconds - static_cast<double>(length(modified.period)), infinity};
    case Modified::Case::between:
        return std::pair{at(modified.start, -infinity), at(modified.end, infinity)};
    }
    return std::nullopt;
}

bool ExplorerFilter::admitsSize(std::int64_t allocated, bool sizeIsExact) const {
    if (minimumSize && allocated < *minimumSize)
        return false;
    // A size that is not exact can pass a minimum but fails whenever a maximum is set.
    return !maximumSize || (sizeIsExact && allocated <= *maximumSize);
}

bool ExplorerFilter::admitsDate(std::int64_t modifiedSeconds,
                                const std::optional<std::pair<double, double>>& range) {
    if (!range)
        return true;
    const auto m = static_cast<double>(modifiedSeconds);
    // The upper end is excluded. A time of 0 or less fails once a range exists, even one open at
    // the bottom.
    return modifiedSeconds > 0 && range->first <= m && m < range->second;
}

} // namespace kelvarin
