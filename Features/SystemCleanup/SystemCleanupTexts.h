#pragma once

#include "Features/SystemCleanup/SystemCleanupReport.h"
#include "Features/ToolCards/DeveloperReport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>

namespace kelvarin::SystemCleanupTexts {

// The gate's line under its title, by the session's phase.
QString gateDetail(SystemCleanup::Phase phase);
// "7 days" and "30 days": the built-in retention policy's logs and installers.
QString logsKeptFor();
QString installersKeptFor();
// The four group names in their fixed order.
QStringList groupNames();
// The list's note; on Linux it also says no local snapshots are listed.
QString listNote();

// The head of the page: "total", "safe", "check", "keep" as byte texts, and "isIncomplete".
QVariantMap facts(const DeveloperReport& shown, bool isIncomplete);

// "…" while loading, "Unknown", else the count grouped as the locale groups numbers.
QString snapshotCount(const SystemCleanup::Snapshots& snapshots);
// The oldest dated snapshot, abbreviated date and time of day in the locale; "–" without one.
QString snapshotOldest(const SystemCleanup::Snapshots& snapshots, const char* locale,
                       const std::optional<std::string>& timeZone = std::nullopt);

} // namespace kelvarin::SystemCleanupTexts
