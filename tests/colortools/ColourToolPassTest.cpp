// Each colour tool's GPU pass against the C++ twin of its formula on a small
// fixture, with and without an eraser selection; every tool but Colorize is
// neutral at its defaults; Colour enhance draws the layer unchanged.

#include <algorithm>
#include <cmath>
#include <string>

#include "colortools/ColourToolFixture.h"
#include "colortools/KPBalanceFilter.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPColorEnhanceFilter.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTemperatureFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"

namespace {

using colourtest::Rgba;
using colourtest::Twin;
namespace math = colortoolmath;

using colourtest::store;

struct Case {
  std::string name;
  // Sets the store, makes the pass and answers its twin for those values.
  std::function<std::pair<std::shared_ptr<KPFilterProjector>, Twin>()> make;
};

// Weights off the identity; grey or not.
Case mixerCase(const std::string& name, bool grey) {
  return {name, [grey] {
            store()->setChannelMixerGreenWeightRed(0.7f);
            store()->setChannelMixerBlueWeightGreen(0.3f);
            store()->setChannelMixerRedWeightBlue(0.6f);
            store()->setChannelMixerBlueWeightBlue(0.9f);
            store()->setChannelMixerIsGrey(grey);
            auto pass = KPFilterProjector::create<KPChannelMixerFilter>();
            const auto block = pass->makeBlock();
            std::array<float, 9> weights{};
            std::copy_n(block.weights, 9, weights.begin());
            return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                             Twin([weights, grey](const math::Rgb& c, float, float) {
                               return math::channelMix(c, weights, grey);
                             })};
          }};
}

std::vector<Case> cases() {
  return {
      {"Colorize",
       [] {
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
         pass->readBalances();
         pass->createLookupImage();
         std::array<Rgba, 256> lookup{};
         for (int i = 0; i < 256; ++i)
           std::copy_n(pass->lookupImage().getPixelY(i, 0), 4, lookup[size_t(i)].begin());
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([lookup](const math::Rgb& c, float, float) {
                            math::Rgb out{};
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
         const auto b = pass->makeBlock({colourtest::kWidth, colourtest::kHeight});
         const math::TargetedValues values{b.centerX,       b.centerY,    b.innerFraction, b.radius,
                                           b.inverseAspect, b.brightness, b.contrast,      b.exposure,
                                           b.hueAngle,      b.saturation};
         return std::pair{std::shared_ptr<KPFilterProjector>(pass),
                          Twin([values](const math::Rgb& c, float u, float v) {
                            return math::targetedAdjust(c, u, v, values);
                          })};
       }},
  };
}

}  // namespace

TEST_F(ColourToolTest, EachPassMatchesItsTwinAndKeepsAlpha) {
  for (const auto& each : cases()) {
    SCOPED_TRACE(each.name);
    oZAppData::releaseSharedInstance();
    const auto [pass, twin] = each.make();
    const auto got = run(*pass, fixture());
    const auto want =
        colourtest::expectedPixels(twin, colourtest::kWidth, colourtest::kHeight, colourtest::fixturePixel);
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    const auto input = testsupport::pixelsOf(fixture());
    EXPECT_NE(colourtest::offByMoreThanOne(got, input), 0) << "the values change the fixture";
  }
}

// The selection's opaque left half keeps the input; the effect stays to its
// right. (Unblurred here: the base pass's blur would smear a selection this
// small over the whole fixture.)
TEST_F(ColourToolTest, TheEraserSelectionKeepsTheInputWhereItIsOpaque) {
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
    for (size_t i = 0; i < want.size(); ++i)
      if (int(i % colourtest::kWidth) < colourtest::kWidth / 2) want[i] = input[i];
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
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
  const auto pixel = [](int x, int y) {
    return Rgba{uint8_t(40 + x), uint8_t(60 + y), uint8_t(210 - x), uint8_t(y < 50 ? 255 : 160)};
  };
  environment->selection = testsupport::paintedImage(kWide, kHigh, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kWide / 2 ? 255 : 0)};
  });
  auto blurred = KPMetalImage::createWithSizeAndUsage({kWide, kHigh}, KPMetalImage::kReadWriteRenderUsage);
  KPBlurTool().blurImageBlurRadiusOnTarget(environment->selection, KPFilterProjector::kSelectionBlurRadius,
                                           blurred);
  const auto weights = testsupport::pixelsOf(blurred);
  const auto softened =
      std::count_if(weights.begin(), weights.end(), [](const Rgba& w) { return w[3] > 10 && w[3] < 245; });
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
      for (size_t c = 0; c < 3; ++c)
        want[i][c] = uint8_t(std::lround(effect[i][c] + (inputPixels[i][c] - effect[i][c]) * a));
      want[i][3] = inputPixels[i][3];
      between += colourtest::offByMoreThanOne({want[i]}, {effect[i]}) > 0 &&
                 colourtest::offByMoreThanOne({want[i]}, {inputPixels[i]}) > 0;
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    EXPECT_GT(between, 0) << "some pixels lie strictly between the input and the effect";
  }
}

TEST_F(ColourToolTest, EveryToolButColorizeIsNeutralAtItsDefaults) {
  const auto input = testsupport::pixelsOf(fixture());
  const std::vector<std::pair<std::string, std::function<std::shared_ptr<KPFilterProjector>()>>> passes{
      {"Temperature", [] { return KPFilterProjector::create<KPTemperatureFilter>(); }},
      {"Balance", [] { return KPFilterProjector::create<KPBalanceFilter>(); }},
      {"Channel mixer", [] { return KPFilterProjector::create<KPChannelMixerFilter>(); }},
      {"Targeted adjust", [] { return KPFilterProjector::create<KPTargetedAdjustFilter>(); }},
      {"Colour enhance", [] { return KPFilterProjector::create<KPColorEnhanceFilter>(); }},
  };
  for (const auto& [name, make] : passes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(colourtest::offByMoreThanOne(run(*make(), fixture()), input), 0);
  }
  EXPECT_NE(
      colourtest::offByMoreThanOne(run(*KPFilterProjector::create<KPColorizeFilter>(), fixture()), input), 0)
      << "Colorize tints at its defaults";
}

// Colour enhance has no effect whatever its values.
TEST_F(ColourToolTest, ColourEnhanceDrawsTheLayerUnchanged) {
  store()->setColorEnhanceRed(0.1f);
  store()->setColorEnhanceBlue(0.9f);
  auto pass = KPFilterProjector::create<KPColorEnhanceFilter>();
  pass->updateParams(plat::Value::dictionary({{"colorEnhanceRed", 0.1}, {"colorEnhanceBlue", 0.9}}));
  EXPECT_EQ(run(*pass, fixture()), testsupport::pixelsOf(fixture()));
  EXPECT_TRUE(pass->shouldDoubleTapZoom());
  EXPECT_FALSE(pass->hasEraser());
}
