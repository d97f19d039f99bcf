#pragma once

// The cloud file store, kept on this machine: an upload writes the bytes
// atomically to <Library>/CloudStore/<remotePath>. Nothing leaves the
// machine. The remote path is a relative path of plain names: an absolute
// path, a ".." component or an empty name is refused, so an upload can never
// write outside the store. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace plat {

class CloudStore {
 public:
  static bool upload(std::string_view remotePath, std::span<const std::uint8_t> bytes);
  static std::filesystem::path storeDirectory();
  // Where an upload of remotePath lands; nothing when the path is refused.
  static std::optional<std::filesystem::path> localPathFor(std::string_view remotePath);
};

}  // namespace plat
