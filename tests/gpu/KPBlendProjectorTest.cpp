/*
 * Checks how the projector blends a top image into a target that also serves as the bottom.
 * Results are compared with the CPU composite within a small tolerance, with sums worked out by
 * hand, or byte for byte with a second draw that takes another path: an adjustment's own function
 * against its table, no mask against a white one. The draws go through the fixture's project,
 * which commits without waiting, and are read back with pixels. As a draw overwrites its bottom,
 * tests that compare results start from fresh copies.
 */
#include <gtest/gtest.h>

#include "CompositeReference.h"
#include "EngineTest.h"
#include "adjust/KPLayerAdjustBrightness.h"
#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustExposure.h"
#include "adjust/KPLayerAdjustLevels.h"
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
  // One image is both bottom and target, so the draw replaces the pixels it blends with. A null
  // mask means unmasked and a null adjust means no adjustment.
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

// With halfTransparent, alpha steps through 0, 120 and 240 along x + y, whatever the seed;
// otherwise it is 200 + seed throughout, so a seed above 55 would wrap. The colour bytes differ by
// seed, which keeps top and bottom apart.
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

// Places a layer over the middle half of each side: on a target 8 wide, columns 2 to 5. A 4 x 4
// picture then has one texel under each covered pixel.
oZBlendInfo quarter(int mode, float alpha) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {0.5, 0.5};
  info.offset = {0.25, 0.25};
  info.blendMode = mode;
  info.alpha = alpha;
  return info;
}

// Inverts colour through its parameter: the function takes abs(1 - c), where the 1 is the value
// fillParamsIntoStartIndex writes at the same start index the shader reads from. It needs no
// table, so fillParamsInto does nothing.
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

// A per-channel kind that does not say so: the projector then runs the
// kind's own function, which filters the table stretched over the layer image.
class OwnFunctionOnly : public KPLayerAdjust {
 public:
  // Forwards the calls overridden here to the wrapped kind, which is shared and not copied.
  // looksUpEachChannel is left out on purpose of the comparison: it keeps the base class's answer,
  // and forwarding it would send both draws down the same path.
  explicit OwnFunctionOnly(std::shared_ptr<KPLayerAdjust> kind) : kind_(std::move(kind)) {}
  uint64_t type() const override { return kind_->type(); }
  std::string getAdjustFunctionName() const override { return kind_->getAdjustFunctionName(); }
  std::string getAdjustFunctionDefinition() const override { return kind_->getAdjustFunctionDefinition(); }
  void fillParamsIntoStartIndex(float* params, int start) const override {
    kind_->fillParamsIntoStartIndex(params, start);
  }
  void fillParamsInto(const std::shared_ptr<KPMetalImage>& image) override { kind_->fillParamsInto(image); }

 private:
  std::shared_ptr<KPLayerAdjust> kind_;
};

// Points are flat x, y pairs. Red climbs from 0 to 200 within 40 levels, about 5 per step, then
// drops to 10 by level 90, so neighbouring table entries lie far apart and a read that is slightly
// off shows in the bytes.
std::shared_ptr<KPLayerAdjust> steepCurve() {
  auto curve = std::make_shared<KPLayerAdjustCurve>();
  curve->redPoints = {0, 0, 40, 200, 90, 10, 255, 255};
  curve->greenPoints = {0, 255, 128, 0, 255, 255};
  curve->bluePoints = {0, 30, 255, 220};
  curve->valuePoints = {0, 0, 100, 160, 255, 255};
  return curve;
}

std::shared_ptr<KPLayerAdjust> narrowLevels() {
  auto levels = std::make_shared<KPLayerAdjustLevels>();
  // The numbers are taken by position, so their order matters.
  levels->unpackParamsFromArray({0.1, 0.4, 0.9, 0.0, 0.5, 1.0, 0.45, 0.5, 0.55, 0.05,
                                 0.5, 1.0, 0.0, 1.0, 0.1, 0.9, 0.0,  1.0, 0.0,  0.95});
  return levels;
}

std::shared_ptr<KPLayerAdjust> hardContrast() {
  auto brightness = std::make_shared<KPLayerAdjustBrightness>();
  brightness->brightness = 0.7;
  brightness->contrast = 0.95;
  return brightness;
}

std::shared_ptr<KPLayerAdjust> overExposed() {
  auto exposure = std::make_shared<KPLayerAdjustExposure>();
  exposure->exposure = 0.8;
  return exposure;
}

// The name goes into the failure messages, to tell which kind of a loop failed.
struct NamedKind {
  const char* name;
  std::shared_ptr<KPLayerAdjust> kind;
};

}  // namespace

// A per-channel adjustment over a bottom of whole levels reads its answers
// from a per-level table; the composite is the one its own function gives,
// byte for byte, for every level of every channel, with the layer's table
// stretched over a width that is no multiple of 256 so that the filtered
// reads blend neighbouring entries.
TEST_F(KPBlendProjectorTest, PerChannelKindsGiveTheirOwnFunctionsBytesForEveryLevel) {
  const int levels = 256, rows = 3, layerWidth = 300;
  // One column per level. Red is x and blue 255 - x; green is 7x + 85 modulo 256, which also meets
  // each level once because 7 is odd, but pairs it with other reds. The three rows repeat this at
  // alpha 255, 140 and 30.
  const auto bottom = makeImage(levels, rows, [](int x, int y) {
    return Rgba{uint8_t(x), uint8_t((x * 7 + 85) % 256), uint8_t(255 - x),
                uint8_t(std::array{255, 140, 30}[y])};
  });
  const auto bottomBytes = pixels(bottom);
  auto mask = makeFilled(4, 4, {255, 255, 255, 255});
  const NamedKind cases[] = {{"curve", steepCurve()},
                             {"levels", narrowLevels()},
                             {"brightness", hardContrast()},
                             {"exposure", overExposed()}};
  for (const auto& c : cases) {
    // If a kind did not report a per-channel lookup, both projectors would run its own function
    // and the comparison would prove nothing.
    ASSERT_TRUE(c.kind->looksUpEachChannel()) << c.name;
    const auto layerImage = makeImage(layerWidth, rows, [](int x, int y) {
      return Rgba{0, 0, 0, uint8_t(x % 5 == 0 ? 255 : (x * 37 + y * 91) % 256)};
    });
    // The table goes into the layer image, so this has to run before the draws that read it.
    c.kind->fillParamsInto(layerImage);
    for (bool cleared : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cleared ? " over a cleared bottom" : ""));
      // Two projectors keep the programs of the two paths apart.
      KPBlendProjector tabled(context_), ownFunction(context_);
      for (auto* projector : {&tabled, &ownFunction}) projector->setClearBeforeBlend(cleared);
      oZBlendInfo info = oZBlendInfoMakeDefault();
      info.alpha = 0.9f;
      // Each draw overwrites its target, so both paths get their own copy of the bottom, rebuilt
      // from the bytes read back earlier.
      const auto fromTable =
          makeImage(levels, rows, [&](int x, int y) { return at(bottomBytes, levels, x, y); });
      const auto fromFunction =
          makeImage(levels, rows, [&](int x, int y) { return at(bottomBytes, levels, x, y); });
      project(tabled, layerImage, info, fromTable, mask, false, c.kind);
      project(ownFunction, layerImage, info, fromFunction, mask, false,
              std::make_shared<OwnFunctionOnly>(c.kind));
      const auto expected = pixels(fromFunction);
      // Two draws that did nothing would also be equal; this rules that out.
      ASSERT_NE(expected, bottomBytes);
      EXPECT_EQ(pixels(fromTable), expected);
    }
  }
}

// Each mode, with the normal and the merge blend, onto a bottom that is also
// the target, against the CPU composite of the two.
TEST_F(KPBlendProjectorTest, EveryModeNormalAndMergeMatchTheReference) {
  const int side = 8;
  const auto bottom = picture(side, side, 1, true);
  // The top is half as wide and high as the target, so placed by quarter its texel centres fall
  // under pixel centres: at x = 2 the position is (2.5 / 8 - 0.25) / 0.5 x 4 = 0.5, the middle of
  // texel 0. Filtered GPU reads and the reference's single-texel reads then agree.
  const auto top = picture(side / 2, side / 2, 2, false);
  auto topImage = upload(top);
  auto mask = makeFilled(4, 4, {255, 255, 255, 255});
  for (bool merge : {false, true}) {
    KPBlendProjector projector(context_);
    projector.setUseForMerge(merge);
    for (int mode = 0; mode < 18; ++mode) {
      // The previous mode has overwritten its target, so a new copy is uploaded.
      auto target = upload(bottom);
      project(projector, topImage, quarter(mode, 0.75f), target, mask, false);
      compositeref::Options options;
      options.merge = merge;
      // The bottom goes in as the first entry, which composite stores without blending. No mask is
      // set in the options, so maskedEntry has no effect.
      const auto expected = compositeref::composite(
          {{bottom, oZBlendInfoMakeDefault()}, {top, quarter(mode, 0.75f)}}, side, side, options);
      EXPECT_LE(maxDifference(pixels(target), expected), 3) << "mode " << mode << " merge " << merge;
    }
    // One program per mode, counted anew for each blend since the projector is made inside the
    // outer loop.
    EXPECT_EQ(projector.compileCount(), 18);
  }
}

// Walks one projector through the edge cases in turn, changing the opacity, mode and clear setting
// between draws, so a setting that stuck from an earlier step would show in a later one.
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
  // At opacity 0 the bottom must come back exactly, even in Multiply, with no rounding allowed.
  EXPECT_EQ(pixels(unchanged), bottom.rgba);

  // Over a cleared bottom every mode acts as Normal; the normal blend scales the colour by alpha.
  full.alpha = 0.5f;
  projector.setClearBeforeBlend(true);
  auto cleared = upload(bottom);
  // 200, 100 and 50 at half opacity give 100, 50 and 25, and alpha 127.5 is stored as 128. The
  // bottom's pattern must leave no trace.
  project(projector, topImage, full, cleared, white, false);
  EXPECT_LE(maxDifference(pixels(cleared), pixels(makeFilled(side, side, {100, 50, 25, 128}))), 1);
  projector.setClearBeforeBlend(false);

  // Mask alpha 0: a positive mask removes the layer, a negative one makes it opaque.
  full.alpha = 1;
  full.blendMode = oZBlendModeNormal;
  auto translucent = makeFilled(side, side, {200, 100, 50, 100});
  // The targets from here on start fully transparent, so the result is the layer alone.
  auto positive = makeFilled(side, side, {0, 0, 0, 0});
  project(projector, translucent, full, positive, cut, false);
  EXPECT_EQ(at(pixels(positive), side, 3, 3), (Rgba{0, 0, 0, 0}));
  auto negative = makeFilled(side, side, {0, 0, 0, 0});
  // The alpha is 100 / 255 + 1 - 0, limited to 1, so the colour arrives unscaled.
  project(projector, translucent, full, negative, cut, true);
  EXPECT_EQ(at(pixels(negative), side, 3, 3), (Rgba{200, 100, 50, 255}));
  auto kept = makeFilled(side, side, {0, 0, 0, 0});
  // A white negative mask adds 1 - 1 = 0, so alpha stays 100 / 255 = 0.392 and the colour is
  // scaled by it: 78.4, 39.2 and 19.6.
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
  // The top is opaque, so the target shows the inverted colour directly: 255 - 200 = 55, 155 and
  // 205.
  project(projector, top, oZBlendInfoMakeDefault(), target, white, false, std::make_shared<FakeAdjust>());
  EXPECT_EQ(at(pixels(target), side, 1, 1), (Rgba{55, 155, 205, 255}));
  EXPECT_EQ(projector.lastLayerAdjustType(), 5u);
  // The same projector without the adjustment. The opaque top covers what the first draw left, so
  // the target can be used again.
  project(projector, top, oZBlendInfoMakeDefault(), target, white, false);
  EXPECT_EQ(at(pixels(target), side, 1, 1), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(projector.compileCount(), 2);
}

// A draw with no mask reads none; it gives the bytes the all-white mask gave,
// of either sign, in every mode with both blends, placed off the pixel grid
// and on it, through the table and through an adjustment's own function.
TEST_F(KPBlendProjectorTest, NoMaskDrawsWhatTheAllWhiteMaskDrew) {
  const int side = 8;
  const auto bottom = picture(side, side, 1, true);
  const auto quarterTop = upload(picture(side / 2, side / 2, 2, true));
  const auto fullTop = upload(picture(side, side, 3, true));
  // 3 x 3 lies on no pixel grid here (filtered reads); 4 x 4 on the quarter's.
  const auto offGridWhite = makeFilled(3, 3, {255, 255, 255, 255});
  const auto onGridWhite = makeFilled(4, 4, {255, 255, 255, 255});
  // Draws once with the white mask and once with none, each onto a fresh copy of the bottom, and
  // wants identical bytes. A failed ASSERT leaves only this lambda, so the loops around it go on
  // to the next case.
  const auto compare = [&](KPBlendProjector& withMask, KPBlendProjector& withoutMask,
                           const std::shared_ptr<KPMetalImage>& top, const oZBlendInfo& info,
                           const std::shared_ptr<KPMetalImage>& white, bool negative,
                           const std::shared_ptr<KPLayerAdjust>& adjust) {
    auto masked = upload(bottom);
    auto unmasked = upload(bottom);
    project(withMask, top, info, masked, white, negative, adjust);
    project(withoutMask, top, info, unmasked, nullptr, negative, adjust);
    const auto expected = pixels(masked);
    ASSERT_NE(expected, bottom.rgba);
    EXPECT_EQ(pixels(unmasked), expected);
  };
  for (bool merge : {false, true}) {
    KPBlendProjector withMask(context_), withoutMask(context_);
    for (auto* projector : {&withMask, &withoutMask}) projector->setUseForMerge(merge);
    for (int mode = 0; mode < 18; ++mode) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (merge ? " merged" : ""));
      // Every third mode takes the off-grid mask and odd modes the negative sign, so all four
      // pairings occur: mode 0 off-grid positive, 1 on-grid negative, 2 on-grid positive, 3
      // off-grid negative.
      compare(withMask, withoutMask, quarterTop, quarter(mode, 0.75f), mode % 3 ? onGridWhite : offGridWhite,
              mode % 2 == 1, nullptr);
    }
  }
  const NamedKind adjustments[] = {{"curve", steepCurve()},
                                   {"levels", narrowLevels()},
                                   {"brightness", hardContrast()},
                                   {"own function", std::make_shared<FakeAdjust>()}};
  for (const auto& a : adjustments) {
    // All kinds share this one top image, so each fills in its own parameters before its draws.
    // FakeAdjust writes nothing and draws the image as the kind before it left it.
    a.kind->fillParamsInto(fullTop);
    for (bool cleared : {false, true}) {
      for (bool negative : {false, true}) {
        SCOPED_TRACE(std::string(a.name) + (cleared ? " cleared" : "") + (negative ? " negative" : ""));
        KPBlendProjector withMask(context_), withoutMask(context_);
        for (auto* projector : {&withMask, &withoutMask}) projector->setClearBeforeBlend(cleared);
        oZBlendInfo info = oZBlendInfoMakeDefault();
        info.alpha = 0.9f;
        compare(withMask, withoutMask, fullTop, info, offGridWhite, negative, a.kind);
      }
    }
  }
}

// A real mask still cuts the layer when the same projector has drawn without
// one: each draw takes the program for its own mask. Where the mask is
// opaque the layer is drawn as with none, where it is clear a positive mask
// keeps the bottom; both signs match the CPU composite.
TEST_F(KPBlendProjectorTest, ARealMaskStillCutsAfterUnmaskedDraws) {
  const int side = 8;
  const auto bottom = picture(side, side, 1, true);
  const auto top = picture(side, side, 2, true);
  const auto topImage = upload(top);
  compositeref::Picture mask{side, side, {}};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The mask steps with 2x + y while the pictures' alpha steps with x + y. The two differ by
      // x, so a 3 x 3 block holds each pairing of mask value and picture alpha once: at (0, 0) the
      // mask is 0, at (1, 0) 128, at (0, 1) 255.
      const auto a = uint8_t(std::array{0, 255, 128}[size_t((2 * x + y) % 3)]);
      mask.rgba.insert(mask.rgba.end(), {a, a, a, a});
    }
  const auto maskImage = upload(mask);
  oZBlendInfo full = oZBlendInfoMakeDefault();
  full.alpha = 0.8f;
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "negative" : "positive");
    // One projector makes both draws, the unmasked one first; a projector for each would not show
    // whether the unmasked program is wrongly kept.
    KPBlendProjector projector(context_);
    auto unmasked = upload(bottom);
    project(projector, topImage, full, unmasked, nullptr, negative);
    auto masked = upload(bottom);
    project(projector, topImage, full, masked, maskImage, negative);
    const auto withNone = pixels(unmasked), withMask = pixels(masked);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int maskAlpha = mask.rgba[(size_t(y) * side + size_t(x)) * 4 + 3];
        // Mask alpha 1 leaves the layer's alpha alone for both signs: a x 1, or a + 1 - 1.
        if (maskAlpha == 255) {
          EXPECT_EQ(at(withMask, side, x, y), at(withNone, side, x, y)) << x << "," << y;
        }
        // Limited to the positive sign, because a negative mask of 0 raises the layer's alpha to 1
        // before the 0.8 opacity, which changes the bottom.
        if (maskAlpha == 0 && !negative) {
          EXPECT_EQ(at(withMask, side, x, y), at(bottom.rgba, side, x, y)) << x << "," << y;
        }
      }
    compositeref::Options options;
    // Entry 1 is the top; the default of 0 would mask the bottom instead.
    options.maskedEntry = 1;
    options.mask = mask;
    options.negativeMask = negative;
    const auto expected =
        compositeref::composite({{bottom, oZBlendInfoMakeDefault()}, {top, full}}, side, side, options);
    EXPECT_LE(maxDifference(withMask, expected), 3);
    // Makes sure the mask had an effect at all, so that the match above cannot come from a mask
    // that was ignored.
    EXPECT_NE(withMask, withNone);
  }
}
