#pragma once

// The PSD pixels drawn by the GPU: each layer and each cast shadow through an
// image transformer onto a fresh target, the composite through the stack's
// flattening; every image is read back (waiting for the GPU) before it is
// handed on.

#include <memory>

#include "document/oZBlendInfo.h"
#include "io/export/oZPSDPixelSource.h"

class KPImageTransformer;
class KPMetalImage;

class oZPSDStackPixels : public oZPSDPixelSource {
 public:
  static constexpr int kPreviewSide = 1024;

  oZPSDStackPixels();
  ~oZPSDStackPixels() override;

  std::shared_ptr<oZImage> layerPixels(KPLayerStack& stack, int index, plat::Size size) override;
  std::shared_ptr<oZImage> castShadowPixels(KPLayerStack& stack, int index, plat::Size size) override;
  std::shared_ptr<oZImage> compositePixels(KPLayerStack& stack, bool preview) override;

 private:
  std::shared_ptr<oZImage> placedOnCanvas(const std::shared_ptr<KPMetalImage>& image,
                                          const oZBlendInfo& placement, plat::Size size, const char* what);

  // Made on first use and kept for the later layers.
  std::unique_ptr<KPImageTransformer> transformer_;
};
