#pragma once

// PNG encoding of straight RGBA8 pixels on every core. The rows are cut
// into bands of about a megabyte; each band is filtered (per row, the filter
// whose output has the least absolute sum, as libpng chooses) and deflated
// on its own, its stream ended on a byte boundary by a sync flush. The bands
// joined in order are one zlib stream, which any PNG decoder reads; the
// bands and so the bytes do not depend on the number of cores.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

class PngEncoder {
 public:
  // Takes each chunk of the file in order; false stops the encoding.
  using Sink = std::function<bool(std::span<const uint8_t>)>;

  // The file: signature, header, an sRGB chunk (the pixels are sRGB), the
  // pixels, the end. False (and a log line) for an empty image, a sink that
  // refused or a deflate error.
  static bool encode(const graphics::Image& image, const Sink& sink);
  static std::optional<std::vector<uint8_t>> encodeToMemory(const graphics::Image& image);
};

}  // namespace plat::imageio
