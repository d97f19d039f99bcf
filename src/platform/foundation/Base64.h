#pragma once

// Standard Base64 (RFC 4648, with padding, no line breaks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Base64 {
 public:
  static std::string encode(std::span<const std::uint8_t> bytes);
  // Nothing for text that is not Base64 (wrong length, stray characters,
  // misplaced padding). Line breaks and spaces are skipped.
  static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
};

}  // namespace plat
