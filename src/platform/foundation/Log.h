#pragma once

// Diagnostics as plain lines ("Unexpected error : ..."), safe from any thread.
// Lines go to standard error unless a sink is installed (tests capture them).

#include <fmt/core.h>

#include <functional>
#include <string_view>
#include <utility>

namespace plat {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

void logMessage(LogLevel level, std::string_view message);

// Replaces the destination of log lines; an empty sink restores standard error.
void setLogSink(LogSink sink);

// Lines below this level are dropped; VORANDEL_LOG_LEVEL (debug, info,
// warning, error) sets it at start, Info by default.
void setLogLevel(LogLevel level);

template <typename... Args>
void logDebug(fmt::format_string<Args...> format, Args&&... args) {
  logMessage(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logInfo(fmt::format_string<Args...> format, Args&&... args) {
  logMessage(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logWarning(fmt::format_string<Args...> format, Args&&... args) {
  logMessage(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logError(fmt::format_string<Args...> format, Args&&... args) {
  logMessage(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace plat
