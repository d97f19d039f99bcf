#pragma once

// The PSD pixels drawn by the GPU: each layer through an image transformer
// onto a fresh target, the composite through the stack's flattening; every
// image is read back (waiting for the GPU) before it is handed on.

#include <memory>

#include "io/export/oZPSDPixelSource.h"

class KPImageTransformer;

class oZPSDStackPixels : public oZPSDPixelSource {
 public:
  static constexpr int kPreviewSide = 1024;

  oZPSDStackPixels();
  ~oZPSDStackPixels() override;

  std::shared_ptr<oZImage> layerPixels(KPLayerStack& stack, int index, plat::Size size) override;
  std::shared_ptr<oZImage> compositePixels(KPLayerStack& stack, bool preview) override;

 private:
  // Made on first use and kept for the later layers.
  std::unique_ptr<KPImageTransformer> transformer_;
};
