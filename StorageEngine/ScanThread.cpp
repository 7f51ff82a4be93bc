/*
 * Starts engine threads that set their own kernel name and nice level, log their start and then
 * run the body.
 */
#include "StorageEngine/ScanThread.h"

#include "FileSystemPrimitives/Log.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvarin {

namespace {
constexpr std::size_t platformNameLimit = 15;
constexpr int utilityNiceness = 10;
} // namespace

std::string platformThreadName(std::string_view name) {
    if (name.size() <= platformNameLimit)
        return std::string(name);
    constexpr std::string_view prefix = "StorageEngine.";
    std::string shortName(name);
    // "StorageEngine.scan.12" has 21 bytes and becomes "SE.scan.12" with 10; a result still over
    // 15 is cut at the end.
    if (name.starts_with(prefix))
        shortName = "SE." + std::string(name.substr(prefix.size()));
    if (shortName.size() > platformNameLimit)
        shortName.resize(platformNameLimit);
    return shortName;
}

std::jthread startThread(std::string name, ScanConfiguration::Priority priority, std::function<void()> body) {
    return std::jthread([name = std::move(name), priority, body = std::move(body)] {
        // Linux refuses a longer name outright instead of cutting it, so it is shortened first.
        pthread_setname_np(pthread_self(), platformThreadName(name).c_str());
        // Has to run inside the new thread, since gettid() names the calling one.
        if (priority == ScanConfiguration::Priority::utility) {
            // Per-thread nice level on Linux; failing to lower it only costs politeness.
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), utilityNiceness);
        }
        logDebug("scan", "thread " + name + " started (" + std::string(priorityName(priority)) + ")");
        body();
    });
}

} // namespace kelvarin
