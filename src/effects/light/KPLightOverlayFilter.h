#pragma once

// "Lights": a light texture (leak, flare, aurora or bokeh) laid over the
// layer. Projected pass; the vertex stage maps layer coordinates into the
// texture (its own proportions kept, centred on the offset, turned by the
// angle, sized by 1 / invScale), the fragment stage screens the light onto
// the layer at `amount` and, with `modifyAlpha` 1, lets it raise the alpha;
// where the eraser selection (texture 2, bound by the base) is opaque the
// layer stays. Outside the texture nothing is added.
//
// Textures 1..5 of each category ship with the program (resources/lights);
// the others come with the "light_textures" pack (plat::media). A missing
// pack is fetched only when one of its textures is asked for: meanwhile the
// light is a transparent 8 x 8 dummy and the screen says "Loading..." with
// the progress, "Internet not available" (offline), or shows the alert
// "Error Occurred" once the fetch failed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "colortools/KPColorToolFilter.h"

class oZImage;

class KPLightTextureResources;

struct KPLightOverlayVSUniforms {
  float aspect[2];
  float offset[2];
  float angle;
  float invScale;
};
static_assert(sizeof(KPLightOverlayVSUniforms) == 24);

struct KPLightOverlayFSUniforms {
  float amount;
  float modifyAlpha;
};
static_assert(sizeof(KPLightOverlayFSUniforms) == 8);

class KPLightOverlayFilter : public KPColorToolFilter {
 public:
  static constexpr int kCategoryCount = 4;
  static constexpr int kMaxTextureSide = 2048;
  static constexpr int kDummySide = 8;
  static constexpr uint32_t kVertexUniformIndex = 4;

  explicit KPLightOverlayFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool isTypeProjected() const override { return true; }
  bool affectsAlpha() const override { return true; }
  bool shouldDoubleTapZoom() const override { return false; }
  int selectionTextureIndex() const override { return 2; }
  std::string getVertexShader() const override { return "light_overlay_filter_vertex_shader"; }
  std::string getFragmentShader() const override { return "light_overlay_filter_fragment_shader"; }

  // "light_leak3" for category 0, index 2; empty outside 0..3.
  static std::string textureName(int category, int index);
  // 26 flares, 25 of the others.
  static int textureCount(int category);
  static KPLightOverlayVSUniforms makeVertexBlock(plat::Size textureSize, plat::Size inputSize,
                                                  plat::Point offset, float angle, float scale);
  KPLightOverlayVSUniforms vertexBlockFor(plat::Size textureSize, plat::Size inputSize) const;
  KPLightOverlayFSUniforms fragmentBlock() const;

  // The texture's pixels at most kMaxTextureSide on the longer side; the
  // transparent dummy when it is missing or not downloaded yet.
  std::shared_ptr<oZImage> loadImageForCatagoryAndIndex(int category, int index);

  const std::shared_ptr<KPLightTextureResources>& resources() const { return resources_; }
  const std::shared_ptr<KPMetalImage>& lightTexture() const { return mLightTexture; }
  int lastCatagory() const { return lastCatagory_; }
  int lastIndex() const { return lastIndex_; }

 protected:
  void initUniformBuffers() override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLightOverlayFilter"; }

 private:
  void updateLightTexture();

  std::shared_ptr<plat::gpu::Buffer> mVSUniforms;
  std::shared_ptr<KPMetalImage> mLightTexture;
  std::shared_ptr<oZImage> mDummyTexture;
  std::shared_ptr<KPLightTextureResources> resources_;
  int lastCatagory_ = 0;
  int lastIndex_ = -1;
};
