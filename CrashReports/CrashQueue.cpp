/*
 * Keeps the pending reports as one JSON array text in the store given to the constructor. No list
 * is held in memory: add, remove and contains each start from load, which parses the text and
 * leaves out unreadable and expired elements, and the two changes write the whole list back
 * through save. Reading and writing back are separate store calls with no lock here, so changes
 * must not overlap.
 */
#include "CrashReports/CrashQueue.h"

#include "FileSystemPrimitives/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvarin {

std::vector<CrashReport> CrashQueue::load(Clock::time_point now) const {
    const auto text = store_.readPending();
    if (!text)
        return {};
    // The false turns exceptions off: malformed text comes back as a discarded value, which the
    // next test catches.
    const nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        logError("crashes", "Pending crash reports unreadable; treated as none");
        return {};
    }
    std::vector<CrashReport> reports;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto report = CrashReportCoding::fromStored(list[i]);
        if (!report) {
            // One bad element costs only itself, never the reports beside it.
            logError("crashes", "Pending crash report " + std::to_string(i) + " unreadable; dropped");
            continue;
        }
        // The limit is exclusive: a report exactly 604800 seconds old is left out.
        if (now - report->receivedAt < lifetime)
            reports.push_back(std::move(*report));
    }
    return reports;
}

void CrashQueue::add(const CrashReport& report, Clock::time_point now) {
    auto reports = load(now);
    std::erase_if(reports, [&](const CrashReport& pending) { return pending.id == report.id; });
    reports.push_back(report);
    // With 11 reports, end minus 10 is the second one, so just the first goes. A replaced report
    // was appended again and counts as newest.
    if (reports.size() > capacity)
        reports.erase(reports.begin(), reports.end() - static_cast<std::ptrdiff_t>(capacity));
    save(reports);
}

void CrashQueue::save(const std::vector<CrashReport>& reports) {
    if (reports.empty()) {
        store_.removePending();
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const CrashReport& report : reports)
        list.push_back(CrashReportCoding::stored(report));
    try {
        store_.writePending(list.dump());
    } catch (const nlohmann::json::exception&) {
        // A text that is not UTF-8 cannot be written as JSON: nothing is written.
    }
}

void CrashQueue::remove(const std::set<std::string>& ids, Clock::time_point now) {
    auto reports = load(now);
    // Expired reports leave the store here too, even when no id matches, because load has already
    // left them out.
    std::erase_if(reports, [&](const CrashReport& pending) { return ids.contains(pending.id); });
    save(reports);
}

void CrashQueue::clear() {
    store_.removePending();
}

bool CrashQueue::contains(const std::string& id, Clock::time_point now) const {
    const auto reports = load(now);
    return std::any_of(reports.begin(), reports.end(),
                       [&](const CrashReport& report) { return report.id == id; });
}

} // namespace kelvarin
