#pragma once

// Usage analytics, kept on this machine: each event is one JSON line
// {"time": <unix seconds>, "event": name, "parameters": {...}} appended to
// <Library>/Diagnostics/analytics.jsonl. Nothing leaves the machine. When
// the file passes kMaxFileBytes it is renamed to analytics.1.jsonl (replacing
// the older one), so the log cannot fill the disk. Safe from any thread.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace plat {

class Analytics {
 public:
  static constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

  // Parameters: a dictionary, or null for none. False (plus a log line) when
  // the event could not be stored.
  static bool logEvent(std::string_view name, const Value& parameters = Value());
  static std::filesystem::path logFilePath();
};

}  // namespace plat
