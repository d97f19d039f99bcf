#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class CommandBuffer;
class Texture;

// Copies a region of one texture to a place in another of the same pixel
// format, byte for byte, in order with the buffer's other work. False (and a
// log line) when the formats differ or a region falls outside its texture;
// nothing is then encoded.
bool encodeTextureRegionCopy(CommandBuffer& commandBuffer, const std::shared_ptr<Texture>& source,
                             const Region& region, const std::shared_ptr<Texture>& destination,
                             uint32_t destinationX, uint32_t destinationY);

}  // namespace plat::gpu
