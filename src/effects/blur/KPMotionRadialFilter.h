#pragma once

// Zoom blur's pass: the prepared input (its hidden part continued from the
// blurred part, the layer's alpha kept) averaged along streaks towards the
// centre ("Zoom") or along arcs around it ("Spin"), beyond a ring of radius
// sampleDist (in layer widths) inside which nothing moves; composed with
// the layer as motion blur composes it. Projected, on the half image; the
// eraser selection at texture 2; colour and alpha are written.

#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"
#include "effects/blur/MotionBlurBlocks.h"

class KPMotionRadialFilter : public KPColorToolFilter {
 public:
  explicit KPMotionRadialFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  bool isTypeProjected() const override { return true; }
  bool worksOnHalfImage() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string getFragmentShader() const override { return "motion_radial_filter_fragment_shader"; }

  // The values from the last dictionary, else the store.
  motionblocks::RadialValues values() const;

  void createInPaintedImageForImageIsForeground(const std::shared_ptr<KPMetalImage>& image,
                                                bool isForeground);
  const std::shared_ptr<KPMetalImage>& inPaintedImage() const { return mInPainted.image(); }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPMotionRadialFilter"; }

 private:
  KPSubjectAwareBlurInput mInPainted{KPSubjectAwareBlurInput::Alpha::kRestored};
};
