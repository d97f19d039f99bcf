#pragma once

// Motion blur's pass: the prepared input (its hidden part continued from the
// blurred part, the layer's alpha kept) averaged along the step, then either
// the subject smeared over the layer (foreground) or the layer's surroundings
// blurred under the sharp subject (background). Projected pass; the eraser
// selection at texture 2; colour and alpha are written.

#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"
#include "effects/blur/MotionBlurBlocks.h"

class KPMotionLinearFilter : public KPColorToolFilter {
 public:
  explicit KPMotionLinearFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  bool isTypeProjected() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string getFragmentShader() const override { return "motion_linear_filter_fragment_shader"; }

  // The block from the last dictionary, else the store.
  MotionLinearFSBuffer makeBlock() const;
  bool isForeground() const;

  void createInPaintedImageForImageIsForeground(const std::shared_ptr<KPMetalImage>& image,
                                                bool isForeground);
  const std::shared_ptr<KPMetalImage>& inPaintedImage() const { return mInPainted.image(); }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPMotionLinearFilter"; }

 private:
  KPSubjectAwareBlurInput mInPainted{KPSubjectAwareBlurInput::Alpha::kRestored};
};
