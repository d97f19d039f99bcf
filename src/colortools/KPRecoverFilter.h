#pragma once

// Recover's pass. On the CPU: the input's luminance blurred twice, wide and
// narrow (radii proportional to the input's longer side), redone only when
// the wide radius changes, that is when the input's size does; and a lookup
// of an exposure curve (R) and a darkening curve (G), rebuilt only when the
// shadow or highlight value changes. Every render writes the block and binds
// the blurs at texture 1 (A wide, B narrow) and the lookup at 2.

#include <cstddef>
#include <memory>
#include <utility>

#include "colortools/KPEraserProgramFilter.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "gpu/KPTexelAlignedInput.h"

class oZCurve;

struct RecoverFilterFSUniform {
  float shadow3;
  float highlight3;
  float details;
};
static_assert(sizeof(RecoverFilterFSUniform) == 12);
static_assert(offsetof(RecoverFilterFSUniform, details) == 8);

class KPRecoverFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  explicit KPRecoverFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPRecoverFilter() override;

  int selectionTextureIndex() const override { return 3; }
  std::string erasableShader() const override { return "recover_filter_fragment_shader"; }

  // Wide and narrow radius for an input of `size` at the preview resolution.
  static std::pair<int, int> blurRadiiFor(plat::Size size, int previewResolution);
  // The stack blur of `image` (radius 1..254) with its rows, then its
  // columns, shared among all cores; the same bytes as oZImage8Bit::stackBlur.
  static void stackBlurOnAllCores(oZImage8Bit& image, int radius);
  static oZCurve getCurveForExposure(float x);
  static oZCurve getCurveForDarken(float x);

  void createBlurImageWithRadius1Radius2(const std::shared_ptr<KPMetalImage>& input, int wide, int narrow);
  // The dictionary's "recover...Amount" numbers, else the store's values.
  struct Values {
    float shadow, highlight, details;
  };
  Values values() const;
  // 0.85 x shadow and highlight.
  std::pair<float, float> getShadowHighlights() const;
  void prepareLookupTable();
  RecoverFilterFSUniform makeBlock() const;

  const oZImage& blurredImage24Bit() const { return blurredImage24Bit_; }
  const oZImage& lookupTable() const { return mLookupTable; }
  int blurRadius() const { return blurRadius_; }
  // How often the blurs, the luminance read-back and the lookup have been
  // made (a test's counting hooks).
  int blurBuilds() const { return blurBuilds_; }
  int luminanceReads() const { return luminanceReads_; }
  int lookupBuilds() const { return lookupBuilds_; }

 protected:
  void preprocess(const std::shared_ptr<KPMetalImage>& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPRecoverFilter"; }

 private:
  oZImage8Bit blurSource_;
  oZImage8Bit blurredImage_;
  oZImage blurredImage24Bit_;
  std::shared_ptr<KPMetalImage> mBlurredImage;
  int blurRadius_ = 0;
  oZImage mLookupTable;
  std::shared_ptr<KPMetalImage> mLookupImage;
  float mLastLighten = 0, mLastDarken = 0;
  int blurBuilds_ = 0, luminanceReads_ = 0, lookupBuilds_ = 0;
};
