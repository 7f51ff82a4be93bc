/*
 * Turns the page's phase, report and snapshots into the texts and the map of values it displays.
 * Fixed wording goes through the shared text lookup, while sizes, counts and dates go through
 * their own formatters. Each call works its answer out afresh, so a caller has to ask again after
 * the data changes.
 */
#include "Features/SystemCleanup/SystemCleanupTexts.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Settings/SettingsDates.h"
#include "Rules/RetentionPolicy.h"
#include "Rules/SystemCleanupLabels.h"

#include <QLocale>

#include <chrono>

namespace kelvarin::SystemCleanupTexts {

QString gateDetail(SystemCleanup::Phase phase) {
    // Without a default label, compilers that check enum switches can warn when a phase is added.
    // The phases that break share the text after the switch.
    switch (phase) {
    case SystemCleanup::Phase::idle:
        return Texts::text("Caches, logs, temporary files and installers");
    case SystemCleanup::Phase::scanning:
        return Texts::text("Groups appear at map complete");
    case SystemCleanup::Phase::done:
    case SystemCleanup::Phase::stopped:
    case SystemCleanup::Phase::failed:
    case SystemCleanup::Phase::updating:
        break;
    }
    return Texts::text("Matching the groups");
}

QString logsKeptFor() {
    return Texts::counted("%lld days", RetentionPolicy::standard().logs);
}

QString installersKeptFor() {
    return Texts::counted("%lld days", RetentionPolicy::standard().installers);
}

QStringList groupNames() {
    QStringList names;
    // A key without a label is skipped, so the list can be shorter than the key table and a
    // position in it need not match the key's. The temporary string gives the lookup a
    // null-terminated pointer that lasts until the statement ends.
    for (const std::string_view key : systemCleanupGroupKeys)
        if (const auto label = systemCleanupGroupLabel(key))
            names.push_back(Texts::text(std::string(label->name).c_str()));
    return names;
}

QString listNote() {
    return Texts::text("Only folders a KELVARIN rule recognizes are offered. Items go to the Trash, so you "
                       "can put them back.");
}

QVariantMap facts(const DeveloperReport& shown, bool isIncomplete) {
    // The figures are summed from the report passed in, so entries already taken out of it do not
    // count.
    return {
        {"total", SizeTexts::formatBytes(DeveloperReport::totalBytes(shown.tools))},
        {"safe", SizeTexts::formatBytes(DeveloperReport::bytesOfKind(DeveloperClass::safe, shown.tools))},
        {"check", SizeTexts::formatBytes(DeveloperReport::bytesOfKind(DeveloperClass::check, shown.tools))},
        {"keep", SizeTexts::formatBytes(DeveloperReport::bytesOfKind(DeveloperClass::keep, shown.tools))},
        {"isIncomplete", isIncomplete},
    };
}

QString snapshotCount(const SystemCleanup::Snapshots& snapshots) {
    switch (snapshots.kind) {
    case SystemCleanup::Snapshots::Kind::loading:
        return QStringLiteral("\u2026");
    case SystemCleanup::Snapshots::Kind::unknown:
        return Texts::text("Unknown");
    case SystemCleanup::Snapshots::Kind::dates:
        break;
    }
    // Undated snapshots count too: two dated and one undated give 3. An empty list gives 0, which
    // stays distinct from "Unknown".
    return QLocale().toString(static_cast<qlonglong>(snapshots.dates.size()));
}

QString snapshotOldest(const SystemCleanup::Snapshots& snapshots, const char* locale,
                       const std::optional<std::string>& timeZone) {
    const auto oldest = snapshots.oldest();
    // Covers loading, unknown and a list in which no snapshot has a date.
    if (!oldest)
        return QStringLiteral("\u2013");
    // Converting to a double duration gives seconds whatever the clock's tick, and keeps the
    // fraction: 1500 ms becomes 1.5.
    const double seconds = std::chrono::duration<double>(oldest->time_since_epoch()).count();
    return QString::fromStdString(SettingsDates::abbreviatedDate(seconds, locale, timeZone) + ", " +
                                  SettingsDates::timeOfDay(seconds, locale, timeZone));
}

} // namespace kelvarin::SystemCleanupTexts
