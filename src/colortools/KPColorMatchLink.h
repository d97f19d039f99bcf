#pragma once

// Lets the layer panel's "Match layer color" recolour through
// KPColorMatcher, one new matcher per request. A seed makes every
// match repeatable (tests); without one the colour model samples afresh.

#include <cstdint>
#include <optional>

class KPColorMatchLink {
 public:
  static void install(std::optional<uint32_t> seed = std::nullopt);
};
