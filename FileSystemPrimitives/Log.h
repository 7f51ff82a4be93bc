#pragma once

#include <string_view>

namespace kelvarin {

// The engine's log: one line on stderr per message, tagged with the program's name and a category
// per area, the way the models' QLoggingCategory lines are.
enum class LogLevel { debug, info, error };

void logMessage(LogLevel level, std::string_view category, std::string_view message);

inline void logInfo(std::string_view category, std::string_view message) {
    logMessage(LogLevel::info, category, message);
}
inline void logError(std::string_view category, std::string_view message) {
    logMessage(LogLevel::error, category, message);
}
inline void logDebug(std::string_view category, std::string_view message) {
    logMessage(LogLevel::debug, category, message);
}

} // namespace kelvarin
