#pragma once

// Colour range's pass: on every render a 256-entry hue lookup (bytes R, G, B
// the saturation, hue and intensity values, byte A each hue's membership in
// the range around the dial's hue, or outside it when inverted), uploaded
// when it changed, at texture 2; once per filter a copy of the input no longer
// than 1024 pixels a side, blurred at radius 10, at texture 3. All values come
// from the store. The block carries the lookup's changes, the same in every
// entry, ready for the pass: half the hue's, the saturation's and the
// intensity's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "colortools/KPColorToolMath.h"
#include "colortools/KPEraserProgramFilter.h"
#include "colortools/KPLookupTexture.h"
#include "core/oZImage.h"
#include "gpu/KPTexelAlignedInput.h"

struct ColorRangeFilterFSUniform {
  float halfHueChange;
  float saturationChange;
  float intensityChange;
  float unused;
};
static_assert(sizeof(ColorRangeFilterFSUniform) == 16);
static_assert(offsetof(ColorRangeFilterFSUniform, saturationChange) == 4);
static_assert(offsetof(ColorRangeFilterFSUniform, intensityChange) == 8);

class KPBlurTool;
class KPMTLCopyFilter;

class KPColorRangeFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  static constexpr int kReducedMaxDim = 1024;
  static constexpr float kBlurRadius = 10;

  struct Values {
    double angle, range, hue, saturation, intensity;
    bool invert;
  };

  explicit KPColorRangeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPColorRangeFilter() override;

  bool isTypeProjected() const override { return true; }
  bool worksOnHalfImage() const override { return true; }
  int selectionTextureIndex() const override { return 1; }
  std::string erasableShader() const override { return "selective_color_filter_fragment_shader"; }

  static colortoolmath::Lookup lookupFor(const Values& values);
  static Values storeValues();
  void createLookupTable();
  const oZImage& lookupImage() const { return mLookupImage; }
  // The block for the lookup image as it stands.
  ColorRangeFilterFSUniform makeBlock() const;
  const std::shared_ptr<KPMetalImage>& blurImage() const { return mBlurImage; }
  // How often the blurred copy has been made (a test's counting hook).
  int blurBuilds() const { return blurBuilds_; }
  // How often the lookup has been uploaded (a test's counting hook).
  int lookupUploads() const { return mLookupTexture.uploads(); }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPColorRangeFilter"; }

 private:
  oZImage mLookupImage{256, 1};
  KPLookupTexture mLookupTexture;
  std::unique_ptr<KPBlurTool> mBlurTool;
  std::unique_ptr<KPMTLCopyFilter> mCopyFilter;
  std::shared_ptr<KPMetalImage> mBlurImage;
  int blurBuilds_ = 0;
};
