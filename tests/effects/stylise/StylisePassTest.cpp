// The stylise passes against their CPU references on small fixtures: grain,
// threshold, posterize, frame, colour fill and both gradient fills, with and
// without an eraser selection; the gradient fills' edge cases; the grain's
// noise image; the generated gradient program and its rebuilds.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "colortools/ColourToolFixture.h"
#include "effects/stylise/KPColorFillFilter.h"
#include "effects/stylise/KPFrameFilter.h"
#include "effects/stylise/KPGrainFilter.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "effects/stylise/KPPosterizeFilter.h"
#include "effects/stylise/KPRadialGradientFilter.h"
#include "effects/stylise/KPThresholdFilter.h"
#include "support/SourceTree.h"
#include "support/StyliseReference.h"
#include "uikit/KPLinearGradientMaker.h"

namespace {

using colourtest::Rgba;
using colourtest::store;
namespace ref = styliseref;

// The pass tests lean on this size: the twins index pixels as y * kW + x, the grain case makes its
// noise image at it, and the gradient cases resolve their geometry for it.
constexpr int kW = colourtest::kWidth;
constexpr int kH = colourtest::kHeight;

// The expected bytes of the pixel at (x, y) whose input is `p`.
using PixelTwin = std::function<Rgba(const Rgba& p, int x, int y)>;

// `make` is a function rather than a ready pair because it writes to the store. The tests release
// the shared app data first and then call it, so each pass runs with its own case's settings and
// the defaults for the rest.
struct StyliseCase {
  std::string name;
  std::function<std::pair<std::shared_ptr<KPFilterProjector>, PixelTwin>()> make;
};

// A twin of the colour alone; the alpha stays.
PixelTwin colourTwin(std::function<ref::Rgb(const ref::Rgb&, int x, int y)> twin) {
  // The input's alpha byte goes around the reference and into the result unchanged, so these cases
  // also check that the pass leaves alpha alone. `twin` is captured by value because the returned
  // function outlives this call.
  return [twin](const Rgba& p, int x, int y) { return ref::toBytes(twin(ref::fromBytes(p), x, y), p[3]); };
}

// Reads row 0 only, four bytes per column, so entry x of the result is the ramp's texel x.
std::vector<ref::Bytes> rampRowOf(const oZImage& ramp) {
  std::vector<ref::Bytes> row(size_t(ramp.width()));
  for (int x = 0; x < ramp.width(); ++x) std::copy_n(ramp.getPixelY(x, 0), 4, row[size_t(x)].begin());
  return row;
}

// The store's stops painted 256 wide and made the store's ramp.
std::vector<ref::Bytes> storeRamp() {
  // Stop colours and positions are dereferenced here, so both must be present, and a test that
  // wants its own stops has to set them before this call.
  oZImage ramp(256, 1);
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(ramp, *store()->gradientColors(),
                                                             *store()->gradientPositions());
  // The store's image and the returned row come from the same bitmap, so a pass and its twin
  // sample identical texels and a mismatch points to the sampling or the blending, not to the
  // painting of the ramp.
  store()->setGradientImage(KPMetalImage::createWithImage(ramp));
  return rampRowOf(ramp);
}

std::vector<StyliseCase> styliseCases() {
  return {
      {"Grain",
       [] {
         // The pass halves the strength into its amplitude, so 0.8 here is the 0.4 that the twin
         // hands to the reference.
         store()->setGrainStrength(0.8f);
         auto pass = KPFilterProjector::create<KPGrainFilter>();
         // The seed is fixed, so this image equals the one the pass makes for itself when its
         // first input has the fixture's size. The shared pointer lets the copyable twin hold it
         // without copying pixels.
         const auto noise = std::make_shared<oZImage>(KPGrainFilter::makeRandomImage(kW, kH));
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          colourTwin([noise](const ref::Rgb& c, int x, int y) {
                            const uint8_t* n = noise->getPixelY(x, y);
                            // Only the first two noise channels enter the reference; the other two
                            // are 255 in every texel.
                            return ref::grain(c, n[0], n[1], 0.4f);
                          })};
       }},
      {"Threshold",
       [] {
         store()->setThresholdValue(0.45f);
         return std::pair{std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPThresholdFilter>()),
                          colourTwin([](const ref::Rgb& c, int, int) { return ref::threshold(c, 0.45f); })};
       }},
      {"Posterize",
       [] {
         store()->setPosterizeLevels(0.3f);
         return std::pair{std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPPosterizeFilter>()),
                          colourTwin([](const ref::Rgb& c, int, int) { return ref::posterize(c, 0.3f); })};
       }},
      {"Frame",
       [] {
         // Width 1 belongs to the inner band and width 2 to the outer: 0.3 * 3 = 0.9 and 0.4 * 3 =
         // 1.2. The twin takes the total, 2.1, followed by the outer width, 1.2.
         store()->setFrameColor1Width(0.3);
         store()->setFrameColor2Width(0.4);
         store()->setFrameColor1({0.2, 0.8, 0.4, 0.3});
         auto pass = KPFilterProjector::create<KPFrameFilter>();
         // A quarter of the long side (12) is 3 pixels: bands of 1.2 and 0.9.
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          PixelTwin([](const Rgba& p, int x, int y) {
                            // The half added to x and y measures from the pixel's centre. Inside a
                            // band the result is opaque, outside it the input is kept with its own
                            // alpha; that is why this twin can't be a colourTwin, which never
                            // changes alpha. The 0.3 alpha of the frame colour plays no part.
                            const auto band = ref::frameBand(float(x) + 0.5f, float(y) + 0.5f, kW, kH, 2.1f,
                                                             1.2f, {0.2f, 0.8f, 0.4f}, {0, 0, 0});
                            return band ? ref::toBytes(*band, 255) : p;
                          })};
       }},
      {"Colour fill",
       [] {
         // The colour's alpha of 0.25 must not matter: the twin mixes by the amount, 0.6, alone.
         store()->setColorFillColor({0.9, 0.2, 0.4, 0.25});
         store()->setColorFillAmount(0.6);
         return std::pair{std::shared_ptr<KPFilterProjector>(KPFilterProjector::create<KPColorFillFilter>()),
                          colourTwin([](const ref::Rgb& c, int, int) {
                            return ref::colorFill(c, {0.9f, 0.2f, 0.4f}, 0.6f);
                          })};
       }},
      {"Linear gradient",
       [] {
         store()->setGradientPoint1({0.2, 0.3});
         store()->setGradientPoint2({0.9, 0.6});
         store()->setGradientOpacity(0.8f);
         const auto ramp = storeRamp();
         auto pass = KPFilterProjector::create<KPLinearGradientFilter>();
         // The line and its end points are taken from the pass's own block, so this case checks
         // how the shader uses them, not how they were derived. They must be resolved for the size
         // that is later run.
         const auto block = pass->makeBlock(pass->resolve({kW, kH}));
         const std::array<float, 4> line{block.preLine1[0], block.preLine1[1], block.preLine1[2],
                                         block.preLine1[3]};
         const std::array<float, 2> p1{block.point1[0], block.point1[1]},
             p2{block.point2[0], block.point2[1]};
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass), colourTwin([=](const ref::Rgb& c, int x, int y) {
               const float at =
                   ref::linearColorX(ref::pixelCentre(x, kW), ref::pixelCentre(y, kH), line, p1, p2);
               // Mode 3 is not set in this case, so the expectation rests on the default blend
               // mode of a fresh store. A change of that default has to be followed here.
               return ref::gradientOver(c, ref::rampAt(ramp, at), 3, 0.8f);
             })};
       }},
      {"Radial gradient",
       [] {
         store()->setGradientEllipseCenter({0.4, 0.6});
         store()->setGradientEllipseSize({0.9, 0.5});
         // The block carries the negated angle, so 0.5 in the store becomes -0.5 in the twin. The
         // opacity is left at its default, which the twin takes to be 1.
         store()->setGradientEllipseAngle(0.5f);
         store()->setGradientBlendMode(10);
         const auto ramp = storeRamp();
         auto pass = KPFilterProjector::create<KPRadialGradientFilter>();
         const float aspect = float(kW) / float(kH);
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass), colourTwin([=](const ref::Rgb& c, int x, int y) {
               const float at = ref::radialColorX(ref::pixelCentre(x, kW), ref::pixelCentre(y, kH),
                                                  {0.4f, 0.6f}, {0.9f, 0.5f}, -0.5f, aspect);
               return ref::gradientOver(c, ref::rampAt(ramp, at), 10, 1);
             })};
       }},
  };
}

// Each output depends on one input pixel and its position, never on neighbours. `input` must hold
// kW * kH pixels in row order, as the loops index it by those constants and not by its size.
std::vector<Rgba> expectedOf(const PixelTwin& twin, const std::vector<Rgba>& input) {
  std::vector<Rgba> out(input.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) out[size_t(y * kW + x)] = twin(input[size_t(y * kW + x)], x, y);
  return out;
}

}  // namespace

TEST_F(ColourToolTest, EachStylisePassMatchesItsReference) {
  const auto input = testsupport::pixelsOf(fixture());
  for (const auto& each : styliseCases()) {
    SCOPED_TRACE(each.name);
    // Without this release the settings of one case would reach the next, for example the radial
    // case's blend mode 10 or its angle.
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    const auto got = run(*pass, fixture());
    EXPECT_EQ(colourtest::offByMoreThanOne(got, expectedOf(twin, input)), 0);
    // Guards the comparison above: settings that change nothing would let a pass that merely
    // copies its input agree with its twin.
    EXPECT_NE(colourtest::offByMoreThanOne(got, input), 0) << "the values change the fixture";
  }
}

TEST_F(ColourToolTest, EachStylisePassKeepsTheLayerUnderTheEraserSelection) {
  // The selection's alpha is what counts: 255 in the left half keeps the layer there, 0 in the
  // right half lets the effect through.
  environment->selection = testsupport::paintedImage(kW, kH, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kW / 2 ? 255 : 0)};
  });
  const auto input = testsupport::pixelsOf(fixture());
  for (const auto& each : styliseCases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    pass->setFastBlurSupported(false);
    const auto got = run(*pass, fixture());
    auto want = expectedOf(twin, input);
    // i % kW is the column of a row-ordered index, so this puts the untouched input back into the
    // half that the selection covers.
    for (size_t i = 0; i < want.size(); ++i)
      if (int(i % kW) < kW / 2) want[i] = input[i];
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  }
}

// Where the gradient fills sample their ramp, in Normal over an opaque grey
// 17 x 17 layer (so the centre pixel lies on the centre) with the stops red,
// green and blue: each case's pixel shows the ramp at the given position, or
// the layer itself.
TEST_F(ColourToolTest, TheGradientFillsSampleTheRampWhereTheirShapesSay) {
  constexpr int kSide = 17;
  // One row of the table: a gradient, the pixel to look at and what it should show. `setup` writes
  // to the store, so it is run inside the loop, after the app data has been released.
  struct Edge {
    std::string name;
    bool radial;
    std::function<void()> setup;
    int x, y;
    // The ramp position the pixel shows; nothing where the layer stays.
    std::optional<float> at;
    bool masked = false;
  };
  // Both helpers return a closure instead of setting the store at once; otherwise the loop's
  // release would discard the values before the pass is made. The points are captured by value
  // since the arguments are gone by then.
  const auto line = [](plat::Point p1, plat::Point p2) {
    return [p1, p2] {
      store()->setGradientPoint1(p1);
      store()->setGradientPoint2(p2);
    };
  };
  const auto ellipse = [](double side) {
    return [side] {
      store()->setGradientEllipseCenter({0.5, 0.5});
      store()->setGradientEllipseSize({side, side});
    };
  };
  // Positions follow from pixel centres, (i + 0.5) / 17. Row 0 is at 0.029, before 0.25, and row
  // 16 at 0.97, past 0.75. With equal points, rows 7 and 9 fall at 0.44 and 0.56, either side of
  // 0.5, while row 8 would lie on the step itself. In the radial halfway row the distance is 4/17
  // against a semi-axis of 8/17, and the ramp position is the square of that half, 0.25.
  const std::vector<Edge> edges{
      {"behind point 1", false, line({0.5, 0.25}, {0.5, 0.75}), 8, 0, 0.0f},
      {"beyond point 2", false, line({0.5, 0.25}, {0.5, 0.75}), 8, 16, 1.0f},
      {"the top edge takes the first stop", false, line({0.5, 0.0}, {0.5, 1.0}), 3, 0, std::nullopt},
      {"equal points: before the step", false, line({0.5, 0.5}, {0.5, 0.5}), 8, 7, 0.0f},
      {"equal points: after the step", false, line({0.5, 0.5}, {0.5, 0.5}), 8, 9, 1.0f},
      {"radial centre", true, ellipse(0.5), 8, 8, 0.0f},
      // Four pixels right of the centre is half the semi-axis of 16 / 17.
      {"radial halfway", true, ellipse(16.0 / 17), 12, 8, 0.25f},
      {"radial outside", true, ellipse(0.5), 1, 1, 1.0f},
      {"opacity 0", false,
       [] {
         // The pixel lies behind point 1 as in the first row, so any opacity above zero would show
         // the first stop there instead of the grey.
         store()->setGradientOpacity(0);
         store()->setGradientPoint1({0.5, 0.25});
       },
       8, 0, std::nullopt},
      {"mask opaque", true, ellipse(0.5), 8, 8, std::nullopt, true},
  };
  const auto grey = [](int, int) { return Rgba{100, 100, 100, 255}; };
  const auto layer = testsupport::paintedImage(kSide, kSide, grey);
  for (const auto& edge : edges) {
    SCOPED_TRACE(edge.name);
    oZAppData::releaseSharedInstance();
    // Four floats per stop. Pure red, green and blue make a wrong ramp position show as a wrong
    // colour. They have to be in the store before storeRamp paints from them.
    store()->setGradientColors(
        std::make_shared<std::vector<float>>(std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}));
    // In mode 0 an opaque ramp colour at full opacity replaces the layer, so the expected pixel is
    // simply the ramp's texel.
    store()->setGradientBlendMode(0);
    const auto ramp = storeRamp();
    edge.setup();
    // Assigned on every round, to null as well, so that a masked row can't leave its selection
    // behind for the next one.
    environment->selection = edge.masked ? testsupport::paintedImage(kSide, kSide,
                                                                     [](int, int) {
                                                                       return Rgba{0, 0, 0, 255};
                                                                     })
                                         : nullptr;
    std::shared_ptr<KPFilterProjector> pass;
    if (edge.radial) {
      pass = KPFilterProjector::create<KPRadialGradientFilter>();
    } else {
      pass = KPFilterProjector::create<KPLinearGradientFilter>();
    }
    pass->setFastBlurSupported(false);
    const auto got = run(*pass, layer)[size_t(edge.y * kSide + edge.x)];
    // Starts as the layer's grey, which is the answer for the rows without a position; the
    // branches below replace it for the others.
    Rgba want = grey(0, 0);
    // This row has no position in the table although the ramp does show, so it is recognised by
    // its name. The string must stay equal to the table's, or the row would expect grey.
    if (edge.name == "the top edge takes the first stop") {
      // Half a pixel below point 1: nearly the first stop, red.
      const float at = 0.5f / kSide;
      want = ref::toBytes(ref::rampAt(ramp, at), 255);
      EXPECT_GT(got[0], 240);
    } else if (edge.at) {
      want = ref::toBytes(ref::rampAt(ramp, *edge.at), 255);
    }
    EXPECT_EQ(colourtest::offByMoreThanOne({got}, {want}), 0)
        << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << " want " << int(want[0]) << ","
        << int(want[1]) << "," << int(want[2]);
  }
}

TEST_F(ColourToolTest, TheGrainNoiseIsFixedBySeedAndMadeOnceAtTheFirstInputsSize) {
  const oZImage a = KPGrainFilter::makeRandomImage(5, 3);
  const oZImage b = KPGrainFilter::makeRandomImage(5, 3);
  ASSERT_EQ(std::memcmp(a.pixelArray(), b.pixelArray(), 5 * 3 * 4), 0) << "the same every time";
  // The standard prescribes the sequence of minstd_rand, so it can be replayed here. The order of
  // draws is part of the result: row by row, two per pixel, first channel before second, the low
  // eight bits of each; 15 pixels take 30 draws.
  std::minstd_rand reference(KPGrainFilter::kSeed);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t* p = a.getPixelY(x, y);
      EXPECT_EQ(p[0], uint8_t(reference() & 0xff));
      EXPECT_EQ(p[1], uint8_t(reference() & 0xff));
      EXPECT_EQ(p[2], 255);
      EXPECT_EQ(p[3], 255);
    }
  // Golden of the first texels, so that a change of generator shows.
  const std::vector<int> first{a.getPixelY(0, 0)[0], a.getPixelY(0, 0)[1], a.getPixelY(1, 0)[0],
                               a.getPixelY(1, 0)[1]};
  EXPECT_EQ(first, (std::vector<int>{230, 220, 129, 181}))
      << first[0] << " " << first[1] << " " << first[2] << " " << first[3];
  auto pass = KPFilterProjector::create<KPGrainFilter>();
  run(*pass, fixture());
  // The texture is there only after a run, as its size comes from the input.
  const auto noise = pass->randomTexture();
  ASSERT_TRUE(noise);
  EXPECT_EQ(noise->size(), (plat::Size{kW, kH}));
  // The check after this run compares pointers, so even an equal image made afresh would fail it.
  run(*pass, testsupport::paintedImage(4, 4, colourtest::fixturePixel));
  EXPECT_EQ(pass->randomTexture(), noise) << "a later input of another size reuses it";
}

TEST_F(ColourToolTest, SliderEndsReachTheBlocksUnchangedAndDictionariesComeFirst) {
  auto grain = KPFilterProjector::create<KPGrainFilter>();
  // The two ends give amplitudes 0 and 0.5, while the scale stays 1. The same pass serves both
  // rounds, so makeBlock has to read the store at each call.
  for (const float strength : {0.0f, 1.0f}) {
    store()->setGrainStrength(strength);
    EXPECT_EQ(grain->makeBlock().grainScale, 1.0f);
    EXPECT_EQ(grain->makeBlock().amplitude, strength * 0.5f);
  }
  // The loop has left the store's strength at 1, which would give 0.5; 0.15 can therefore only
  // come from the dictionary's 0.3.
  plat::Value::Dictionary params;
  params.set(KPGrainFilter::kParamKey, plat::Value(0.3));
  grain->updateParams(plat::Value(params));
  EXPECT_FLOAT_EQ(grain->makeBlock().amplitude, 0.15f) << "the dictionary's strength";
  auto threshold = KPFilterProjector::create<KPThresholdFilter>();
  threshold->updateParams(plat::Value(plat::Value::Dictionary{}));
  store()->setThresholdValue(1);
  EXPECT_EQ(threshold->value(), 1.0f) << "no key: the store";
  auto fill = KPFilterProjector::create<KPColorFillFilter>();
  plat::Value::Dictionary amount;
  // A zero that is present must count as a value and not as a missing key, which would fall back
  // to the store.
  amount.set("colorFillAmount", plat::Value(0.0));
  fill->updateParams(plat::Value(amount));
  EXPECT_EQ(fill->makeBlock().amount, 0.0f);
  auto frame = KPFilterProjector::create<KPFrameFilter>();
  // A quarter of the long side is 500 here, so 35 for the outer band means a default width of
  // 0.07, and the total of 70 gives the inner band the same.
  const auto defaults = frame->makeBlock({2000, 1000});
  EXPECT_FLOAT_EQ(defaults.outerWidth, 35);
  EXPECT_FLOAT_EQ(defaults.totalWidth, 70);
  EXPECT_EQ(defaults.innerColor[0], 1.0f) << "white inside";
  EXPECT_EQ(defaults.outerColor[0], 0.0f) << "black outside";
  plat::Value::Dictionary colours;
  colours.set("frameColor2", plat::Value(plat::Value::Array{0.5, 0.25, 1.0, 0.0}));
  frame->updateParams(plat::Value(colours));
  const auto picked = frame->makeBlock({2000, 1000});
  EXPECT_EQ(picked.outerColor[1], 0.25f) << "the dictionary's colour; its alpha unused";
}

// The radial block negates the angle; a zero width is drawn at the floor.
TEST_F(ColourToolTest, TheRadialBlockNegatesTheAngleAndFloorsAZeroSide) {
  store()->setGradientEllipseAngle(0.7f);
  store()->setGradientEllipseSize({0, 0.4});
  auto radial = KPFilterProjector::create<KPRadialGradientFilter>();
  // Width 30 over height 10 gives the aspect of 3.
  const auto block = radial->makeBlock({30, 10});
  EXPECT_FLOAT_EQ(block.ellipseAngle, -0.7f);
  EXPECT_EQ(block.ellipseSize[0], KPRadialGradientFilter::kMinimumSide);
  EXPECT_FLOAT_EQ(block.aspect, 3);
  plat::Value::Dictionary params;
  // The two size keys count only as a pair: with just the X key given, Y still comes from the
  // store, 0.4.
  params.set("gradientRSizeX", plat::Value(0.5));
  radial->updateParams(plat::Value(params));
  EXPECT_FLOAT_EQ(radial->makeBlock({30, 10}).ellipseSize[1], 0.4f) << "one size key alone is not taken";
}

TEST_F(ColourToolTest, TheGradientProgramIsTheCompositorsBlendTextAndTheTemplateForTheMode) {
  // The mode is set before the pass is created, because the program text depends on it and the
  // golden file holds the text for this mode.
  store()->setGradientBlendMode(5);
  auto linear = KPFilterProjector::create<KPLinearGradientFilter>();
  const auto code = linear->getShaderCode();
  ASSERT_TRUE(code);
  const auto golden = testsupport::sourcePath("tests/effects/stylise/golden/linearGradientLighten.glsl");
  // With the variable set, the golden is overwritten first and then compared with itself, so such
  // a run passes if the file can be written and proves nothing; read the changed file before
  // keeping it. The temporary stream closes at the end of the statement, so the read below sees
  // the whole text. Binary mode keeps line endings exact.
  if (std::getenv("VORANDEL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << *code;
  std::ifstream file(golden, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(*code, text.str());

  // Only a change of mode rebuilds: 3 to 10, back to 3; out of range draws Normal.
  store()->setGradientBlendMode(3);
  // Asking uses up the change: the first call after a new mode answers true, and the next false
  // until the mode changes again.
  EXPECT_TRUE(linear->hasPipelineChanged());
  EXPECT_FALSE(linear->hasPipelineChanged());
  store()->setGradientBlendMode(10);
  EXPECT_TRUE(linear->hasPipelineChanged());
  // The comparison is with the mode drawn last, so going back to 3, which was built before, still
  // counts as a change.
  store()->setGradientBlendMode(3);
  EXPECT_TRUE(linear->hasPipelineChanged());
  store()->setGradientBlendMode(40);
  EXPECT_EQ(linear->drawnBlendMode(), 0);
  EXPECT_NE(linear->getShaderCode()->find("blendPixelsNormal(gradientPixel"), std::string::npos);
  // The store still holds 40, so this pass is built from an out-of-range mode from the start.
  auto radial = KPFilterProjector::create<KPRadialGradientFilter>();
  EXPECT_TRUE(radial->hasPipeline()) << "a mode outside the table still builds";
}
