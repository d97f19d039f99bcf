#pragma once

#include <memory>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class KernelProgram;

// Exact Euclidean distance transform: each destination pixel receives the
// distance in pixels to the nearest source pixel whose first channel is not
// zero (0 on such pixels). With no such pixel at all every distance is the
// largest finite half float, 65504. Destinations are R16Float or R32Float
// with ShaderWrite usage, of the source's size.
class DistanceTransform {
 public:
  static constexpr float kNoSeedDistance = 65504.0f;

  explicit DistanceTransform(const std::shared_ptr<Device>& device);
  ~DistanceTransform();

  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination);

 private:
  std::shared_ptr<KernelProgram> columns_;
  std::shared_ptr<KernelProgram> rows_;
};

}  // namespace plat::gpu
