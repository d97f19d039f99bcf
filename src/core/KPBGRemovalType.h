#pragma once

// The remote background-removal service in use: 0 none (the on-device
// automatic mask), 1 to 5 the remote services in the removal client's order.

#include <cstdint>
#include <optional>

enum class KPBGRemovalType : int32_t { None = 0, Service1, Service2, Service3, Service4, Service5 };

// Nothing for a number outside 0..5.
inline std::optional<KPBGRemovalType> KPBGRemovalTypeFromInt(int64_t value) {
  if (value < 0 || value > static_cast<int64_t>(KPBGRemovalType::Service5)) return std::nullopt;
  return static_cast<KPBGRemovalType>(value);
}
