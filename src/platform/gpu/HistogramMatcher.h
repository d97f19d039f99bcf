#pragma once

#include <memory>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class KernelProgram;

// Reshapes an image's channels so that their histograms follow desired ones.
// encodeTransform derives, per channel, the map from each source level to the
// lowest level whose desired cumulative share reaches the source's cumulative
// share at that level; encode applies the last transform encoded before it.
// Histograms are ImageHistogram's layout.
class HistogramMatcher {
 public:
  explicit HistogramMatcher(const std::shared_ptr<Device>& device);
  ~HistogramMatcher();

  bool encodeTransform(const std::shared_ptr<CommandBuffer>& commandBuffer,
                       const std::shared_ptr<Buffer>& sourceHistogram,
                       const std::shared_ptr<Buffer>& desiredHistogram);
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination);

 private:
  std::shared_ptr<Buffer> table_;
  std::shared_ptr<KernelProgram> transformProgram_;
  std::shared_ptr<KernelProgram> applyProgram_;
};

}  // namespace plat::gpu
