#pragma once

// The floor of a GPU pass: a pass over the whole target that samples the texel
// under each pixel from each input once and writes their sum, the least any
// pass reading those inputs into that target costs on this GPU. The inputs
// are sampled unfiltered at interpolated coordinates rather than fetched at
// the fragment's own: llvmpipe runs that form through its faster path.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"

namespace benchfloor {

class FloorPass {
 public:
  // Null when the program does not build, with the reason in `error`.
  static std::unique_ptr<FloorPass> create(const std::shared_ptr<plat::gpu::Device>& device, size_t inputs,
                                           std::string& error);

  // The pass over `target`, of the size of the inputs, one read of each;
  // only inside `region` (pixels from the top-left) when one is given.
  void encode(plat::gpu::CommandBuffer& commandBuffer,
              const std::vector<std::shared_ptr<plat::gpu::Texture>>& inputs,
              const std::shared_ptr<plat::gpu::Texture>& target,
              std::optional<plat::gpu::Region> region = std::nullopt) const;

  explicit FloorPass(std::shared_ptr<plat::gpu::RenderPipelineState> pipeline);

 private:
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
};

}  // namespace benchfloor
