#include "Features/Settings/InactivityPolicyDefaults.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/StoredValues.h"

namespace kelvarin::InactivityPolicyDefaults {

InactivityPolicy load(const QSettings& defaults) {
    InactivityPolicy policy;
    const auto days = UserDefaults::integer(defaults, SettingsKeys::inactiveDays);
    policy.days = days && *days >= 1 ? *days : 90;
    if (const auto keep = UserDefaults::dictionary(defaults, SettingsKeys::keepActiveUntil)) {
        for (auto it = keep->begin(); it != keep->end(); ++it) {
            if (const auto date = UserDefaults::date(it.value())) {
                policy.keepActive.emplace(
                    storedBytes(it.key()),
                    InactivityPolicy::Date(std::chrono::milliseconds(date->toMSecsSinceEpoch())));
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
        if (const auto text = storableText(path)) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
            keep.insert(*text, UserDefaults::dateValue(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)));
        }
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
