// The mask-edge light passes (contour, inner glow, outline, spark) against
// their CPU references on a soft-edged shape, with and without an eraser
// selection; the distance field against an exact one; the outline's cut in
// place against a cut copy; the spark's pattern by seed; the blocks' numbers.

#include <functional>

#include "effects/light/KPEdgeContourFilter.h"
#include "effects/light/KPElectricSparkFilter.h"
#include "effects/light/KPInnerGlowFilter.h"
#include "effects/light/KPOutlineFilter.h"
#include "effects/light/MaskEdgeFixture.h"
#include "gpu/KPThresholdAlphaFilter.h"

// Named, so that the helpers and using-directives here stay out of the
// other test files compiled in the same unit.
namespace maskedgepasstest {

using namespace maskedgetest;
using colourtest::store;

namespace {

// One pass under test. make fills the store and then creates the filter; twin reads the images the
// filter has prepared, so it may be called only after the filter has run.
struct PassCase {
  std::string name;
  std::function<std::shared_ptr<KPFilterProjector>()> make;
  std::function<Twin(KPFilterProjector&)> twin;
};

// Each case sets values away from the defaults so that its effect shows clearly, and leaves the
// rest of its group alone. The casts in the twins rely on being handed the filter that the same
// case made.
std::vector<PassCase> passCases() {
  return {
      {"Mask contour",
       [] {
         store()->setEdgeContourThickness(0.35f);
         store()->setEdgeContourMargin(0.02f);
         store()->setEdgeContourFade(0.3f);
         store()->setEdgeContourFill(0.4f);
         return std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPEdgeContourFilter>());
       },
       [](KPFilterProjector& pass) {
         // The flag chooses the reference formula: false for the contour, true in the next case
         // for the inner glow. Both passes share one block layout and one way of reading the field
         // and ramp.
         return contourGlowTwin(dynamic_cast<KPContourGlowFilter&>(pass), false);
       }},
      {"Inner glow",
       [] {
         store()->setInnerGlowThickness(0.4f);
         store()->setInnerGlowNumOfLines(0.1f);
         store()->setInnerGlowFill(0.5f);
         // Three stops of four floats, start, inner and end; the positions set below name just the
         // inner one, at 0.4, so the two lists must be changed together.
         store()->setInnerGlowColors(std::make_shared<std::vector<float>>(
             std::vector<float>{1, 0.9f, 0.2f, 1, 0.2f, 0.4f, 1, 1, 0.9f, 0.1f, 0.1f, 1}));
         store()->setInnerGlowPositions(std::make_shared<std::vector<float>>(std::vector<float>{0.4f}));
         return std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPInnerGlowFilter>());
       },
       [](KPFilterProjector& pass) {
         return contourGlowTwin(dynamic_cast<KPContourGlowFilter&>(pass), true);
       }},
      {"Mask outline",
       [] {
         store()->setOutlineGlow(0.5f);
         store()->setOutlineColor({0.9, 0.3, 0.1, 1});
         return std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPOutlineFilter>());
       },
       [](KPFilterProjector& pass) { return outlineTwin(dynamic_cast<KPOutlineFilter&>(pass)); }},
      {"Electric spark",
       [] {
         store()->setElectricSparkDistance(0.7f);
         store()->setElectricSparkWidth(0.8f);
         store()->setElectricSparkSpread(0.7f);
         return std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPElectricSparkFilter>());
       },
       [](KPFilterProjector& pass) { return sparkTwin(dynamic_cast<KPElectricSparkFilter&>(pass)); }},
  };
}

// Holds the comparison shared by the tests with and without a selection, so both put the same
// cases through the same steps.
class MaskEdgePassTest : public ColourToolTest {
 protected:
  // Runs each case over the shape; `erased` says which pixels the selection
  // keeps.
  void checkCases(const std::function<bool(size_t)>& erased) {
    const auto input = testsupport::pixelsOf(shape());
    for (const auto& each : passCases()) {
      SCOPED_TRACE(each.name);
      // The shared app data, and the store with it, is let go before make writes its values, so
      // settings from the previous case do not leak into this one.
      oZAppData::releaseSharedInstance();
      const auto pass = each.make();
      // Must come before the run: it turns the fast blur off, so the passes that blur do so by the
      // other path.
      pass->setFastBlurSupported(false);
      // The run comes before the twin is built, because the distance field, ramp, blurred mask and
      // pattern that the twin copies are prepared by it.
      const auto got = run(*pass, shape());
      const Twin twin = each.twin(*pass);
      std::vector<Rgba> want(input.size());
      // Pixels marked by `erased` must come back as they went in; the others go through the
      // reference, which works on float colours and is turned back into bytes at the end.
      for (size_t i = 0; i < input.size(); ++i)
        want[i] = erased(i) ? input[i] : ref::toBytes(ref::finish(twin(ref::fromBytes(input[i]), i), {}, 0));
      EXPECT_EQ(offByMoreThanOne(got, want), 0);
      // Guards against an empty match: a pass and a reference that both left the layer alone would
      // agree, so more than 40 channels must differ from the input.
      EXPECT_GT(offByMoreThanOne(got, input), 40) << "the effect shows";
      int alphaChanged = 0;
      // Counts pixels whose alpha moved by more than one step, up or down. The inner glow is left
      // out of the check that follows, so nothing is asked of its alpha.
      for (size_t i = 0; i < input.size(); ++i) alphaChanged += std::abs(got[i][3] - input[i][3]) > 1;
      if (each.name != "Inner glow") {
        EXPECT_GT(alphaChanged, 20) << "the clear ground takes the effect";
      }
    }
  }
};

}  // namespace

TEST_F(MaskEdgePassTest, EachPassMatchesItsReference) {
  checkCases([](size_t) { return false; });
}

TEST_F(MaskEdgePassTest, EachPassKeepsTheLayerUnderTheEraserSelection) {
  // The selection is carried by alpha, opaque over columns 0 to 31 and clear from 32 on.
  environment->selection = testsupport::paintedImage(kW, kH, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kW / 2 ? 255 : 0)};
  });
  // i % kW is the pixel's column, as the pixels are stored row by row: pixel 100 is in column 36,
  // outside the selection, so it must take the effect.
  checkCases([](size_t i) { return int(i % kW) < kW / 2; });
}

// Contour seeds are the opaque pixels, glow seeds the clear ones; each field
// holds the exact distance to the nearest seed (to half precision), built
// once per filter.
TEST_F(MaskEdgePassTest, TheDistanceFieldsAreExactAndBuiltOnce) {
  const auto input = testsupport::pixelsOf(shape());
  for (const bool glow : {false, true}) {
    SCOPED_TRACE(glow ? "glow" : "contour");
    std::shared_ptr<KPContourGlowFilter> pass;
    if (glow)
      pass = KPFilterProjector::create<KPInnerGlowFilter>();
    else
      pass = KPFilterProjector::create<KPEdgeContourFilter>();
    // The field is prepared by the run, so it can be fetched only afterwards.
    run(*pass, shape());
    const auto field = pass->distanceFieldTarget();
    ASSERT_TRUE(field);
    std::vector<bool> seeds;
    for (const auto& p : input) seeds.push_back(glow ? p[3] == 0 : p[3] == 255);
    const auto exact = ref::distanceField(seeds, kW, kH);
    const auto got = halfPixels(*field);
    // Counts pixels outside the allowed error, which grows with the distance: 20 pixels away it is
    // about 0.02. The small constant leaves room near the seeds, where the distance is 0.
    int off = 0;
    // Half floats keep 11 significant bits; the GPU may round either way.
    for (size_t i = 0; i < exact.size(); ++i) off += std::abs(got[i] - exact[i]) > exact[i] / 1024 + 1e-6f;
    EXPECT_EQ(off, 0);
    run(*pass, shape());
    // Compares the image pointers and not their contents, so a field rebuilt with equal values
    // would fail as well.
    EXPECT_EQ(pass->distanceFieldTarget(), field) << "a second run reuses the field";
  }
}

// The blur source is cut in place; a cut into a separate copy gives the same.
TEST_F(MaskEdgePassTest, TheOutlineCutsItsBlurSourceInPlaceAsACopyWouldBeCut) {
  const auto pass = KPFilterProjector::create<KPOutlineFilter>();
  run(*pass, shape());
  ASSERT_TRUE(pass->blurSource());
  // The copy has the shape's full size; that is also the blur source's size here, since small
  // inputs are not reduced, so the two can be compared pixel by pixel.
  const auto copy = KPMetalImage::createWithSize({kW, kH});
  auto threshold = std::make_shared<KPThresholdAlphaFilter>(KPMetalContext::defaultContext());
  threshold->setThreshold(KPOutlineFilter::kThreshold);
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  threshold->filterImageOnTargetCommandBuffer(shape(), copy, commandBuffer);
  commandBuffer->commit();
  // The pixels are read on the CPU next, so the GPU must have finished the cut by then.
  commandBuffer->waitUntilCompleted();
  const auto cut = testsupport::pixelsOf(pass->blurSource());
  EXPECT_EQ(cut, testsupport::pixelsOf(copy));
  const auto input = testsupport::pixelsOf(shape());
  // 0.4 * 255 = 102, and the limit itself counts as inside: alpha 102 becomes 255 and 101 becomes
  // 0.
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_EQ(cut[i][3], input[i][3] >= 102 ? 255 : 0) << "alpha cut at 0.4, pixel " << i;
}

// Thickness changes and glow crossings re-blur; other glow changes only
// rewrite the block.
TEST_F(MaskEdgePassTest, TheOutlineReblursOnlyOnThicknessChangesAndGlowCrossings) {
  const auto pass = KPFilterProjector::create<KPOutlineFilter>();
  struct Step {
    float thickness, glow;
    int blurs;
  };
  // The counts add up over one filter. The first run blurs; 0.05 stays on the low side of the glow
  // limit; 0.5 crosses it (2); 0.9 does not; thickness 40 blurs again (3); 0.1 crosses back (4),
  // and 0 stays there. So 0.1 still belongs to the low side.
  const std::vector<Step> steps{{30, 0, 1},    {30, 0.05f, 1}, {30, 0.5f, 2}, {30, 0.9f, 2},
                                {40, 0.9f, 3}, {40, 0.1f, 4},  {40, 0, 4}};
  for (const auto& step : steps) {
    store()->setOutlineThickness(step.thickness);
    store()->setOutlineGlow(step.glow);
    run(*pass, shape());
    EXPECT_EQ(pass->blurCount(), step.blurs) << step.thickness << " " << step.glow;
  }
  store()->setOutlineThickness(0);
  // A new filter is needed here: the one above already has a blurred image and could not show what
  // happens on a first run.
  const auto fresh = KPFilterProjector::create<KPOutlineFilter>();
  run(*fresh, shape());
  EXPECT_EQ(fresh->blurCount(), 1) << "a first run at thickness 0 still fills the blurred image";
}

// Equal seeds draw equal patterns in separate filters; a seed change shows
// on the next run without a dictionary.
TEST_F(MaskEdgePassTest, TheSparkPatternFollowsTheSeedAlone) {
  // Both filters exist before the seed is set, so they must take it from the store when they run
  // and not when they are created.
  const auto first = KPFilterProjector::create<KPElectricSparkFilter>();
  const auto second = KPFilterProjector::create<KPElectricSparkFilter>();
  store()->setElectricSparkSeed(0.3f);
  const auto drawn = run(*first, shape());
  const auto pattern = testsupport::pixelsOf(first->randomColorImage());
  // Tests for exact equality, with no one-step allowance, as the same seed has to give the same
  // pixels in both filters.
  EXPECT_EQ(run(*second, shape()), drawn) << "one seed, one spark";
  EXPECT_EQ(testsupport::pixelsOf(second->randomColorImage()), pattern);
  // No updateParams call follows, so the filter has to notice the new seed by itself on its next
  // run.
  store()->setElectricSparkSeed(0.8f);
  const auto reseeded = run(*first, shape());
  EXPECT_NE(testsupport::pixelsOf(first->randomColorImage()), pattern);
  EXPECT_NE(reseeded, drawn);
}

TEST(MaskEdgeBlocks, ContourGlowBlockCarriesThePartsNumbers) {
  struct Case {
    KPContourGlowFilter::Values values;
    float bandStart, bandEnd, fadeLimit;
    int lineCount;
  };
  // The values come in the order thickness, margin, fade, fill, count. In the last row the band
  // starts at 0.3 / 10 + 0.00001 = 0.03001 and ends at 0.03 + 0.5 * 0.4 = 0.23; fade 1 leaves a
  // limit of 0 and count 1 gives 20 lines. In the first, count 0.2 gives 4.8, cut to 4.
  const std::vector<Case> cases{
      {{0.075f, 0, 0, 1, 0.2f}, 0.00001f, 0.03f, 0.9999f, 4},
      {{0.075f, 0, 0.8f, 1, 0}, 0.00001f, 0.03f, 0.2f, 1},
      {{0.5f, 0.3f, 1, 0.25f, 1}, 0.03001f, 0.23f, 0, 20},
  };
  for (const auto& c : cases) {
    const auto block = KPContourGlowFilter::makeBlock(c.values, {64, 48});
    // The diagonal of 64 x 48 pixels is exactly 80.
    EXPECT_FLOAT_EQ(block.diagonal, 80);
    EXPECT_FLOAT_EQ(block.bandStart, c.bandStart);
    EXPECT_FLOAT_EQ(block.bandEnd, c.bandEnd);
    EXPECT_NEAR(block.fadeLimit, c.fadeLimit, 1e-7);
    EXPECT_FLOAT_EQ(block.fill, c.values.fill);
    EXPECT_EQ(block.lineCount, c.lineCount);
    // The two colours are the same in all three cases, whatever the values, so they are fixed
    // numbers of the block.
    EXPECT_FLOAT_EQ(block.colourA[0], 100.0f / 255);
    EXPECT_FLOAT_EQ(block.colourA[1], 1);
    EXPECT_FLOAT_EQ(block.colourA[2], 250.0f / 255);
    EXPECT_FLOAT_EQ(block.colourB[0], 174.0f / 255);
    EXPECT_FLOAT_EQ(block.colourB[1], 76.0f / 255);
    EXPECT_FLOAT_EQ(block.colourB[2], 235.0f / 255);
  }
}

TEST(MaskEdgeBlocks, OutlineSizesRadiiAndGlowCarryThePartsNumbers) {
  struct Case {
    plat::Size input, source;
    int scale;
  };
  // The large input is reduced to 2048 on its long side and the smaller two keep their size. The
  // scale is worked out from the reduced size, so 4000 x 3000 gives 2, 1000 x 800 gives 1 and 400
  // x 300 gives 0.
  for (const auto& c : std::vector<Case>{
           {{4000, 3000}, {2048, 1536}, 2}, {{1000, 800}, {1000, 800}, 1}, {{400, 300}, {400, 300}, 0}}) {
    const plat::Size source = KPOutlineFilter::blurSourceSize(c.input);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(KPOutlineFilter::makeBlock({1, 1, 1, 1}, 0, source).blurSourceScale, c.scale);
  }
  // Thickness is divided by 1.4, and glow stretches the radius by 1 + glow, so 0.5 makes it half
  // as large again. At half the source size the factor is 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(KPOutlineFilter::blurRadius({2048, 1536}, 30, 0), 30 / 1.4, 1e-4);
  EXPECT_NEAR(KPOutlineFilter::blurRadius({2048, 1536}, 30, 0.5f), 30 / 1.4 * 1.5, 1e-4);
  EXPECT_NEAR(KPOutlineFilter::blurRadius({1024, 768}, 30, 0), 0.25 * 30 / 1.4, 1e-4) << "the ratio squared";
  struct Glow {
    float glow, sent;
  };
  // A glow on the low side is sent as -1 instead of a strength; above it the value is divided by
  // 1.8, so 0.5 becomes 0.27778 and 1 becomes 0.55556.
  for (const auto& g : std::vector<Glow>{{0.05f, -1}, {0.5f, 0.27778f}, {1, 0.55556f}})
    EXPECT_NEAR(KPOutlineFilter::makeBlock({0.2, 0.4, 0.6, 1}, g.glow, {10, 10}).glow, g.sent, 1e-5);
  const auto block = KPOutlineFilter::makeBlock({0.2, 0.4, 0.6, 1}, 0, {10, 10});
  EXPECT_FLOAT_EQ(block.colour[1], 0.4f);
}

TEST(MaskEdgeBlocks, SparkSizesThresholdsAndTimesCarryThePartsNumbers) {
  // Both sides shrink by 20, which keeps the 4:3 shape. The radii below are for this small size,
  // and the one at 0.5 is three times the one at 0.
  const plat::Size working = KPElectricSparkFilter::workingSize({4000, 3000});
  EXPECT_EQ(working, (plat::Size{200, 150}));
  EXPECT_NEAR(KPElectricSparkFilter::blurRadius(working, 0.5f), 3.5156, 1e-4);
  EXPECT_NEAR(KPElectricSparkFilter::blurRadius(working, 0), 1.1719, 1e-4);
  // The three results lie on 1 - 0.999 * value: 0.9 gives 0.1009, 1 gives 0.001 and 0 gives 1, so
  // the threshold never reaches 0 within that range.
  EXPECT_NEAR(KPElectricSparkFilter::threshold(0.9f), 0.1009, 1e-6);
  EXPECT_NEAR(KPElectricSparkFilter::threshold(1), 0.001, 1e-7);
  EXPECT_NEAR(KPElectricSparkFilter::threshold(0), 1, 1e-7);
  // The seed becomes a time in ticks of 1/800 s: 0.5 gives 4000 ticks, which is 5 seconds.
  const KPMediaTime time = KPElectricSparkFilter::patternTime(0.5f);
  EXPECT_EQ(time.value, 4000);
  EXPECT_EQ(time.timescale, 800);
  EXPECT_DOUBLE_EQ(time.seconds(), 5);
  KPElectricSparkFilter::Values values;
  // The factor runs against the spread, from 5 at spread 0 down to 1 at spread 1.
  values.spread = 0;
  EXPECT_FLOAT_EQ(KPElectricSparkFilter::makeBlock(values, {}).spreadFactor, 5);
  values.spread = 1;
  EXPECT_FLOAT_EQ(KPElectricSparkFilter::makeBlock(values, {}).spreadFactor, 1);
  EXPECT_FLOAT_EQ(KPElectricSparkFilter::makeBlock(values, {}).constantHalf, 0.5f);
}

// A dictionary's numbers override the store key by key; what it lacks comes
// from the store. The block written by a run is the one computed from them,
// the fixed colours included.
TEST_F(MaskEdgePassTest, DictionaryValuesOverrideTheStoreAndTheRunWritesTheirBlock) {
  // The store and the first dictionary disagree on thickness, 0.2 against 0.5, while fill is in
  // the store alone, so one update shows both the override and the fallback.
  store()->setEdgeContourFill(0.7f);
  store()->setEdgeContourThickness(0.2f);
  const auto contour = KPFilterProjector::create<KPEdgeContourFilter>();
  plat::Value::Dictionary partial;
  partial.set("contourThickness", 0.5);
  partial.set("contourNumOutlines", 1.0);
  contour->updateParams(plat::Value(partial));
  auto values = contour->values();
  EXPECT_FLOAT_EQ(values.thickness, 0.5f);
  EXPECT_FLOAT_EQ(values.count, 1);
  EXPECT_FLOAT_EQ(values.fill, 0.7f) << "no contourFill: the store's";
  // Starts from the partial dictionary and adds the other three keys, so nothing is left to the
  // store; fill now has to read 0.2 and no longer 0.7.
  plat::Value::Dictionary all = partial;
  all.set("contourMargin", 0.1);
  all.set("contourFade", 0.4);
  all.set("contourFill", 0.2);
  contour->updateParams(plat::Value(all));
  values = contour->values();
  EXPECT_FLOAT_EQ(values.fill, 0.2f);
  EXPECT_FLOAT_EQ(values.margin, 0.1f);
  run(*contour, shape());
  // The run has written its own block by now. The expected one is computed from the same values
  // and the shape's size, which must match because the diagonal depends on it.
  const ContourGlowFSBuffer block = KPContourGlowFilter::makeBlock(values, {kW, kH});
  const auto bytes = contour->blockBytes();
  ASSERT_EQ(bytes.size(), sizeof(block));
  // Compares the block in pieces and not as a whole, so bytes between the pieces, such as 4 to 7
  // and 28 to 31, cannot fail the test. These offsets must follow the struct if its fields move.
  for (const size_t offset :
       {size_t(0), size_t(8), size_t(12), size_t(16), size_t(32), size_t(48), size_t(52), size_t(56)})
    EXPECT_EQ(std::memcmp(bytes.data() + offset, reinterpret_cast<const uint8_t*>(&block) + offset, 4), 0)
        << "field at " << offset;
  // Twelve bytes are the three floats of a colour; the four bytes after them are left out.
  EXPECT_EQ(std::memcmp(bytes.data() + 16, reinterpret_cast<const uint8_t*>(&block) + 16, 12), 0)
      << "colourA";
  EXPECT_EQ(std::memcmp(bytes.data() + 32, reinterpret_cast<const uint8_t*>(&block) + 32, 12), 0)
      << "colourB";

  // The same rule on a filter of another class: width comes from the dictionary and fill, which it
  // lacks, from the store.
  store()->setElectricSparkFill(0.3f);
  const auto spark = KPFilterProjector::create<KPElectricSparkFilter>();
  plat::Value::Dictionary sparkParams;
  sparkParams.set("electricSparkWidth", 0.9);
  spark->updateParams(plat::Value(sparkParams));
  EXPECT_FLOAT_EQ(spark->values().width, 0.9f);
  EXPECT_FLOAT_EQ(spark->values().fill, 0.3f) << "no electricSparkFill: the store's";
}

}  // namespace maskedgepasstest
