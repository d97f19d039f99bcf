#pragma once

// JSON text to and from plat::Value. Integers stay integers and reals stay
// reals (1 and 1.0 read back as they were written); object keys keep their
// order. JSON has no data or date: data is written as a Base64 string and a
// date as an ISO-8601 UTC string ("2001-01-01T00:00:00Z"); both read back as
// strings. NaN and infinities have no JSON form and are refused.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace plat {

class Json {
 public:
  // Nested deeper than this is refused.
  static constexpr int kMaxDepth = 512;

  // Nothing (plus a log line) for text that is not JSON. Unsigned numbers
  // above the integer range become reals.
  static std::optional<Value> parse(std::string_view text);
  // Nothing (plus a log line) when the value holds a NaN or an infinity.
  static std::optional<std::string> serialize(const Value& value, bool pretty = false);
};

}  // namespace plat
