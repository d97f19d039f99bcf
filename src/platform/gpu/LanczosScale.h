#pragma once

#include <memory>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class KernelProgram;
class ScratchTexture;

// Resamples the source over the whole destination with a separable Lanczos
// filter of `lobes` lobes (3 by default), widened when shrinking so that
// downscaling does not alias; edges repeat the edge pixel.
class LanczosScale {
 public:
  explicit LanczosScale(const std::shared_ptr<Device>& device, int lobes = 3);
  ~LanczosScale();

  int lobes() const { return lobes_; }
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination);

 private:
  int lobes_;
  std::shared_ptr<KernelProgram> program_;
  std::shared_ptr<ScratchTexture> intermediate_;
};

}  // namespace plat::gpu
