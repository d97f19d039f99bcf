// Each colour tool's GPU pass against the C++ twin of its formula on a small
// fixture, with and without an eraser selection; every tool but Colorize is
// neutral at its defaults; Colour enhance draws the layer unchanged.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "colortools/ColourToolFixture.h"
#include "colortools/KPBalanceFilter.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPClarityFilter.h"
#include "colortools/KPColorEnhanceFilter.h"
#include "colortools/KPColorMapFilter.h"
#include "colortools/KPColorRangeFilter.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPEraserProgramFilter.h"
#include "colortools/KPHistogramFilter.h"
#include "colortools/KPRecoverFilter.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTemperatureFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"
#include "uikit/KPLinearGradientMaker.h"

namespace {

using colourtest::Rgba;
using colourtest::Twin;
namespace math = colortoolmath;

using colourtest::store;

// These tests draw a small layer through each tool's pass and compare the bytes with a twin, a
// plain C++ function that computes the same pixel. A case's make function writes the store,
// creates the pass and returns both, and the tests vary opacity, the eraser selection and its blur
// around that same list. The order is fixed: the shared app data is released, then make runs, then
// the pass draws, and only then is the twin evaluated, because some twins read pictures that the
// draw produces. The later tests look at neutral defaults, alpha, lookup uploads and the exact
// bytes of Balance's table.
struct Case {
  std::string name;
  // Sets the store, makes the pass and answers its twin for those values.
  std::function<std::pair<std::shared_ptr<KPFilterProjector>, Twin>()> make;
};

// Weights off the identity; grey or not.
Case mixerCase(const std::string& name, bool grey) {
  // The store is written when make is called and not when the list is built, so the release of the
  // shared data that comes before make cannot wipe these values.
  return {name, [grey] {
            store()->setChannelMixerGreenWeightRed(0.7f);
            store()->setChannelMixerBlueWeightGreen(0.3f);
            store()->setChannelMixerRedWeightBlue(0.6f);
            store()->setChannelMixerBlueWeightBlue(0.9f);
            store()->setChannelMixerIsGrey(grey);
            auto pass = KPFilterProjector::create<KPChannelMixerFilter>();
            const auto block = pass->makeBlock();
            // The twin takes the weights from the pass's own block, copied into an array it holds
            // by value. This checks the mixing and the grey branch, while the step from store to
            // weight is taken as given.
            std::array<float, 9> weights{};
            std::copy_n(block.weights, 9, weights.begin());
            return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                             Twin([weights, grey](const math::Rgb& c, float, float) {
                               return math::channelMix(c, weights, grey);
                             })};
          }};
}

// A picture's pixels, read once on first use (after the pass's run made it).
class LazyPixels {
 public:
  // Takes a function and not a picture, because the picture does not exist yet when the case is
  // built; the pass makes it while drawing.
  explicit LazyPixels(std::function<std::shared_ptr<KPMetalImage>()> image) : image_(std::move(image)) {}
  // The pixel at layer fraction (u, v) of the picture.
  Rgba at(float u, float v) {
    // The read happens at the first lookup and its result is kept, so a twin called for each pixel
    // reads the picture back only once. Calling this before the pass has run would ask for a
    // picture too early.
    if (!pixels_) {
      const auto image = image_();
      width_ = int(image->size().width);
      height_ = int(image->size().height);
      pixels_ = testsupport::pixelsOf(image);
    }
    // Picks the pixel that contains the fraction, without blending neighbours: in a width of 10,
    // 0.57 gives column 5. The limit matters at a fraction of 1, where the product is 10 and the
    // last column is 9.
    const int x = std::min(int(u * float(width_)), width_ - 1);
    const int y = std::min(int(v * float(height_)), height_ - 1);
    return (*pixels_)[size_t(y * width_ + x)];
  }

 private:
  std::function<std::shared_ptr<KPMetalImage>()> image_;
  // Empty until the first lookup; the width and height below have no meaning before that.
  std::optional<std::vector<Rgba>> pixels_;
  int width_ = 0, height_ = 0;
};

// Turns one row of a table image into the form the formulas take, one entry of four bytes for each
// level. The image must be at least 256 pixels wide, and tables with more than one row are read by
// naming the row.
math::Lookup lookupOf(const oZImage& image, int row = 0) {
  math::Lookup lookup{};
  for (int i = 0; i < 256; ++i) std::copy_n(image.getPixelY(i, row), 4, lookup[size_t(i)].begin());
  return lookup;
}

// The store's default stops painted into a row of `width`, as the colour
// map panel leaves them; opaque unless `alpha` says otherwise.
oZImage rampOf(int width, float alpha = 1) {
  oZImage ramp(width, 1);
  // This is a copy, so changing the alpha below does not touch the stops kept in the store.
  std::vector<float> colors = *store()->colorMapColors();
  // Each colour is four floats and its alpha is the last, so the loop visits 3, 7, 11 and so on.
  for (size_t k = 3; k < colors.size(); k += 4) colors[k] = alpha;
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(ramp, colors, *store()->colorMapPositions());
  return ramp;
}

// Gives the twin the very bytes that are uploaded as the ramp, so both sides sample the same row
// and do not depend on how it was painted.
std::vector<std::array<uint8_t, 4>> rowOf(const oZImage& ramp) {
  std::vector<std::array<uint8_t, 4>> row(size_t(ramp.width()));
  for (int x = 0; x < ramp.width(); ++x) std::copy_n(ramp.getPixelY(x, 0), 4, row[size_t(x)].begin());
  return row;
}

// Each entry uses values away from the defaults, since a case that changed nothing could not tell
// a working pass from an idle one. Twins hold what they need by value or by shared pointer,
// because they outlive the call that makes them.
std::vector<Case> cases() {
  return {
      {"Colorize",
       [] {
         // The colour's alpha of 0.4 is not handed to the twin: only the three colour components
         // and the amount take part in the result.
         store()->setColorizeColor({0.9, 0.3, 0.1, 0.4});
         store()->setColorizeAmount(0.7);
         auto pass = KPFilterProjector::create<KPColorizeFilter>();
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([](const math::Rgb& c, float, float) {
                            return math::colorize(c, {0.9f, 0.3f, 0.1f}, 0.7f);
                          })};
       }},
      {"Temperature",
       [] {
         store()->setTemperatureTemperature(0.2f);
         store()->setTemperatureTint(0.8f);
         auto pass = KPFilterProjector::create<KPTemperatureFilter>();
         // The block is computed from the same two numbers that go into the store, so the pass has
         // to read them back correctly to match.
         const auto block = KPTemperatureFilter::blockFor(0.2f, 0.8f);
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass), Twin([block](const math::Rgb& c, float, float) {
               return math::temperature(c, block.hue, block.saturation, block.lightness, block.strength);
             })};
       }},
      {"Balance",
       [] {
         store()->setBalanceSRed(0.1f);
         store()->setBalanceMGreen(0.8f);
         store()->setBalanceHBlue(0.3f);
         store()->setBalanceMBlue(0.9f);
         auto pass = KPFilterProjector::create<KPBalanceFilter>();
         // The balances must be read before the table is built from them. Doing it by hand here
         // makes the table available before the pass has drawn.
         pass->readBalances();
         pass->createLookupImage();
         std::array<Rgba, 256> lookup{};
         for (int i = 0; i < 256; ++i)
           std::copy_n(pass->lookupImage().getPixelY(i, 0), 4, lookup[size_t(i)].begin());
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([lookup](const math::Rgb& c, float, float) {
                            math::Rgb out{};
                            // The colour arrives as a fraction, so it is multiplied by 255 and
                            // rounded to find its column, and each channel reads its own byte
                            // there. Rounding matters, since 0.2 x 255 in float may land just
                            // under 51.
                            for (size_t k = 0; k < 3; ++k)
                              out[k] = lookup[size_t(std::lround(c[k] * 255))][k] / 255.0f;
                            return out;
                          })};
       }},
      mixerCase("Channel mixer", false),
      mixerCase("Channel mixer grey", true),
      {"Targeted adjust",
       [] {
         store()->setTargetedAdjustCenterX(0.4f);
         store()->setTargetedAdjustCenterY(0.6f);
         store()->setTargetedAdjustRadius(0.35f);
         store()->setTargetedAdjustBrightness(0.7f);
         store()->setTargetedAdjustContrast(0.4f);
         store()->setTargetedAdjustExposure(0.6f);
         store()->setTargetedAdjustSatutation(0.3f);
         store()->setTargetedAdjustHue(0.2f);
         auto pass = KPFilterProjector::create<KPTargetedAdjustFilter>();
         // The block depends on the layer's size, as it carries the inverse aspect; the twin is
         // therefore right only for layers with the fixture's proportions.
         const auto b = pass->makeBlock({colourtest::kWidth, colourtest::kHeight});
         // These are filled in by position and not by name, so their order has to follow the
         // members of TargetedValues. Two swapped values would still compile.
         const math::TargetedValues values{b.centerX,       b.centerY,    b.innerFraction, b.radius,
                                           b.inverseAspect, b.brightness, b.contrast,      b.exposure,
                                           b.hueAngle,      b.saturation};
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([values](const math::Rgb& c, float u, float v) {
                            return math::targetedAdjust(c, u, v, values);
                          })};
       }},
      {"Colour range",
       [] {
         store()->setSelectiveColorAngle(0.3);
         store()->setSelectiveColorRange(0.6);
         store()->setSelectiveColorHue(0.8);
         store()->setSelectiveColorSaturation(0.3);
         store()->setSelectiveColorIntensity(0.7);
         auto pass = KPFilterProjector::create<KPColorRangeFilter>();
         // The lookup follows from the store alone and can be taken now, unlike the blurred
         // picture, which exists only once the pass has drawn.
         const auto lookup = KPColorRangeFilter::lookupFor(KPColorRangeFilter::storeValues());
         // The reader is shared because a Twin can be copied; the copies then use one set of
         // pixels and do not each read the picture again.
         auto blurred = std::make_shared<LazyPixels>([pass] { return pass->blurImage(); });
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([lookup, blurred](const math::Rgb& c, float u, float v) {
                            // The formula takes both the pixel and the blurred picture's colour at
                            // the same place, so the twin needs the position as well as the
                            // colour.
                            return math::colorRange(c, math::fromBytes(blurred->at(u, v)), lookup);
                          })};
       }},
      {"Histogram",
       [] {
         auto pass = KPFilterProjector::create<KPHistogramFilter>();
         // The first twelve numbers are the input levels in threes for master, red, green and
         // blue, and the last eight are the output pairs in the same order. Green, for example,
         // has 0, 0.6, 1 and the pair 0.2, 0.9.
         const std::vector<double> levels{0.1, 0.3, 0.9, 0.2,  0.5, 0.8, 0,   0.6, 1, 0.05,
                                          0.4, 0.7, 0.1, 0.95, 0,   1,   0.2, 0.9, 0, 0.8};
         // Histogram's levels reach the pass through its params, so they have to be given before
         // the map is built from them.
         pass->updateParams(colourtest::levelsParams(levels));
         pass->createMapImage();
         const auto map = lookupOf(pass->mapImage());
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass),
             Twin([map](const math::Rgb& c, float, float) { return math::histogramMap(c, map); })};
       }},
      {"Clarity",
       [] {
         store()->setClarityAmount(0.9f);
         store()->setClarityVibrance(0.8f);
         store()->setClarityRadius(0);
         auto pass = KPFilterProjector::create<KPClarityFilter>();
         auto bands = std::make_shared<LazyPixels>([pass] { return pass->blurTarget(); });
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass),
             Twin([pass, bands](const math::Rgb& c, float u, float v) {
               // The table is fetched inside the twin and not captured beforehand, because the
               // pass fills it while it draws. The two numbers at the end are the vibrance and
               // then the amount, the same values as in the store above.
               math::ClarityValues values{lookupOf(pass->histogramImage()), {}, 0.8f, 0.9f};
               // The second row of the same image holds a weight for each level, and its first
               // byte is the one used.
               for (int i = 0; i < 256; ++i)
                 values.centreWeight[size_t(i)] = pass->histogramImage().getPixelY(i, 1)[0];
               const Rgba share = bands->at(u, v);
               return math::clarity(
                   c, {share[0] / 255.0f, share[1] / 255.0f, share[2] / 255.0f, share[3] / 255.0f}, values);
             })};
       }},
      {"Recover",
       [] {
         store()->setRecoverShadow(0.7f);
         store()->setRecoverHighlight(0.6f);
         store()->setRecoverDetails(0.5f);
         auto pass = KPFilterProjector::create<KPRecoverFilter>();
         return std::pair{
             std::shared_ptr<KPFilterProjector>(pass), Twin([pass](const math::Rgb& c, float u, float v) {
               // Also read late: the blurred copy of the layer is made by the draw. Its size can
               // differ from the layer's, so the position is scaled by its own width and height.
               const oZImage& blurred = pass->blurredImage24Bit();
               const uint8_t* at =
                   blurred.getPixelY(int(u * float(blurred.width())), int(v * float(blurred.height())));
               // Shadow and highlight are given to the formula at three times their stored value,
               // 0.7 as 2.1 and 0.6 as 1.8, while details go in unscaled.
               const math::RecoverValues values{lookupOf(pass->lookupTable()), 0.7f * 3, 0.6f * 3, 0.5f};
               // Bytes 3 and 2 of the blurred pixel go in, in that order; the formula does not use
               // the other two.
               return math::recover(c, at[3] / 255.0f, at[2] / 255.0f, values);
             })};
       }},
      {"Colour map",
       [] {
         store()->setColorMapAmount(0.8f);
         store()->setColorMapLevel(0.3f);
         // The ramp is painted once and used twice, as the picture in the store and as the twin's
         // row. No panel is open here to paint it, so the case has to put it there.
         const oZImage ramp = rampOf(90);
         store()->setColorMapImage(KPMetalImage::createWithImage(ramp));
         auto pass = KPFilterProjector::create<KPColorMapFilter>();
         const auto row = rowOf(ramp);
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([row](const math::Rgb& c, float, float) {
                            // Only the colour is taken. The alpha factor can be left out because
                            // this ramp is opaque; a test further down covers one that is not.
                            return math::colorMap(c, row, 0.8f, KPColorMapFilter::levelOffsetOf(0.3f)).color;
                          })};
       }},
  };
}

}  // namespace

TEST_F(ColourToolTest, EachPassMatchesItsTwinAndKeepsAlpha) {
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    // Starts each case from fresh shared data, so the values of the case before it do not carry
    // over. It has to come before make, which writes the new ones.
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    const auto got = run(*pass, fixture());
    // Evaluated after the draw, since the twins of Colour range, Clarity and Recover read pictures
    // that the pass has just made.
    const auto want =
        colourtest::expectedPixels(twin, colourtest::kWidth, colourtest::kHeight, colourtest::fixturePixel);
    // A difference of one level in a byte is allowed, as the GPU and the C++ code may round the
    // same result differently.
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    const auto input = testsupport::pixelsOf(fixture());
    // Guards the check above: a pass and a twin that both did nothing would agree with each other.
    EXPECT_NE(colourtest::offByMoreThanOne(got, input), 0) << "the values change the fixture";
  }
}

// A layer below full opacity keeps each tool's colours and scales the
// pixels' alpha by the opacity (Colour map, whose ramp is opaque here, too).
TEST_F(ColourToolTest, EachPassScalesAlphaByTheLayersOpacity) {
  constexpr float kOpacity = 0.4f;
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    const auto input = testsupport::pixelsOf(fixture());
    const auto got = run(*pass, fixture(), kOpacity);
    auto want =
        colourtest::expectedPixels(twin, colourtest::kWidth, colourtest::kHeight, colourtest::fixturePixel);
    // Only the alpha is scaled and the colours stay as the twin gives them: an alpha of 255
    // becomes 102 at an opacity of 0.4, with the same red, green and blue.
    for (size_t i = 0; i < want.size(); ++i) want[i][3] = uint8_t(std::lround(input[i][3] * kOpacity));
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  }
}

// The selection's opaque left half keeps the input; the effect stays to its
// right. (Unblurred here: the base pass's blur would smear a selection this
// small over the whole fixture.)
TEST_F(ColourToolTest, TheEraserSelectionKeepsTheInputWhereItIsOpaque) {
  // Only the selection's alpha matters, so its colour is left black. The edge falls on a whole
  // column, which gives each pixel either the input or the effect and nothing between.
  environment->selection = testsupport::paintedImage(colourtest::kWidth, colourtest::kHeight, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < colourtest::kWidth / 2 ? 255 : 0)};
  });
  const auto input = testsupport::pixelsOf(fixture());
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    pass->setFastBlurSupported(false);
    const auto got = run(*pass, fixture());
    auto want =
        colourtest::expectedPixels(twin, colourtest::kWidth, colourtest::kHeight, colourtest::fixturePixel);
    // The pixels are stored row by row, so the remainder by the width is the column. Columns in
    // the left half are expected to hold the input.
    for (size_t i = 0; i < want.size(); ++i)
      if (int(i % colourtest::kWidth) < colourtest::kWidth / 2) want[i] = input[i];
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  }
}

// A drawn selection that is clear everywhere runs each tool's program that
// reads it, no selection runs the program built without that read; one pass
// switching between them draws the same bytes either way.
TEST_F(ColourToolTest, WithoutASelectionEachToolDrawsWhatAClearSelectionDraws) {
  const auto clear = testsupport::paintedImage(colourtest::kWidth, colourtest::kHeight, [](int, int) {
    return Rgba{0, 0, 0, 0};
  });
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    // The twin is not needed, as the draws are compared with each other and not with the formula.
    const auto pass = each.make().first;
    const auto* erasable = dynamic_cast<const KPEraserProgramFilter*>(pass.get());
    ASSERT_NE(erasable, nullptr);
    // The name is copied before any draw, as the base for both names expected below.
    const std::string reading = erasable->erasableShader();
    pass->setFastBlurSupported(false);
    std::vector<Rgba> first;
    // The third draw goes back to the first state, which shows that the pass also returns to the
    // reading program and does not stay on the one without it.
    for (const bool drawn : {true, false, true}) {
      SCOPED_TRACE(drawn ? "clear selection" : "no selection");
      environment->selection = drawn ? clear : nullptr;
      const auto got = run(*pass, fixture());
      EXPECT_EQ(pass->lastFragmentShader(),
                drawn ? reading : reading + KPEraserProgramFilter::kWithoutEraserSuffix);
      if (first.empty()) first = got;
      // Compared byte for byte with no allowance, because both programs have to compute the same
      // thing when nothing is erased.
      EXPECT_EQ(got, first);
    }
  }
}

// With the fast blur the base pass softens the selection (the blur tool at
// the selection radius) before the shader weighs the effect by it: across the
// selection's edge each pixel lies between the effect and the input by the
// blurred alpha, a ramp and not a step.
TEST_F(ColourToolTest, TheBlurredEraserSelectionWeighsTheEffectByTheBlurredAlpha) {
  // The fixture's aspect, which the Targeted adjust twin assumes.
  constexpr int kWide = 150;
  constexpr int kHigh = 100;
  // The offsets keep each component within a byte over the whole size: red runs from 40 to 189,
  // green from 60 to 159 and blue from 210 down to 61. The lower half has alpha 160, so the blend
  // is also checked on pixels that are not opaque.
  const auto pixel = [](int x, int y) {
    return Rgba{uint8_t(40 + x), uint8_t(60 + y), uint8_t(210 - x), uint8_t(y < 50 ? 255 : 160)};
  };
  environment->selection = testsupport::paintedImage(kWide, kHigh, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kWide / 2 ? 255 : 0)};
  });
  // The blur writes into this picture, and the test reads it back afterwards, so it needs more
  // than the usage of a plain source.
  auto blurred = KPMetalImage::createWithSizeAndUsage({kWide, kHigh}, KPMetalImage::kReadWriteRenderUsage);
  // Uses the same tool and radius as the base pass, so the weights read from the result are the
  // ones the shader should see.
  KPBlurTool().blurImageBlurRadiusOnTarget(environment->selection, KPFilterProjector::kSelectionBlurRadius,
                                           blurred);
  const auto weights = testsupport::pixelsOf(blurred);
  // Counts pixels well inside the ramp, leaving out those within ten levels of either end.
  const auto softened =
      std::count_if(weights.begin(), weights.end(), [](const Rgba& w) { return w[3] > 10 && w[3] < 245; });
  // A hard edge would give no such pixels. More than four to a row on average, 400 over 100 rows,
  // shows that the blur really ran; without it the test would only repeat the unblurred one.
  ASSERT_GT(softened, 4 * kHigh) << "the blur leaves a ramp across the edge";
  const auto input = testsupport::paintedImage(kWide, kHigh, pixel);
  const auto inputPixels = testsupport::pixelsOf(input);
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    pass->setFastBlurSupported(true);
    const auto got = run(*pass, input);
    const auto effect = colourtest::expectedPixels(twin, kWide, kHigh, pixel);
    std::vector<Rgba> want(effect.size());
    int between = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const float a = weights[i][3] / 255.0f;
      // Goes from the effect to the input by the blurred alpha: with effect 100, input 200 and a
      // weight of 0.25 the result is 125. The bytes are subtracted as int, so a darker input gives
      // a negative step and does not wrap.
      for (size_t c = 0; c < 3; ++c)
        want[i][c] = uint8_t(std::lround(effect[i][c] + (inputPixels[i][c] - effect[i][c]) * a));
      // The selection weighs colours only; alpha stays the input's, both in the erased part and
      // across the ramp.
      want[i][3] = inputPixels[i][3];
      // Counts a pixel only if it is more than one level away from both the effect and the input,
      // so the rounding allowance cannot be mistaken for a blend.
      between += colourtest::offByMoreThanOne({want[i]}, {effect[i]}) > 0 &&
                 colourtest::offByMoreThanOne({want[i]}, {inputPixels[i]}) > 0;
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    EXPECT_GT(between, 0) << "some pixels lie strictly between the input and the effect";
  }
}

TEST_F(ColourToolTest, EveryToolButColorizeIsNeutralAtItsDefaults) {
  const auto input = testsupport::pixelsOf(fixture());
  // Nothing in this test writes the store, so all passes can share one set of defaults and no
  // release is needed between them. Colour map is neutral here because no ramp has been put in the
  // store.
  const std::vector<std::pair<std::string, std::function<std::shared_ptr<KPFilterProjector>()>>> passes{
      {"Temperature", [] { return KPFilterProjector::create<KPTemperatureFilter>(); }},
      {"Balance", [] { return KPFilterProjector::create<KPBalanceFilter>(); }},
      {"Channel mixer", [] { return KPFilterProjector::create<KPChannelMixerFilter>(); }},
      {"Targeted adjust", [] { return KPFilterProjector::create<KPTargetedAdjustFilter>(); }},
      {"Colour enhance", [] { return KPFilterProjector::create<KPColorEnhanceFilter>(); }},
      {"Colour range", [] { return KPFilterProjector::create<KPColorRangeFilter>(); }},
      {"Histogram", [] { return KPFilterProjector::create<KPHistogramFilter>(); }},
      {"Clarity", [] { return KPFilterProjector::create<KPClarityFilter>(); }},
      {"Recover", [] { return KPFilterProjector::create<KPRecoverFilter>(); }},
      {"Colour map without a ramp", [] { return KPFilterProjector::create<KPColorMapFilter>(); }},
  };
  for (const auto& [name, make] : passes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(colourtest::offByMoreThanOne(run(*make(), fixture()), input), 0);
  }
  // Colorize is checked the other way round, as its default amount is 0.5 and not 0.
  EXPECT_NE(
      colourtest::offByMoreThanOne(run(*KPFilterProjector::create<KPColorizeFilter>(), fixture()), input), 0)
      << "Colorize tints at its defaults";
}

// Colour enhance has no effect whatever its values.
TEST_F(ColourToolTest, ColourEnhanceDrawsTheLayerUnchanged) {
  store()->setColorEnhanceRed(0.1f);
  store()->setColorEnhanceBlue(0.9f);
  auto pass = KPFilterProjector::create<KPColorEnhanceFilter>();
  // The same values are given through the store and through the params, so neither route can bring
  // in an effect.
  pass->updateParams(plat::Value::dictionary({{"colorEnhanceRed", 0.1}, {"colorEnhanceBlue", 0.9}}));
  // An exact comparison, with no allowance for rounding, because the layer should come through
  // untouched.
  EXPECT_EQ(run(*pass, fixture()), testsupport::pixelsOf(fixture()));
  EXPECT_TRUE(pass->shouldDoubleTapZoom());
  EXPECT_FALSE(pass->hasEraser());
}

// The ramp's alpha scales the pixel's alpha by the amount: applying Colour
// map rewrites the mask.
TEST_F(ColourToolTest, ColourMapScalesAlphaByTheRampsAlphaAndTheAmount) {
  store()->setColorMapAmount(0.5f);
  const oZImage ramp = rampOf(64, 0.2f);
  store()->setColorMapImage(KPMetalImage::createWithImage(ramp));
  const auto pass = KPFilterProjector::create<KPColorMapFilter>();
  EXPECT_TRUE(pass->affectsAlpha());
  const auto got = run(*pass, fixture());
  const auto row = rowOf(ramp);
  std::vector<Rgba> want;
  // The expected pixels are built by hand here: a twin returns a colour alone, and this result
  // also needs the alpha factor.
  for (int y = 0; y < colourtest::kHeight; ++y)
    for (int x = 0; x < colourtest::kWidth; ++x) {
      const Rgba p = colourtest::fixturePixel(x, y);
      // The level is not set above, so the twin is given its default of 0.5. The amount of 0.5
      // applies to the colour and to the alpha factor alike.
      const auto mapped =
          math::colorMap(math::fromBytes(p), row, 0.5f, KPColorMapFilter::levelOffsetOf(0.5f));
      want.push_back(math::toBytes(mapped.color, uint8_t(std::lround(p[3] * mapped.alphaFactor))));
    }
  EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  EXPECT_LT(got[0][3], 255) << "an opaque pixel loses alpha";
}

// A tool's lookup is uploaded at its first render and again only when its
// values change it; the render after a change draws what a new pass with the
// new values draws.
TEST_F(ColourToolTest, LookupsAreUploadedOnlyWhenTheirValuesChangeThem) {
  // Hides the outer Case within this test. Here change alters a value on a pass that has already
  // drawn, and uploads reads the pass's own counter through its concrete type.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<KPFilterProjector>()> make;
    std::function<void(KPFilterProjector&)> change;
    std::function<int(const KPFilterProjector&)> uploads;
  };
  // Only master's black point varies, so moving it from 0.1 to 0.3 is the smallest kind of change
  // that still has to rebuild the table.
  const auto levels = [](double low) {
    return colourtest::levelsParams(
        {low, 0.5, 1, 0.2, 0.5, 0.8, 0, 0.6, 1, 0.05, 0.4, 0.7, 0.1, 0.95, 0, 1, 0.2, 0.9, 0, 0.8});
  };
  // Balance and Colour range pick up a change from the store at the next draw, while Histogram has
  // to be handed new params; this is why change takes the pass as an argument.
  const std::vector<Case> cases{
      {"Balance", [] { return KPFilterProjector::create<KPBalanceFilter>(); },
       [](KPFilterProjector&) { store()->setBalanceMGreen(0.8f); },
       [](const KPFilterProjector& pass) {
         return dynamic_cast<const KPBalanceFilter&>(pass).lookupUploads();
       }},
      {"Colour range",
       [] {
         store()->setSelectiveColorAngle(0.3);
         store()->setSelectiveColorRange(0.6);
         return KPFilterProjector::create<KPColorRangeFilter>();
       },
       [](KPFilterProjector&) { store()->setSelectiveColorSaturation(0.9); },
       [](const KPFilterProjector& pass) {
         return dynamic_cast<const KPColorRangeFilter&>(pass).lookupUploads();
       }},
      {"Histogram",
       [levels] {
         auto pass = KPFilterProjector::create<KPHistogramFilter>();
         pass->updateParams(levels(0.1));
         return pass;
       },
       [levels](KPFilterProjector& pass) { pass.updateParams(levels(0.3)); },
       [](const KPFilterProjector& pass) {
         return dynamic_cast<const KPHistogramFilter&>(pass).tableUploads();
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto pass = each.make();
    const auto first = run(*pass, fixture());
    // The second draw must match the first to the byte and leave the counter at 1, so the kept
    // lookup is really the one in use.
    EXPECT_EQ(run(*pass, fixture()), first);
    EXPECT_EQ(each.uploads(*pass), 1) << "unchanged values upload nothing";
    each.change(*pass);
    const auto changed = run(*pass, fixture());
    EXPECT_EQ(each.uploads(*pass), 2);
    EXPECT_NE(changed, first) << "the change shows";
    // The new pass uploads the changed values at its first draw, while the old one replaced a
    // lookup it already had. Equal bytes show that nothing of the earlier lookup remains. Make
    // writes its starting values again, so change has to be repeated after it.
    const auto fresh = each.make();
    each.change(*fresh);
    EXPECT_EQ(changed, run(*fresh, fixture()));
  }
}

// Balance draws its table's byte exactly for every level of every channel,
// each channel's levels in a different order, as one pass's shifts move
// between both ends, the middle and values scattered between.
TEST_F(ColourToolTest, BalanceDrawsItsTableForEveryLevel) {
  constexpr int kLevels = 256;
  // One row of 256 pixels puts each level of each channel in exactly one pixel: red rises, green
  // falls, and blue steps by 7, which is odd and so reaches all 256 values before it repeats. A
  // channel that used another's level would therefore show.
  const auto input = testsupport::paintedImage(kLevels, 1, [](int x, int) {
    return Rgba{uint8_t(x), uint8_t(255 - x), uint8_t((x * 7 + 3) % 256), 255};
  });
  // The levels are taken from the picture itself, so the table is looked up with the bytes the
  // pass was given.
  const auto inputPixels = testsupport::pixelsOf(input);
  // The first two settings alternate between the ends so that neighbouring values pull in opposite
  // directions, and the empty third one is filled with the neutral 0.5 on the next line.
  std::vector<std::array<float, 9>> settings{{0, 1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0, 1, 0, 1}, {}};
  settings.back().fill(0.5f);
  // A fixed start makes the scattered values the same on each run, so a failure can be repeated.
  // The multiplication is meant to wrap, which is well defined for an unsigned type.
  uint32_t state = 2024;
  for (int draw = 0; draw < 3; ++draw) {
    std::array<float, 9> values{};
    for (float& value : values) {
      state = state * 1664525u + 1013904223u;
      // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at least
      // 0 and always below 1.
      value = float(state >> 8) / float(1u << 24);
    }
    settings.push_back(values);
  }
  // One pass serves all the settings, so each of them has to replace the table of the one before
  // it.
  const auto pass = KPFilterProjector::create<KPBalanceFilter>();
  for (const auto& setting : settings) {
    plat::Value::Dictionary dictionary;
    for (size_t k = 0; k < setting.size(); ++k) dictionary.set(KPBalanceFilter::kKeys[k], double(setting[k]));
    pass->updateParams(plat::Value(std::move(dictionary)));
    // Reading comes before building, as the table is made from the values read. Both happen before
    // the draw, and the drawn bytes are then held against this table.
    pass->readBalances();
    pass->createLookupImage();
    const oZImage& table = pass->lookupImage();
    const auto got = run(*pass, input);
    ASSERT_EQ(got.size(), size_t(kLevels));
    int wrong = 0;
    for (size_t x = 0; x < got.size(); ++x)
      for (size_t c = 0; c < 3; ++c) {
        // The column is the input's level in this channel and the byte is the channel's own, so
        // red, green and blue are looked up in different columns of the same row.
        const uint8_t want = table.getPixelY(inputPixels[x][c], 0)[c];
        // The counter goes up at each mismatch, but only the first three are printed, so a broken
        // table does not flood the log with hundreds of lines.
        if (got[x][c] != want && ++wrong <= 3)
          ADD_FAILURE() << "channel " << c << " level " << int(inputPixels[x][c]) << ": " << int(got[x][c])
                        << " for the table's " << int(want);
      }
    EXPECT_EQ(wrong, 0) << "shifts from " << setting[0] << ", " << setting[1] << ", " << setting[2];
    bool identity = true;
    for (int level = 0; level < kLevels; ++level)
      for (size_t c = 0; c < 3; ++c) identity = identity && table.getPixelY(level, 0)[c] == level;
    // Comparing a float with 0.5 is exact here, as 0.5 has an exact form. The two sides must agree
    // both ways: the middle setting gives an identity table, and each of the others has to move at
    // least one level.
    EXPECT_EQ(identity, setting[0] == 0.5f) << "only the middle setting leaves every level where it is";
  }
}
