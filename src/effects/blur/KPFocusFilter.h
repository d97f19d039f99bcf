#pragma once

// Focus's pass: a focus shape (a band, a double band, a circle or an
// inverted circle, in layer heights about its centre) gives each pixel a
// blur amount, which mixes the sharp layer with four blur levels of the
// subject-aware input (alpha 255) through the blur map. Foreground blur
// keeps the layer's mask; background blur shows the blurred surroundings
// under the sharp subject. The levels are rebuilt when the foreground flag
// changes and re-blurred when the radius (amount x 15) moves by more than
// 0.05. The fragment function follows the shape type. Projected pass; the
// eraser selection at texture 6.

#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/blur/FocusShapeBlock.h"
#include "effects/blur/KPBlurPyramid.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"
#include "gpu/KPTexelAlignedInput.h"

class KPFocusFilter : public KPColorToolFilter, public KPTexelAlignedInput {
 public:
  static constexpr float kMaxBlurRadius = 15;

  explicit KPFocusFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPFocusFilter() override;

  double getFilterFPS() const override { return mFilterFPS; }
  bool affectsAlpha() const override { return true; }
  bool isTypeProjected() const override { return true; }
  int selectionTextureIndex() const override { return 6; }
  std::string getFragmentShader() const override;
  // The levels (textures 1 to 4) when they have the input's size.
  std::vector<uint32_t> unitsReadInPlace(plat::Size input) const override;

  // The shape type from the live dictionary; linear when missing or unknown.
  int shapeType() const;
  // The block from the last dictionary, else the store (the aspect from
  // `input` when the dictionary has none).
  FocusShapeFSBuffer makeBlock(plat::Size input) const;
  float blurRadius() const;
  bool isForeground() const;

  void initializeParams();
  void blurImageIfRequiredForRadiusIsForeground(
      const std::shared_ptr<KPMetalImage>& image, float radius, bool isForeground,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  const std::shared_ptr<KPMetalImage>& blurInput() const { return mBlurInput.image(); }
  const KPBlurPyramid::Levels& blurTargets() const { return mPyramid.levels(); }
  int pyramidBlurCount() const { return mPyramid.encodeCount(); }
  const std::shared_ptr<KPMetalImage>& blurMap() const { return mBlurMap; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPFocusFilter"; }

 private:
  KPSubjectAwareBlurInput mBlurInput{KPSubjectAwareBlurInput::Alpha::kOpaque};
  KPBlurPyramid mPyramid;
  std::shared_ptr<KPMetalImage> mBlurMap;
  double mFilterFPS;
};
