#pragma once

#include "Rules/InactivityPolicy.h"

#include <QSettings>

namespace kelvarin::InactivityPolicyDefaults {

// "developer.inactiveDays" (a missing value or one below 1 reads as 90), "developer.keepActiveUntil"
// (path -> date; values that are not dates dropped) and "developer.ignoredFolders" (paths).
InactivityPolicy load(const QSettings& defaults);
// Writes the three keys; paths that are not valid UTF-8 cannot be stored as JSON text and are left out.
void save(const InactivityPolicy& policy, QSettings& defaults);

} // namespace kelvarin::InactivityPolicyDefaults
