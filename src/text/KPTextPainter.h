#pragma once

// The older text painter: a white text image (coverage in its alpha) drawn
// onto a target in the text colour or a tile texture, over a blurred copy
// of itself as shadow, in one pass of "text_painter_vertex_shader" and
// "text_painter_fragment_shader". The shadow image is made when the text is
// set and again when the blur changes; the tile when its index changes.
// One painting in flight; main thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class Semaphore;
}
namespace plat::gpu {
class RenderPipelineState;
class SamplerState;
}  // namespace plat::gpu
class KPBlurTool;
class KPMetalImage;

// The fragment block at buffer 0.
struct KPTextPainterUniforms {
  float textColor[4];
  float shadowColor[4];
  // Texture-coordinate units.
  float shadowOffset[2];
  float shadowOpacity;
  // 0 colour, 1 tile texture.
  float useTexture;
};
static_assert(sizeof(KPTextPainterUniforms) == 48, "the shader's block is 48 bytes");

class KPTextPainter {
 public:
  // Shadow images are fitted into this side.
  static constexpr int kShadowMaxSide = 2048;
  // The blur's radius per unit of shadowBlurRadius.
  static constexpr float kBlurScale = 5;
  // The shadow offset's reach per unit away from 0.5, in shadow pixels.
  static constexpr double kOffsetReach = 64;

  KPTextPainter();
  ~KPTextPainter();
  KPTextPainter(const KPTextPainter&) = delete;
  KPTextPainter& operator=(const KPTextPainter&) = delete;

  // The block for these values: the text colour (white without one), the
  // shadow colour (the text colour's without one), the offset over the
  // blurred image's size and the texture flag.
  static KPTextPainterUniforms uniformsFor(const std::optional<plat::graphics::Color>& textColor,
                                           const std::optional<plat::graphics::Color>& shadowColor,
                                           plat::Point shadowOffset, plat::Size blurredSize,
                                           float shadowOpacity, int32_t tileTextureIndex);
  KPTextPainterUniforms uniforms() const;

  const std::shared_ptr<KPMetalImage>& text() const { return text_; }
  // Stores the image and, when there is one, makes its shadow.
  void setText(std::shared_ptr<KPMetalImage> image);
  void loadTextureForIndex(int32_t index);
  void createShadowImage();
  // Clears the target and paints the text with its shadow.
  void paintTextOn(const std::shared_ptr<KPMetalImage>& target);

  std::optional<plat::graphics::Color> textColor;
  std::optional<plat::graphics::Color> shadowColor;
  bool drawShadow = false;
  plat::Point shadowOffset{0.5, 0.5};
  float shadowBlurRadius = 0;
  float shadowOpacity = 0;
  int32_t tileTextureIndex = -1;
  float lastBlurRadius = 0;
  float lastTileIndex = -1;

  const std::shared_ptr<KPMetalImage>& shadowImage() const { return blurredShadow_; }
  const std::shared_ptr<KPMetalImage>& tileImage() const { return tile_; }
  bool hasPipeline() const { return pipeline_ != nullptr; }

 private:
  std::shared_ptr<KPMetalImage> text_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::Semaphore> inFlight_;
  std::unique_ptr<KPBlurTool> blur_;
  std::shared_ptr<KPMetalImage> shadowSource_;
  std::shared_ptr<KPMetalImage> blurredShadow_;
  std::shared_ptr<KPMetalImage> tile_;
};
