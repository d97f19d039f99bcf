#pragma once

// The shape tool's pass: the current layer with the store's shape target
// (premultiplied, layer-sized) laid over it by source-over, alpha included,
// its coverage scaled by the float at fragment buffer 1 (always 1). Where
// the softened selection is opaque the shapes are left out; with no
// selection the base binds its cleared placeholder and they show
// everywhere. The base blurs the selection on the run's command buffer and
// makes its softened image again when the selection's size changes.
//
// The host's mask button stays off (supportsMask) although the base's
// selection handling is on.

#include <memory>

#include "gpu/KPFilterProjector.h"

class KPShapeFilter : public KPFilterProjector {
 public:
  // The fragment uniform block: the shapes' coverage factor.
  struct FragmentUniforms {
    float amount;
  };
  static_assert(sizeof(FragmentUniforms) == 4);
  static constexpr int kShapeTextureIndex = 1;
  static constexpr int kSelectionTextureIndex = 2;
  static constexpr int kPlaceholderSide = 2;

  explicit KPShapeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool shouldDoubleTapZoom() const override { return true; }
  bool isTypeProjected() const override { return true; }
  bool affectsAlpha() const override { return true; }
  bool supportsUndoRedo() const override { return true; }
  bool hasEraser() const override { return true; }
  bool handleSelection() const override { return true; }
  bool supportsMask() const override { return false; }
  int selectionTextureIndex() const override { return kSelectionTextureIndex; }
  std::optional<std::string> customLeftButton3() const override { return "deleteBin"; }
  std::string getFragmentShader() const override { return "shape_filter_fragment_shader"; }

  // The image bound for the shapes on the last run: the store's target, or
  // the cleared placeholder without one.
  const std::shared_ptr<KPMetalImage>& lastShapeImage() const { return lastShapeImage_; }

 protected:
  void initUniformBuffers() override;
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPShapeFilter"; }

 private:
  static std::shared_ptr<KPMetalImage> storeShapeTarget();

  std::shared_ptr<plat::gpu::Buffer> mFSUniforms;
  std::shared_ptr<KPMetalImage> mDummyTexture;
  std::shared_ptr<KPMetalImage> lastShapeImage_;
};
