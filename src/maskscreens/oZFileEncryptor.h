#pragma once

// The scrambling of mask and project packages: the first 2048 bytes of the
// file (all of it when shorter) are exclusive-ored with a one-byte key, in
// place. The operation is its own inverse, so decrypting is the same call.
// Every writer and reader of a package kind must use that kind's key.
// Safe from any thread for different files.

#include <cstddef>
#include <cstdint>
#include <filesystem>

class oZFileEncryptor {
 public:
  static constexpr std::size_t kScrambledBytes = 2048;
  static constexpr std::int8_t kMaskPackageKey = 0x5B;
  static constexpr std::int8_t kProjectPackageKey = 0x2D;

  // False (and the file untouched) when it cannot be opened for reading and
  // writing or its head cannot be read or written back whole.
  static bool encryptFileWithKey(const std::filesystem::path& path, std::int8_t key);
  static bool decryptFileWithKey(const std::filesystem::path& path, std::int8_t key) {
    return encryptFileWithKey(path, key);
  }
};
