#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class FragmentPass;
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
  // The columns pass reads the rows pass's layers when that gave several
  // outputs per fragment.
  std::shared_ptr<FragmentPass> passFor(uint32_t inLength, uint32_t outLength, bool horizontal,
                                        bool layeredInput);

  int lobes_;
  std::shared_ptr<GpuWorker> worker_;
  std::shared_ptr<FragmentPass> pass_;
  std::shared_ptr<FragmentPass> layeredPass_;
  std::shared_ptr<ScratchTexture> intermediate_;
  std::map<std::tuple<uint32_t, uint32_t, bool, bool>, std::shared_ptr<FragmentPass>> periodicPasses_;
};

}  // namespace plat::gpu
