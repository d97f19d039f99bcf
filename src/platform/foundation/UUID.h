#pragma once

// Random (version 4) UUIDs. Their text is the upper-case 8-4-4-4-12 form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F") that names session folders and
// packages; parsing takes either case.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace plat {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero bits).
  UUID() = default;
  explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  // From a per-thread generator seeded by the operating system.
  static UUID random();
  // From the caller's generator, so tests get the same UUIDs for a seed.
  static UUID random(std::mt19937_64& generator);
  // Empty unless `text` is exactly 36 characters of 8-4-4-4-12 hex digits.
  static std::optional<UUID> parse(std::string_view text);

  std::string uuidString() const;
  const Bytes& bytes() const { return bytes_; }
  bool isNil() const { return bytes_ == Bytes{}; }

  auto operator<=>(const UUID&) const = default;

 private:
  Bytes bytes_{};
};

}  // namespace plat
