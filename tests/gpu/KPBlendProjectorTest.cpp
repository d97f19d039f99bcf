#include <gtest/gtest.h>

#include "CompositeReference.h"
#include "EngineTest.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPLayerAdjust.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;

namespace {

class KPBlendProjectorTest : public EngineTest {
 protected:
  std::shared_ptr<KPMetalImage> upload(const compositeref::Picture& p) {
    return makeImage(p.width, p.height, [&](int x, int y) {
      const size_t at = (size_t(y) * size_t(p.width) + size_t(x)) * 4;
      return Rgba{p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
    });
  }
  void project(KPBlendProjector& projector, const std::shared_ptr<KPMetalImage>& top, const oZBlendInfo& info,
               const std::shared_ptr<KPMetalImage>& bottomAndTarget,
               const std::shared_ptr<KPMetalImage>& mask, bool negative,
               std::shared_ptr<KPLayerAdjust> adjust = nullptr) {
    auto commandBuffer = context_->newCommandBuffer();
    projector
        .projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            top, bottomAndTarget, info, adjust, mask, negative, 1.0f, {0.5, 0.5}, {1, 1},
            KPBlendProjector::kFullTargetCorners, bottomAndTarget, commandBuffer);
    commandBuffer->commit();
  }
};

compositeref::Picture picture(int width, int height, int seed, bool halfTransparent) {
  compositeref::Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.rgba.insert(p.rgba.end(), {uint8_t((x * 53 + y * 19 + seed * 71) % 256),
                                   uint8_t((x * 11 + y * 61 + seed * 37) % 256),
                                   uint8_t((x * 29 + y * 7 + seed * 97) % 256),
                                   uint8_t(halfTransparent ? (x + y) % 3 * 120 : 200 + seed)});
  return p;
}

oZBlendInfo quarter(int mode, float alpha) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {0.5, 0.5};
  info.offset = {0.25, 0.25};
  info.blendMode = mode;
  info.alpha = alpha;
  return info;
}

class FakeAdjust : public KPLayerAdjust {
 public:
  uint64_t type() const override { return 5; }
  std::string getAdjustFunctionName() const override { return "invertAdjust"; }
  std::string getAdjustFunctionDefinition() const override {
    return "vec4 invertAdjust(vec4 pixel, vec4 bottom, sampler2D lookup, int start) {\n"
           "  return vec4(abs(uniforms.adjustParams[start] - pixel.rgb), pixel.a);\n}";
  }
  void fillParamsIntoStartIndex(float* params, int start) const override { params[start] = 1.0f; }
  void fillParamsInto(const std::shared_ptr<KPMetalImage>&) override {}
};

}  // namespace

// Each mode, with the normal and the merge blend, onto a bottom that is also
// the target, against the CPU composite of the two.
TEST_F(KPBlendProjectorTest, EveryModeNormalAndMergeMatchTheReference) {
  const int side = 8;
  const auto bottom = picture(side, side, 1, true);
  const auto top = picture(side / 2, side / 2, 2, false);
  auto topImage = upload(top);
  auto mask = makeFilled(4, 4, {255, 255, 255, 255});
  for (bool merge : {false, true}) {
    KPBlendProjector projector(context_);
    projector.setUseForMerge(merge);
    for (int mode = 0; mode < 18; ++mode) {
      auto target = upload(bottom);
      project(projector, topImage, quarter(mode, 0.75f), target, mask, false);
      compositeref::Options options;
      options.merge = merge;
      const auto expected = compositeref::composite(
          {{bottom, oZBlendInfoMakeDefault()}, {top, quarter(mode, 0.75f)}}, side, side, options);
      EXPECT_LE(maxDifference(pixels(target), expected), 3) << "mode " << mode << " merge " << merge;
    }
    EXPECT_EQ(projector.compileCount(), 18);
  }
}

TEST_F(KPBlendProjectorTest, OpacityZeroClearedBottomAndMasks) {
  const int side = 8;
  const auto bottom = picture(side, side, 1, true);
  auto topImage = makeFilled(side, side, {200, 100, 50, 255});
  auto white = makeFilled(side, side, {255, 255, 255, 255});
  auto cut = makeFilled(side, side, {0, 0, 0, 0});
  oZBlendInfo full = oZBlendInfoMakeDefault();
  full.blendMode = oZBlendModeMultiply;
  KPBlendProjector projector(context_);

  auto unchanged = upload(bottom);
  full.alpha = 0;
  project(projector, topImage, full, unchanged, white, false);
  EXPECT_EQ(pixels(unchanged), bottom.rgba);

  // Over a cleared bottom every mode acts as Normal; the normal blend scales the colour by alpha.
  full.alpha = 0.5f;
  projector.setClearBeforeBlend(true);
  auto cleared = upload(bottom);
  project(projector, topImage, full, cleared, white, false);
  EXPECT_LE(maxDifference(pixels(cleared), pixels(makeFilled(side, side, {100, 50, 25, 128}))), 1);
  projector.setClearBeforeBlend(false);

  // Mask alpha 0: a positive mask removes the layer, a negative one makes it opaque.
  full.alpha = 1;
  full.blendMode = oZBlendModeNormal;
  auto translucent = makeFilled(side, side, {200, 100, 50, 100});
  auto positive = makeFilled(side, side, {0, 0, 0, 0});
  project(projector, translucent, full, positive, cut, false);
  EXPECT_EQ(at(pixels(positive), side, 3, 3), (Rgba{0, 0, 0, 0}));
  auto negative = makeFilled(side, side, {0, 0, 0, 0});
  project(projector, translucent, full, negative, cut, true);
  EXPECT_EQ(at(pixels(negative), side, 3, 3), (Rgba{200, 100, 50, 255}));
  auto kept = makeFilled(side, side, {0, 0, 0, 0});
  project(projector, translucent, full, kept, white, true);
  EXPECT_LE(maxDifference(pixels(kept), pixels(makeFilled(side, side, {78, 39, 20, 100}))), 1);
}

// An adjustment rewrites the top pixel before the blend; changing its kind rebuilds.
TEST_F(KPBlendProjectorTest, AdjustmentAppliesToTheTopPixel) {
  const int side = 4;
  KPBlendProjector projector(context_);
  auto top = makeFilled(side, side, {200, 100, 50, 255});
  auto white = makeFilled(side, side, {255, 255, 255, 255});
  auto target = makeFilled(side, side, {0, 0, 0, 255});
  project(projector, top, oZBlendInfoMakeDefault(), target, white, false, std::make_shared<FakeAdjust>());
  EXPECT_EQ(at(pixels(target), side, 1, 1), (Rgba{55, 155, 205, 255}));
  EXPECT_EQ(projector.lastLayerAdjustType(), 5u);
  project(projector, top, oZBlendInfoMakeDefault(), target, white, false);
  EXPECT_EQ(at(pixels(target), side, 1, 1), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(projector.compileCount(), 2);
}
