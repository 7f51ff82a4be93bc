#include "Features/Settings/InactivityPolicyDefaults.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/StoredValues.h"

#include <QDate>
#include <QTime>

namespace kelvarin::InactivityPolicyDefaults {

namespace {

using Date = InactivityPolicy::Date;

// "For ever" as the defaults hold it, as the rules' JSON writes it.
const QDateTime distantFuture(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);

// The clock's nanosecond ticks end in 2262: a later stored date ("for ever") reads as the last one.
Date fromMilliseconds(qint64 ms) {
    using Duration = Date::duration;
    constexpr auto perMs = std::chrono::duration_cast<Duration>(std::chrono::milliseconds(1)).count();
    Duration::rep ticks = 0;
    if (__builtin_mul_overflow(static_cast<Duration::rep>(ms), perMs, &ticks))
        return ms > 0 ? Date::max() : Date::min();
    return Date(Duration(ticks));
}

QDateTime storedDate(Date date) {
    if (date == Date::max())
        return distantFuture;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

InactivityPolicy load(const QSettings& defaults) {
    InactivityPolicy policy;
    const auto days = UserDefaults::integer(defaults, SettingsKeys::inactiveDays);
    policy.days = days && *days >= 1 ? *days : 90;
    if (const auto keep = UserDefaults::dictionary(defaults, SettingsKeys::keepActiveUntil)) {
        for (auto it = keep->begin(); it != keep->end(); ++it) {
            if (const auto date = UserDefaults::date(it.value())) {
                policy.keepActive.emplace(storedBytes(it.key()), fromMilliseconds(date->toMSecsSinceEpoch()));
            }
        }
    }
    if (const auto ignored = UserDefaults::stringArray(defaults, SettingsKeys::ignoredProjects)) {
        for (const QString& path : *ignored)
            policy.ignored.push_back(storedBytes(path));
    }
    return policy;
}

void save(const InactivityPolicy& policy, QSettings& defaults) {
    defaults.setValue(SettingsKeys::inactiveDays, static_cast<qint64>(policy.days));
    QVariantMap keep;
    for (const auto& [path, date] : policy.keepActive) {
        if (const auto text = storableText(path))
            keep.insert(*text, UserDefaults::dateValue(storedDate(date)));
    }
    defaults.setValue(SettingsKeys::keepActiveUntil, keep);
    QStringList ignored;
    for (const std::string& path : policy.ignored) {
        if (const auto text = storableText(path))
            ignored.append(*text);
    }
    defaults.setValue(SettingsKeys::ignoredProjects, ignored);
}

} // namespace kelvarin::InactivityPolicyDefaults
