// The long and radial shadow passes: their blocks for the values the tools
// publish, and both passes (helper and main) against the C++ twin on a soft
// disc, with and without an eraser selection.

#include <cmath>
#include <cstring>

#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/light/KPLongShadowFilter.h"
#include "effects/light/KPLongShadowHelperFilter.h"
#include "effects/light/KPRadialShadowFilter.h"
#include "effects/light/KPRadialShadowHelperFilter.h"
#include "effects/light/ShadowEffectFixture.h"
#include "support/ShadowEffectReference.h"
#include "uikit/KPGradient.h"

// Named, so that the helpers and using-directives here stay out of the
// other test files compiled in the same unit.
namespace shadoweffectpasstest {

namespace {

using namespace shadowtest;

using colourtest::Rgba;
using colourtest::store;

// Puts just the listed keys into the value. The tests rely on this, because a key left out is what
// sends a filter to the store for that value.
plat::Value dictionary(std::initializer_list<std::pair<const char*, plat::Value>> entries) {
  plat::Value::Dictionary d;
  for (const auto& [key, value] : entries) d.set(key, value);
  return plat::Value(std::move(d));
}

}  // namespace

// Runs the filters directly on images, with no screen or tool involved. The first two tests check
// only numbers in the blocks, and the last one draws.
class ShadowEffectPassTest : public ColourToolTest {};

// The blocks' numbers for the edge cases of the tools: a zero arrow, an
// arrow twice the radius, dragging against final renders, the angle turned
// half a turn, and "Outward".
TEST_F(ShadowEffectPassTest, TheBlocksCarryTheLawsOfLengthStepsAngleAndDirection) {
  // `length`, `turns` and `final` go in, and the other fields are the expected block. `turns` is a
  // fraction of a full turn, while `angle` is in radians.
  struct Case {
    float length, turns;
    bool final;
    float mainLength;
    int32_t steps;
    float angle;
  };
  // The main length is (length + 0.001) * 0.45 with the sum capped at 1, so 0 gives 0.00045, 0.3
  // gives 0.13545, and both 1 and 2 give 0.45. Dragging takes 40 steps whatever the length. A
  // final render takes 160 for lengths up to 1 and 280 at 2. The angle is 2 pi * turns + pi, so
  // 0.25 turns becomes 1.5 pi.
  const Case cases[] = {
      {0, 0, false, 0.00045f, 40, kPi},
      {0, 0, true, 0.00045f, 160, kPi},
      {1, 0.25f, true, 0.45f, 160, 1.5f * kPi},
      {2, 0.5f, true, 0.45f, 280, 2 * kPi},
      {2, 0.5f, false, 0.45f, 40, 2 * kPi},
      {0.3f, 0.16f, true, 0.301f * 0.45f, 160, 2 * kPi * 0.16f + kPi},
  };
  for (const Case& c : cases) {
    const auto block = KPLongShadowFilter::makeBlock(c.length, c.turns, 0.7f, c.final);
    EXPECT_NEAR(block.length, c.mainLength, 1e-7) << c.length;
    EXPECT_EQ(block.steps, c.steps) << c.length << " final " << c.final;
    EXPECT_NEAR(block.angle, c.angle, 1e-5) << c.turns;
    EXPECT_FLOAT_EQ(block.opacity, 0.7f);
  }
  // The helper's reach is (length + 0.001) * 80 pixels, so even a zero length leaves 0.08.
  // `helperLength` then turns pixels into a fraction of the longer side: 80.08 / 200 = 0.4004,
  // while 500 / 200 = 2.5 is cut to 1.
  EXPECT_NEAR(KPShadowEffectFilter::helperLengthPixels(0), 0.08f, 1e-6) << "a zero arrow's helper reach";
  EXPECT_NEAR(KPShadowEffectFilter::helperLength(80.08f, 200, 100), 0.4004f, 1e-6);
  EXPECT_FLOAT_EQ(KPShadowEffectFilter::helperLength(500, 200, 100), 1.0f) << "capped at the longer side";

  // The helper takes its length in pixels and its angle as given, and divides by the width only
  // once the size is known: 40 / 48 here, with an aspect of 48 / 32 = 1.5.
  KPLongShadowHelperFilter longHelper;
  longHelper.setLength(40);
  longHelper.setAngle(1.25f);
  const auto lc = longHelper.constantsFor(kW, kH);
  EXPECT_FLOAT_EQ(lc.length, 40.0f / kW);
  EXPECT_FLOAT_EQ(lc.angle, 1.25f);
  EXPECT_FLOAT_EQ(lc.aspect, 1.5f);

  KPRadialShadowHelperFilter radialHelper;
  radialHelper.setSpreadOut(true);
  radialHelper.setCenter({0.25, 0.75});
  const auto rc = radialHelper.constantsFor(kW, kH);
  EXPECT_FLOAT_EQ(rc.direction, -1.0f);
  EXPECT_FLOAT_EQ(rc.center[1], 0.75f);
  // The radial block follows the same length law, 0.501 * 0.45 = 0.22545, and only the sign of the
  // direction depends on "Outward". The last value, false, means dragging, hence the 40 steps.
  for (const bool outward : {false, true}) {
    const auto block = KPRadialShadowFilter::makeBlock({0.5f, {0.5, 0.8}, 1, outward, false});
    EXPECT_FLOAT_EQ(block.direction, outward ? -1.0f : 1.0f);
    EXPECT_EQ(block.steps, 40);
    EXPECT_NEAR(block.length, 0.501f * 0.45f, 1e-7);
  }
}

// The dictionary's values win; missing ones, and "mustRender", come from the
// store (finalChange).
TEST_F(ShadowEffectPassTest, MissingValuesFallBackToTheStore) {
  // Both store values are set away from what the block would show otherwise: 0.25 is not the
  // default opacity, and finalChange at length 2 gives 280 steps where dragging would give 40.
  store()->setLongShadowOpacity(0.25f);
  store()->setFinalChange(true);
  auto filter = KPFilterProjector::create<KPLongShadowFilter>();
  filter->updateParams(dictionary({{"longShadowLenght", plat::Value(2.0)}}));
  auto block = filter->currentBlock();
  EXPECT_FLOAT_EQ(block.opacity, 0.25f);
  EXPECT_EQ(block.steps, 280) << "mustRender falls back to finalChange";
  EXPECT_NEAR(block.angle, 2 * kPi * 0.16f + kPi, 1e-5) << "the store's angle";
  // A new dictionary replaces the former one and is not merged into it. The length of 2 given
  // before is gone, so the block returns to the store's 0.3, which makes 0.301 * 0.45.
  filter->updateParams(dictionary({{"mustRender", plat::Value(false)}}));
  block = filter->currentBlock();
  EXPECT_EQ(block.steps, 40);
  EXPECT_NEAR(block.length, 0.301f * 0.45f, 1e-7) << "the store's length";

  auto radial = KPFilterProjector::create<KPRadialShadowFilter>();
  // Read before any `updateParams`, so each of these values is the store's default.
  const auto values = radial->currentValues();
  EXPECT_EQ(values.center, (plat::Point{0.5, 0.8}));
  EXPECT_FLOAT_EQ(values.length, 0.5f);
  EXPECT_FALSE(values.spreadOut);
  // The centre travels as an array of x and then y, both fractions of the image.
  radial->updateParams(dictionary(
      {{"radialShadowCenter", plat::Value(plat::Value::Array{plat::Value(0.1), plat::Value(0.2)})}}));
  EXPECT_EQ(radial->currentValues().center, (plat::Point{0.1, 0.2}));
}

namespace {

// The same case said twice: `params` is what the filter receives, and `direction`, `helperLength`
// and `values` are what the twin receives, worked out by hand. Change one side and the other must
// follow. `values` holds the main length, the opacity and the step count.
struct PassCase {
  std::string name;
  bool radial;
  plat::Value params;
  shadowref::Direction direction;
  float helperLength;  // fraction of the longer side
  shadowref::MainValues values;
  bool eraser;
};

// Values missing from a case's dictionary come from the store, so the twin's numbers here also
// depend on the store's defaults, such as an opacity of 1 and a radial length of 0.5.
std::vector<PassCase> passCases() {
  const float longer = float(std::max(kW, kH));
  std::vector<PassCase> cases;
  {
    // 0.1 turns become 1.2 pi. The helper's length is 0.501 * 80 / 48 = 0.835, under the cap of 1,
    // so the twin needs no clamping.
    shadowref::Direction d;
    d.angle = 2 * kPi * 0.1f + kPi;
    cases.push_back({"long, final",
                     false,
                     dictionary({{"longShadowLenght", plat::Value(0.5)},
                                 {"longShadowAngle", plat::Value(0.1)},
                                 {"mustRender", plat::Value(true)}}),
                     d,
                     (0.5f + 0.001f) * 80 / longer,
                     {0.501f * 0.45f, 1, 160},
                     false});
  }
  {
    // 0.6 turns become 2.2 pi, past a full turn, and the angle is not wrapped. The helper reaches
    // 0.201 * 80 / 48 = 0.335 of the width.
    shadowref::Direction d;
    d.angle = 2 * kPi * 0.6f + kPi;
    cases.push_back({"long, dragging, erased",
                     false,
                     dictionary({{"longShadowLenght", plat::Value(0.2)},
                                 {"longShadowAngle", plat::Value(0.6)},
                                 {"longShadowOpacity", plat::Value(0.6)},
                                 {"mustRender", plat::Value(false)}}),
                     d,
                     (0.2f + 0.001f) * 80 / longer,
                     {0.201f * 0.45f, 0.6f, 40},
                     true});
  }
  {
    // The direction is written as radial, an angle that stays 0, the centre, and the sign, with 1
    // for inward. No length is given, so the store's 0.5 applies and the helper's length is again
    // 0.835.
    shadowref::Direction d{true, 0, {0.85f, 0.5f}, 1};
    cases.push_back({"radial inward",
                     true,
                     dictionary({{"radialShadowCenter",
                                  plat::Value(plat::Value::Array{plat::Value(0.85), plat::Value(0.5)})},
                                 {"mustRender", plat::Value(true)}}),
                     d,
                     (0.5f + 0.001f) * 80 / longer,
                     {0.501f * 0.45f, 1, 160},
                     false});
  }
  {
    // The sign -1 must go with `radialShadowSpreadOut` being true. The helper's length is 0.401 *
    // 80 / 48, about 0.668.
    shadowref::Direction d{true, 0, {0.3f, 0.45f}, -1};
    cases.push_back({"radial outward, erased",
                     true,
                     dictionary({{"radialShadowCenter",
                                  plat::Value(plat::Value::Array{plat::Value(0.3), plat::Value(0.45)})},
                                 {"radialShadowSpreadOut", plat::Value(true)},
                                 {"radialShadowLenght", plat::Value(0.4)},
                                 {"mustRender", plat::Value(false)}}),
                     d,
                     (0.4f + 0.001f) * 80 / longer,
                     {0.401f * 0.45f, 1, 40},
                     true});
  }
  return cases;
}

}  // namespace

// Each pass drawn on the GPU equals its twin: the helper's smear from the
// disc, and the main pass from that smear (so that the two laws are checked
// apart). A pixel may differ where a sample falls on a texel edge.
TEST_F(ShadowEffectPassTest, BothPassesMatchTheirTwinsOnASoftDisc) {
  const auto input = testsupport::paintedImage(kW, kH, softDisc);
  const auto source = imageOf(testsupport::pixelsOf(input));
  std::vector<uint8_t> eraserAlpha(size_t(kW * kH));
  // The selection covers x from 30 and y below 12. The disc's alpha reaches 0 at 10 pixels from
  // (16, 16), so the selection touches only shadow and never the disc itself.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) eraserAlpha[size_t(y * kW + x)] = x >= 30 && y < 12 ? 255 : 0;
  // Painted from the same array the twin reads, so both sides erase the same pixels.
  const auto eraserImage = testsupport::paintedImage(kW, kH, [&](int x, int y) {
    return Rgba{0, 0, 0, eraserAlpha[size_t(y * kW + x)]};
  });
  for (const PassCase& c : passCases()) {
    SCOPED_TRACE(c.name);
    // Set for every case, also to null, because an erased case comes before "radial inward" and
    // its selection would otherwise stay in force.
    environment->selection = c.eraser ? eraserImage : nullptr;
    std::shared_ptr<KPShadowEffectFilter> filter;
    if (c.radial)
      filter = KPFilterProjector::create<KPRadialShadowFilter>();
    else
      filter = KPFilterProjector::create<KPLongShadowFilter>();
    // The base blurs the eraser where the GPU blurs fast; the twin takes it as it is.
    filter->setFastBlurSupported(false);
    filter->updateParams(c.params);
    const auto out = run(*filter, input);
    // The helper's image exists only after the filter has run, so it is read back here and not
    // earlier.
    ASSERT_TRUE(filter->prerenderedShadowImage());
    const auto helperOnGpu = imageOf(testsupport::pixelsOf(filter->prerenderedShadowImage()));
    const auto helperTwin = shadowref::helper(source, c.direction, c.helperLength);
    // 1536 / 100 allows 15 pixels to be more than two levels apart.
    EXPECT_LE(pixelsApart(helperOnGpu.pixels, helperTwin.pixels), kW * kH / 100);

    // The twin takes its colours from the store's gradient, the one the filter draws with, so no
    // colours are written into the cases.
    const auto ramp = rampOf(*(c.radial ? store()->radialShadowGradient() : store()->longShadowGradient()));
    const auto mainTwin = shadowref::mainPass(source, helperOnGpu, ramp, c.direction, c.values,
                                              c.eraser ? eraserAlpha : std::vector<uint8_t>{});
    const std::vector<shadowref::Bytes> drawn(out.begin(), out.end());
    EXPECT_LE(pixelsApart(drawn, mainTwin.pixels), kW * kH / 100);
    // Guards against a pass that hands back its input: more than 40 pixels must differ from the
    // source.
    EXPECT_GT(pixelsApart(drawn, source.pixels), 40) << "the shadow shows";
    // Pixel (40, 5) lies inside the selection and outside the disc. It must equal the source
    // exactly, with no tolerance.
    if (c.eraser) {
      EXPECT_EQ(drawn[size_t(5 * kW + 40)], source.pixels[size_t(5 * kW + 40)]) << "erased";
    }
  }
}

}  // namespace shadoweffectpasstest
