/*
 * Keeps one process-wide set of services, which before installation runs queued operations at once
 * on the caller's thread and refuses to open the history.
 */
#include "Features/Settings/SettingsServices.h"

namespace kelvarin {

namespace {

SettingsServices& installed() {
    static SettingsServices services{
        .enqueue = [](SettingsServices::Operation operation) { operation([] {}); },
        .openHistory = []() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
            return std::unexpected(std::string("The cleanup history is not available."));
        },
        .resetCrashReports = [] {},
    };
    return services;
}

} // namespace

void SettingsServices::installShared(SettingsServices services) {
    // Assigns into the same static object, so references from earlier shared() calls see the new
    // services.
    installed() = std::move(services);
}

const SettingsServices& SettingsServices::shared() {
    return installed();
}

} // namespace kelvarin
