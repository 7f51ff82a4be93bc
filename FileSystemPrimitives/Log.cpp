/*
 * Builds each message into one complete line and writes it to stderr under a process-wide lock;
 * debug messages are dropped unless KELVARIN_DEBUG turns them on.
 */
#include "FileSystemPrimitives/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace kelvarin {

namespace {
bool debugEnabled() {
    // The environment is looked up once, at the first debug message, so a later change to it has
    // no effect; unset, empty and "0" all mean off.
    static const bool enabled = [] {
        const char* value = std::getenv("KELVARIN_DEBUG");
        return value != nullptr && *value != '\0' && std::string_view(value) != "0";
    }();
    return enabled;
}
} // namespace

void logMessage(LogLevel level, std::string_view category, std::string_view message) {
    if (level == LogLevel::debug && !debugEnabled())
        return;
    static std::mutex mutex;
    const char* tag = level == LogLevel::error ? "error" : level == LogLevel::info ? "info" : "debug";
    std::string line;
    line.reserve(message.size() + category.size() + 48);
    line.append("kelvarin[").append(category).append("] ").append(tag).append(": ");
    line.append(message).push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace kelvarin
