#pragma once

#include "Features/Overview/ReclaimReport.h"
#include "Features/Overview/SystemDataReport.h"

#include <QString>

#include <cstdint>

// What the Overview says about its two reports, in the same words wherever they show.
namespace kelvarin::ReportTexts {

QString tierTitle(ReclaimReport::Tier tier);
// The reclaim fact's number: what Safe to clean rules free, "+" for a lower bound.
QString reclaimValue(const ReclaimReport& report);
// "Xcode build data, 3 projects. Safe to clean. <impact>"
QString groupSummary(const ReclaimReport::Group& group);
// "3 projects", by the catalog noun of the group's rule.
QString entryCount(const ReclaimReport::Group& group);

QString kindTitle(SystemDataReport::Kind kind);
QString kindSymbol(SystemDataReport::Kind kind);
QString valueText(const SystemDataReport::Part& part);
QString explanation(const SystemDataReport::Part& part);
QString snapshotCountText(std::int64_t count);
QString summary(const SystemDataReport::Part& part);
QString totalText(const SystemDataReport& report);

// A path as the card shows it: the home folder and what lies below it start with "~". Compared
// as exact bytes, so a lookalike folder ("/home/ann2" for "/home/ann") is shown whole.
QString shownPath(const std::string& path, const std::string& home);

} // namespace kelvarin::ReportTexts
