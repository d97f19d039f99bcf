#pragma once

// The length fields of a PSD file (version 1) hold 32 bits and its layer
// count 15. How large a document's fields come out depends on how its rows
// pack, known only once they are packed; but every row packs to at least one
// two-byte run per 128 pixels, so a document whose smallest possible encoding
// overflows a field is refused here, before anything is written. Documents
// that may fit are written, and each length is checked as it is patched in.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/Geometry.h"

class oZPSDLengthCheck {
 public:
  static constexpr std::size_t kMaxLayerCount = 32767;

  // Why `layerCount` layers of `size` pixels cannot make a PSD file; empty
  // when they may.
  static std::string problemWithDocument(plat::Size size, std::size_t layerCount);
  // False, with a log line naming the field, when `length` does not fit in it.
  static bool fitsLengthField(std::uint64_t length, const char* field);

  // The fewest bytes one packed channel of a layer takes, its header included.
  static std::uint64_t smallestChannelBytes(std::uint64_t width, std::uint64_t height);
};
