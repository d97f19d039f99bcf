/*
 * Filters log lines by level and passes the rest to the installed sink or to standard error. The
 * level is atomic and read before the mutex is taken, so a dropped line never waits.
 */
#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/NeverDestroyed.h"

namespace plat {
namespace {

LogLevel levelFromEnvironment() {
  const char* name = std::getenv("VORANDEL_LOG_LEVEL");
  if (!name) return LogLevel::Info;
  if (std::strcmp(name, "debug") == 0) return LogLevel::Debug;
  if (std::strcmp(name, "warning") == 0) return LogLevel::Warning;
  if (std::strcmp(name, "error") == 0) return LogLevel::Error;
  // An unset or unmatched name means Info; the match is case-sensitive, so "DEBUG" gives Info too.
  return LogLevel::Info;
}

struct LogState {
  std::mutex mutex;
  LogSink sink;
  std::atomic<LogLevel> level{levelFromEnvironment()};
};

LogState& state() {
  static NeverDestroyed<LogState> instance;
  return *instance;
}

const char* prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "";
}

}  // namespace

void logMessage(LogLevel level, std::string_view message) {
  LogState& s = state();
  if (level < s.level.load()) return;
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    // The sink runs with the mutex held, so it must not log or replace the sink itself.
    s.sink(level, message);
    return;
  }
  // The precision passes the length because a string_view need not end in a NUL.
  std::fprintf(stderr, "vorandel %s: %.*s\n", prefix(level), int(message.size()), message.data());
}

void setLogSink(LogSink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

void setLogLevel(LogLevel level) {
  state().level.store(level);
}

}  // namespace plat
