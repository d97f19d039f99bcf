#pragma once

// The older text tool's pass: the current layer projected once into a
// canvas-sized image, and the store's painted text image (when there is
// one) blended over it with its placement textToolTextBlendInfo; without a
// painted image the layer shows alone. Runs on the canvas's quad.

#include <memory>

#include "gpu/KPFilterProjector.h"

class KPBlendProjector;
class KPLayerProjector;

class KPTextFilter : public KPFilterProjector {
 public:
  static constexpr int kDummyMaskSide = 16;

  using KPFilterProjector::KPFilterProjector;
  ~KPTextFilter() override;

  bool appliesOnBaseSizeImage() const override { return true; }
  bool affectsAlpha() const override { return true; }
  bool shouldDoubleTapZoom() const override { return true; }
  std::string passName() const override { return "KPTextFilter"; }

 protected:
  void doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override;

 private:
  std::shared_ptr<KPMetalImage> mIntermediateTarget;
  std::shared_ptr<KPMetalImage> mProjectedImage;
  std::shared_ptr<KPBlendProjector> mBlendProjector;
  std::shared_ptr<KPLayerProjector> mProjectorForCreation;
  std::shared_ptr<KPLayerProjector> mProjector;
  std::shared_ptr<KPMetalImage> mDummyMaskTarget;
};
