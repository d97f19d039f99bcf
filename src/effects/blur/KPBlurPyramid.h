#pragma once

// The four blur levels the focus and vignette passes mix through
// the blur map: a source blurred with radius r/4, r/2, 3r/4 and r into
// images of the source's size, encoded again only when r moves by more than
// 0.05 pixels. Levels that blur a copy reduced by one factor share that copy.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"

class KPBlurTool;
class KPMetalImage;

namespace plat::gpu {
class CommandBuffer;
class GaussianBlur;
class RenderCommandEncoder;
}  // namespace plat::gpu

class KPBlurPyramid {
 public:
  static constexpr double kRadiusTolerance = 0.05;
  using Levels = std::array<std::shared_ptr<KPMetalImage>, 4>;

  KPBlurPyramid();
  ~KPBlurPyramid();

  // New, empty levels of `size`; the next encode runs whatever the radius.
  void makeLevels(plat::Size size);
  // Whether a blur with `radius` would change the levels.
  bool needsRadius(float radius) const;
  // Blurs `source` into the four levels on `commandBuffer`.
  void encode(const std::shared_ptr<KPMetalImage>& source, float radius,
              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // Binds the levels at fragment textures first .. first + 3, `fallback`
  // where a level is missing.
  void bindLevels(plat::gpu::RenderCommandEncoder& encoder, uint32_t first,
                  const std::shared_ptr<KPMetalImage>& fallback) const;

  const Levels& levels() const { return levels_; }
  double lastRadius() const { return lastRadius_; }
  // How many times the levels were blurred.
  int encodeCount() const { return encodeCount_; }

 private:
  // Whether the level's blur runs on a kept kernel, whose intermediate
  // images are allocated once; false where the blur tool's own path is
  // needed.
  bool keepsBlur(size_t level, const std::shared_ptr<KPMetalImage>& source,
                 const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) const;
  // The level's kept blur, set to `sigma`.
  plat::gpu::GaussianBlur* keptBlur(size_t level, float sigma);

  Levels levels_;
  double lastRadius_ = 0;
  bool fresh_ = true;
  int encodeCount_ = 0;
  std::unique_ptr<KPBlurTool> blurTool_;
  std::array<std::unique_ptr<plat::gpu::GaussianBlur>, 4> blurs_;
};
