#pragma once

// An image's RGBA8 pixels copied to memory, rows packed (width x 4 bytes).

#include <cstdint>
#include <memory>
#include <span>

class KPMetalImage;

namespace plat::graphics {
class Image;
}

namespace KPMetalImageReadback {

// Fills `out`, which must hold exactly width x height x 4 bytes; for images
// other than pixel-buffer ones it first waits for all GPU work committed
// before. False (and a log line) without a texture, for a format other than
// RGBA8, a buffer of another size or a refused read.
bool readRGBA8(const std::shared_ptr<KPMetalImage>& image, std::span<uint8_t> out);

// The pixels as they are stored (straight RGBA8) in a picture of their own,
// read straight into it. Null on the failures above.
std::shared_ptr<plat::graphics::Image> picture(const std::shared_ptr<KPMetalImage>& image);

}  // namespace KPMetalImageReadback
