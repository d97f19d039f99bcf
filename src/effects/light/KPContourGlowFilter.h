#pragma once

// Base of the mask contour and inner glow passes: the layer coloured by how
// far each pixel lies from the edge of its mask. On its first run the pass
// turns the input's alpha into seeds (opaque pixels for the contour, clear
// ones for the glow, whose channel pass inverts) and builds their distance
// field once, inside that run's command buffer; later runs only rewrite the
// 64-byte block and draw. Texture 1 is the field (pixels, red), texture 2 the
// store's ramp of the effect, texture 3 the eraser selection.
//
// Values come from the dictionary under kKeys, else from the effect's store
// group; the ramp always comes from the store (painted from the store's
// stops here until a panel has painted one).

#include <array>
#include <cstdint>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/light/KPContourGlowGroup.h"

class KPRGBA2RChannel;
namespace plat::gpu {
class DistanceTransform;
}

struct ContourGlowFSBuffer {
  float diagonal;
  uint32_t padding0;
  float bandStart;
  float bandEnd;
  float colourA[3];
  uint32_t padding1;
  float colourB[3];
  uint32_t padding2;
  float fadeLimit;
  float fill;
  int32_t lineCount;
  uint32_t padding3;
};
static_assert(sizeof(ContourGlowFSBuffer) == 64);

class KPContourGlowFilter : public KPColorToolFilter {
 public:
  // Thickness, margin, fade, fill and line count, as the group's store keys.
  static constexpr std::array<const char*, 5> kKeys{"contourThickness", "contourMargin", "contourFade",
                                                    "contourFill", "contourNumOutlines"};
  static constexpr int kRampWidth = 256;

  struct Values {
    float thickness = 0;
    float margin = 0;
    float fade = 0;
    float fill = 0;
    float count = 0;
  };

  ~KPContourGlowFilter() override;

  bool needsMask() const override { return true; }
  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 3; }

  Values values() const;
  static ContourGlowFSBuffer makeBlock(const Values& values, plat::Size fieldSize);
  const std::shared_ptr<KPMetalImage>& distanceFieldInput() const { return mDistanceFieldInput; }
  const std::shared_ptr<KPMetalImage>& distanceFieldTarget() const { return mDistanceFieldTarget; }
  // The ramp the pass binds: the store's, else one painted from its stops.
  std::shared_ptr<KPMetalImage> rampImage();
  const KPContourGlowGroup& group() const { return group_; }

 protected:
  KPContourGlowFilter(const KPContourGlowGroup& group, bool invertMask,
                      std::shared_ptr<KPMetalContext> context);
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;

 private:
  const KPContourGlowGroup& group_;
  bool invertMask_;
  std::shared_ptr<KPMetalImage> mDistanceFieldInput;
  std::shared_ptr<KPMetalImage> mDistanceFieldTarget;
  std::unique_ptr<plat::gpu::DistanceTransform> mDistanceTransformer;
  std::unique_ptr<KPRGBA2RChannel> mRGB3SingleChannel;
  std::shared_ptr<KPMetalImage> paintedRamp_;
};
