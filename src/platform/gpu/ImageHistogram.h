#pragma once

#include <memory>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class KernelProgram;

// Counts the 256-bin histograms of the red, green, blue and alpha channels
// into a buffer: 4 x 256 unsigned 32-bit counters, red first. A channel value
// v (0 to 1) falls in bin min(255, floor(v x 256)), so 8-bit value b in bin b.
class ImageHistogram {
 public:
  static constexpr size_t kBins = 256;
  static constexpr size_t kHistogramBytes = 4 * kBins * sizeof(uint32_t);

  explicit ImageHistogram(const std::shared_ptr<Device>& device);
  ~ImageHistogram();

  // Overwrites kHistogramBytes of `histogram` from `offset`.
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Buffer>& histogram, size_t offset = 0);

 private:
  std::shared_ptr<KernelProgram> program_;
};

}  // namespace plat::gpu
