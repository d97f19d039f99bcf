#pragma once

// A texture whose every texel tells its column and row apart from its
// neighbours', some of them less than opaque (premultiplied), so that a
// part of it read from the wrong place, a texel off or upside down, shows.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace testsupport {

inline std::shared_ptr<plat::gpu::Texture> patternTexture(plat::gpu::Device& device, uint32_t width,
                                                          uint32_t height, plat::gpu::PixelFormat format) {
  auto texture = device.newTexture({.pixelFormat = format,
                                    .width = width,
                                    .height = height,
                                    .usage = plat::gpu::TextureUsage::ShaderRead,
                                    .label = "pattern"});
  if (!texture) return nullptr;
  std::vector<uint8_t> texels(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* texel = &texels[(size_t(y) * width + x) * 4];
      const uint32_t alpha = (x + 2 * y) % 5 == 0 ? 170 : 255;
      texel[0] = uint8_t((x * 7 + y) % (alpha + 1));
      texel[1] = uint8_t((y * 11 + x / 3) % (alpha + 1));
      texel[2] = uint8_t(((x ^ y) * 3) % (alpha + 1));
      texel[3] = uint8_t(alpha);
    }
  }
  texture->replaceRegion({0, 0, width, height}, texels.data(), size_t(width) * 4);
  return texture;
}

}  // namespace testsupport
