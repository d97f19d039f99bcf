#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class FragmentPass;
class ScratchTexture;

// Dilations (or erosions) of one source by several flat shapes at once, each
// as Morphology's with that probe (odd sides up to Morphology::kMaxSide, row
// by row from the top, 0 inside the shape and 1 outside; pixels outside the
// image take no part). The source is padded once by the largest radii and its
// table of square extremes (sides 1, 2, 4, ... up to the largest a shape
// needs) built once; each shape then takes one pass reading the squares that
// cover it, so several sizes of one aperture cost one table and their covers.
class ShapeMorphology {
 public:
  struct Shape {
    uint32_t width;
    uint32_t height;
    std::vector<float> probe;
  };

  // Null (and a log line) for no shapes, an even or oversized side, a short
  // probe or a value other than 0 and 1.
  static std::unique_ptr<ShapeMorphology> create(const std::shared_ptr<Device>& device, bool erode,
                                                 const std::vector<Shape>& shapes);
  ~ShapeMorphology();

  // Shape k into destinations[k]; all of the source's size, the
  // destinations with ShaderWrite usage.
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::vector<std::shared_ptr<Texture>>& destinations);

 private:
  ShapeMorphology(const std::shared_ptr<Device>& device, bool erode, const std::vector<Shape>& shapes);

  std::shared_ptr<GpuWorker> worker_;
  int32_t radiusX_ = 0;
  int32_t radiusY_ = 0;
  int32_t maxLevel_ = 0;
  std::shared_ptr<FragmentPass> padPass_;
  std::shared_ptr<FragmentPass> levelPass_;
  std::vector<std::shared_ptr<FragmentPass>> shapePasses_;
  std::shared_ptr<ScratchTexture> levels_;
};

}  // namespace plat::gpu
