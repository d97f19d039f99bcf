// The uniform-only kinds through their values and the CPU reference of their
// shader functions (the reference the compositing tests hold the GPU to).

#include <gtest/gtest.h>

#include <functional>

#include "adjust/KPLayerAdjustColor.h"
#include "adjust/KPLayerAdjustInvert.h"
#include "adjust/KPLayerAdjustMixer.h"
#include "adjust/KPLayerAdjustPosterize.h"
#include "adjust/KPLayerAdjustSaturation.h"
#include "adjust/KPLayerAdjustThreshold.h"
#include "support/AdjustReference.h"

namespace {

using blendref::Rgba;

// Runs one pixel through the CPU reference, chosen by the adjustment's own function name and fed
// with the parameters it writes from index 0. A wrong name or parameter order therefore shows up
// as a wrong colour.
Rgba applied(const KPLayerAdjust& adjust, const Rgba& bottom) {
  adjustref::Adjustment kind{adjust.getAdjustFunctionName(), {}, {}};
  adjust.fillParamsIntoStartIndex(kind.params.data(), 0);
  return adjustref::adjustPixel(kind, bottom);
}

// Fields the lambda leaves alone keep their defaults. Kind must be named by the caller, as it
// cannot be deduced from a lambda.
template <typename Kind>
std::shared_ptr<KPLayerAdjust> made(const std::function<void(Kind&)>& set) {
  auto kind = std::make_shared<Kind>();
  set(*kind);
  return kind;
}

}  // namespace

// The thresholds test both ends: at 0 even black turns white, so a luma equal to the threshold
// counts as reached, and at 1.01 even white turns black.
TEST(KPAdjustUniformKindsTest, PartsEdgeCases) {
  const Rgba colour{0.8f, 0.5f, 0.2f, 0.6f};
  // Comes to 0.557. Full saturation gives 2 * 0.8 - 0.557 = 1.043 for red, which must come out
  // above 1 and not be cut off.
  const float grey = 0.3f * 0.8f + 0.59f * 0.5f + 0.11f * 0.2f;
  // The sum is 1.5. A stored mixer weight of 1 acts as a factor of 2, so with all nine at 1 each
  // colour channel becomes 3.
  const float sum = 0.8f + 0.5f + 0.2f;
  const struct {
    const char* what;
    std::shared_ptr<KPLayerAdjust> adjust;
    Rgba bottom;
    Rgba expected;
  } cases[] = {
      {"saturation 0.5 keeps", made<KPLayerAdjustSaturation>([](auto&) {}), colour, colour},
      {"saturation 0 greys",
       made<KPLayerAdjustSaturation>([](auto& k) { k.saturation = 0; }),
       colour,
       {grey, grey, grey, 0.6f}},
      {"saturation 1 unclamped",
       made<KPLayerAdjustSaturation>([](auto& k) { k.saturation = 1; }),
       colour,
       {2 * 0.8f - grey, 2 * 0.5f - grey, 2 * 0.2f - grey, 0.6f}},
      {"invert none",
       made<KPLayerAdjustInvert>([](auto& k) { k.invertRed = k.invertGreen = k.invertBlue = false; }), colour,
       colour},
      {"invert green",
       made<KPLayerAdjustInvert>([](auto& k) { k.invertRed = k.invertBlue = false; }),
       {0.2f, 0.2f, 0.2f, 1},
       {0.2f, 0.8f, 0.2f, 1}},
      {"colour outright", made<KPLayerAdjustColor>([](auto&) {}), colour, {0, 1, 1, 0.6f}},
      {"threshold 0 whitens",
       made<KPLayerAdjustThreshold>([](auto& k) { k.threshold = 0; }),
       {0, 0, 0, 0.3f},
       {1, 1, 1, 0.3f}},
      {"threshold above 1 blackens",
       made<KPLayerAdjustThreshold>([](auto& k) { k.threshold = 1.01; }),
       {1, 1, 1, 1},
       {0, 0, 0, 1}},
      {"mixer defaults keep", made<KPLayerAdjustMixer>([](auto&) {}), colour, colour},
      {"mixer weights of 2",
       made<KPLayerAdjustMixer>([](auto& k) {
         for (double* w :
              {&k.redWeightRed, &k.greenWeightRed, &k.blueWeightRed, &k.redWeightGreen, &k.greenWeightGreen,
               &k.blueWeightGreen, &k.redWeightBlue, &k.greenWeightBlue, &k.blueWeightBlue})
           *w = 1;
       }),
       colour,
       {2 * sum, 2 * sum, 2 * sum, 0.6f}},
      {"mixer grey",
       made<KPLayerAdjustMixer>([](auto& k) { k.isGray = true; }),
       colour,
       {0.3333f * sum, 0.3333f * sum, 0.3333f * sum, 0.6f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rgba got = applied(*c.adjust, c.bottom);
    // Index 3 is the alpha, which has to come through unchanged in all these cases.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << i;
  }
}

// Splits the result into luma and colour to show that the steps act on luma alone.
TEST(KPAdjustUniformKindsTest, PosterizeQuantisesLumaOnly) {
  KPLayerAdjustPosterize posterize;
  const Rgba colour{0.8f, 0.5f, 0.2f, 1};
  const float luma = blendref::toYiq({0.8f, 0.5f, 0.2f})[0];
  posterize.levels = 1;  // about one 8-bit level
  auto yiq = blendref::toYiq(
      {applied(posterize, colour)[0], applied(posterize, colour)[1], applied(posterize, colour)[2]});
  // Luma is rounded down to a step: it may drop by less than one step, 0.00391, but must not rise.
  EXPECT_LT(luma - yiq[0], 0.00391f);
  EXPECT_GE(luma - yiq[0], 0.0f);
  posterize.levels = 0;  // every luma below 1.00391 to 0, I and Q kept
  const Rgba dark = applied(posterize, colour);
  yiq = blendref::toYiq({dark[0], dark[1], dark[2]});
  EXPECT_NEAR(yiq[0], 0, 1e-5);
  // With luma at 0 the colour part must still match the source's.
  EXPECT_NEAR(yiq[1], blendref::toYiq({0.8f, 0.5f, 0.2f})[1], 1e-4);
}
