#pragma once

#include "CrashReports/CrashReport.h"

#include <string>
#include <vector>

namespace kelvarin::test {

// A report as the queue keeps it, told apart by its id and date.
inline CrashReport crashReport(const std::string& id, CrashReport::Clock::time_point receivedAt) {
    CrashReport report;
    report.id = id;
    report.build = "7";
    report.os = "Linux 6.1";
    report.arch = "x86_64";
    report.signal = 11;
    report.receivedAt = receivedAt;
    return report;
}

inline std::vector<std::string> reportIds(const std::vector<CrashReport>& reports) {
    std::vector<std::string> ids;
    for (const auto& report : reports)
        ids.push_back(report.id);
    return ids;
}

} // namespace kelvarin::test
