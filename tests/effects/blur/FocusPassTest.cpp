// The focus pass: its shape block against a golden, the fragment function
// chosen by the dictionary's shape type, its pixels against the CPU law for
// each shape (foreground and background, an eraser, an inner distance of 0),
// and when its blur input and levels are made again.

#include <cmath>
#include <cstring>
#include <limits>

#include "colortools/ColourToolFixture.h"
#include "effects/blur/BlurLaws.h"
#include "effects/blur/KPFocusFilter.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

// The layer is kept to 24 by 16 so the law can be worked out on the CPU for every pixel, and its
// unequal sides let a mix-up of width and height show.
constexpr int kFocusW = 24;
constexpr int kFocusH = 16;

// A subject with a soft edge on hidden surroundings of other colours.
Rgba focusCutOutPixel(int x, int y) {
  // The opaque part covers x 6 to 17 and y 3 to 12. The edge box is one texel larger on each side,
  // which leaves a ring of alpha 128 between opaque and hidden. The colour ramps stay within a
  // byte over the layer: the largest red in the subject is 90 + 7 * 18 = 216.
  const bool inside = x >= 6 && x < 18 && y >= 3 && y < 13;
  const bool edge = x >= 5 && x < 19 && y >= 2 && y < 14;
  if (!edge) return {uint8_t(20 + 9 * y), uint8_t(220 - 6 * x), 50, 0};
  return {uint8_t(90 + 7 * x), uint8_t(30 + 12 * y), uint8_t(250 - 9 * x), uint8_t(inside ? 255 : 128)};
}

// With no shape the key is left out altogether, which is a different case from sending 0. A given
// shape is stored as a double.
plat::Value focusShapeParams(std::optional<int> shape) {
  plat::Value::Dictionary params;
  if (shape) params.set("focusShapeType", double(*shape));
  return plat::Value(std::move(params));
}

}  // namespace

TEST_F(ColourToolTest, TheFocusBlockAtTheDefaultsAndAtInnerZero) {
  auto pass = KPFilterProjector::create<KPFocusFilter>();
  const FocusShapeFSBuffer block = pass->makeBlock({300, 200});
  // The aspect is 300 / 200 = 1.5, and the fifth float is the reciprocal of the inner radius 0.2.
  // The bytes are compared, so a change in the order or type of the leading fields fails here even
  // when the values are right.
  const float golden[8] = {0.5f, 0.5f, 0.3f, 0.2f, 1 / 0.2f, 1.5f, 0, 1};
  EXPECT_EQ(std::memcmp(&block, golden, sizeof(golden)), 0);
  // The setting is scaled by 15 to give pixels, so 0.5 gives 7.5.
  EXPECT_EQ(pass->blurRadius(), 7.5f);

  store()->setFocusCenterX(0.25f);
  store()->setFocusInnerRadius(0);
  store()->setFocusIsForeground(false);
  plat::Value::Dictionary params;
  params.set("focusAspect", 2.0);
  params.set("focusAngle", -0.5);
  pass->updateParams(plat::Value(std::move(params)));
  const FocusShapeFSBuffer changed = pass->makeBlock({300, 200});
  // This works out to 0. The layer's own aspect of 1.5 would give 0.125 instead, so the check
  // tells the two sources apart.
  EXPECT_EQ(changed.centreX, (0.25f - 0.5f) * 2 + 0.5f) << "x in layer heights, the dictionary's aspect";
  EXPECT_EQ(changed.aspect, 2.0f);
  EXPECT_EQ(changed.angle, -0.5f);
  // An inner radius of 0 is passed on as an infinite reciprocal, so the shape laws have to cope
  // with infinity.
  EXPECT_EQ(changed.invInnerRadius, std::numeric_limits<float>::infinity());
  EXPECT_EQ(changed.isForeground, 0.0f);
}

TEST_F(ColourToolTest, TheFocusShaderFollowsTheDictionarysShape) {
  auto pass = KPFilterProjector::create<KPFocusFilter>();
  // The store asks for shape 2, yet the linear function is still expected: the choice is read from
  // the published parameters, not from the store.
  store()->setFocusShapeType(2);
  EXPECT_EQ(pass->getFragmentShader(), "focus_linear_filter_fragment_shader") << "nothing published yet";
  struct Case {
    std::optional<int> shape;
    const char* function;
  };
  // The unknown shape 7 and a dictionary without the key both fall back to linear.
  for (const Case& c :
       {Case{0, "focus_linear_filter_fragment_shader"}, Case{1, "focus_bilinear_filter_fragment_shader"},
        Case{2, "focus_radial_filter_fragment_shader"},
        Case{3, "focus_inverse_radial_filter_fragment_shader"},
        Case{7, "focus_linear_filter_fragment_shader"},
        Case{std::nullopt, "focus_linear_filter_fragment_shader"}}) {
    pass->updateParams(focusShapeParams(c.shape));
    EXPECT_EQ(pass->getFragmentShader(), c.function) << c.shape.value_or(-1);
  }
}

TEST_F(ColourToolTest, EachFocusShapeMatchesItsLaw) {
  struct Case {
    const char* name;
    int shape;
    float inner, outer, angle;
    bool isForeground, erased;
  };
  // The inner 0 rows bring in the infinite reciprocal, and the row with equal radii leaves a ramp
  // of no width. These are where a division or a product could turn into NaN.
  const std::vector<Case> cases{
      {"linear", 0, 0.2f, 0.4f, 0, true, false},
      {"linear turned, inner 0", 0, 0, 0.2f, 0.6f, true, false},
      {"bilinear, background", 1, 0.1f, 0.35f, 0, false, false},
      {"bilinear, inner equals outer", 1, 0.2f, 0.2f, -0.3f, true, false},
      {"radial", 2, 0.15f, 0.45f, 0, true, false},
      {"radial, inner 0, background", 2, 0, 0.3f, 0, false, false},
      {"inverse radial, left half erased", 3, 0.1f, 0.4f, 0, true, true},
  };
  const auto input = testsupport::paintedImage(kFocusW, kFocusH, focusCutOutPixel);
  const auto sharp = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared settings are dropped before the setters run, so nothing set for one case reaches
    // the next.
    oZAppData::releaseSharedInstance();
    store()->setFocusBlurRadius(1);
    store()->setFocusCenterX(0.45f);
    store()->setFocusCenterY(0.55f);
    store()->setFocusInnerRadius(c.inner);
    store()->setFocusOuterRadius(c.outer);
    store()->setFocusAngle(c.angle);
    store()->setFocusIsForeground(c.isForeground);
    // The selection is assigned in both branches because the environment outlives a single case.
    // The mask has alpha 255 in the 12 left columns and 0 in the rest.
    environment->selection =
        c.erased ? testsupport::paintedImage(kFocusW, kFocusH,
                                             [](int x, int) {
                                               return Rgba{0, 0, 0, uint8_t(x < kFocusW / 2 ? 255 : 0)};
                                             })
                 : nullptr;
    auto pass = KPFilterProjector::create<KPFocusFilter>();
    pass->setFastBlurSupported(false);
    pass->updateParams(focusShapeParams(c.shape));
    const auto got = run(*pass, input);
    std::array<std::vector<Rgba>, 4> levels;
    // The levels exist once the pass has run, so they are read after it. They come from the pass
    // itself, so the comparison tests how they are mixed, not the blur that made them.
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(pass->blurTargets()[i]);
      levels[i] = testsupport::pixelsOf(pass->blurTargets()[i]);
    }
    const FocusShapeFSBuffer block = pass->makeBlock({kFocusW, kFocusH});
    std::vector<Rgba> want(got.size());
    int blurred = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const int x = int(i % kFocusW), y = int(i / kFocusW);
      const float amount =
          blurref::focusAmount(c.shape, block, (float(x) + 0.5f) / kFocusW, (float(y) + 0.5f) / kFocusH);
      ASSERT_FALSE(std::isnan(amount)) << i;
      blurred += amount > 0;
      const float keep = c.erased && x < kFocusW / 2 ? 1.0f : 0.0f;
      want[i] = blurref::focus(sharp[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]}, amount,
                               c.isForeground, keep);
    }
    EXPECT_GT(blurred, 0) << "some pixels are blurred";
    // With an inner radius of 0 there need be no sharp zone, so this check is left out for those
    // cases.
    if (c.inner > 0) {
      EXPECT_LT(blurred, int(want.size())) << "some stay sharp";
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  }
}

// The levels are blurred again only when the radius moves by more than
// 0.05 pixels; the input is made again on each switch of the flag.
TEST_F(ColourToolTest, FocusLevelsFollowTheRadiusAndTheFlag) {
  auto pass = KPFilterProjector::create<KPFocusFilter>();
  pass->setFastBlurSupported(false);
  const auto input = testsupport::paintedImage(kFocusW, kFocusH, focusCutOutPixel);
  run(*pass, input);
  const auto first = pass->blurInput();
  ASSERT_TRUE(first);
  EXPECT_EQ(pass->pyramidBlurCount(), 1);
  // This moves the radius by 0.045 pixels, just under the tolerance.
  store()->setFocusBlurRadius(0.5f + 0.05f / 15 * 0.9f);
  run(*pass, input);
  EXPECT_EQ(pass->pyramidBlurCount(), 1) << "within the tolerance";
  // The radius goes from 7.5 to 9 pixels, far past the tolerance.
  store()->setFocusBlurRadius(0.6f);
  run(*pass, input);
  EXPECT_EQ(pass->pyramidBlurCount(), 2);
  EXPECT_EQ(pass->blurInput(), first) << "the amount alone keeps the input";
  // The radius stays at 0.6, so another blur can come from the flag alone.
  store()->setFocusIsForeground(false);
  run(*pass, input);
  EXPECT_EQ(pass->pyramidBlurCount(), 3) << "a switch blurs again at the same amount";
  EXPECT_NE(pass->blurInput(), first);
  for (const auto& px : testsupport::pixelsOf(pass->blurInput()))
    ASSERT_EQ(px[3], 255) << "the focus input is opaque";
}

// A run that places the layer texel for texel reads the levels unfiltered
// only while they have the input's size: a capped blur input is scaled.
TEST_F(ColourToolTest, FocusLevelsAreReadInPlaceOnlyAtTheInputsSize) {
  auto pass = KPFilterProjector::create<KPFocusFilter>();
  pass->setFastBlurSupported(false);
  EXPECT_TRUE(pass->unitsReadInPlace({kFocusW, kFocusH}).empty()) << "no levels yet";
  run(*pass, testsupport::paintedImage(kFocusW, kFocusH, focusCutOutPixel));
  // The run left the four levels at 24 by 16, the size asked about, so units 1 to 4 are listed.
  EXPECT_EQ(pass->unitsReadInPlace({kFocusW, kFocusH}), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(pass->unitsReadInPlace({2 * kFocusW, 2 * kFocusH}).empty());
}
