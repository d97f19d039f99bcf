// The CPU work of Colour range, Histogram, Clarity and Recover: the lookups
// and curves they hand their shaders, Auto level, and which values make each
// filter redo its slow steps (counted by the filters' hooks).

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "adjust/KPToneMap.h"
#include "adjust/oZCurve.h"
#include "colortools/ColourToolFixture.h"
#include "colortools/KPClarityFilter.h"
#include "colortools/KPColorRangeFilter.h"
#include "colortools/KPHistogramFilter.h"
#include "colortools/KPRecoverFilter.h"
#include "colortools/oZAutoLevelHistogram.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "features/oZFeatureSettingsStore.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

// A picture of `width` x `height` in one grey.
oZImage greyImage(int width, int height, const std::function<int(int, int)>& grey) {
  // The callback picks the grey for each pixel by its position, so a picture can hold several
  // greys; alpha is opaque throughout.
  oZImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.getPixelY(x, y);
      p[0] = p[1] = p[2] = uint8_t(grey(x, y));
      p[3] = 255;
    }
  return image;
}

// Replaces the first three values, the master curve's input points, and leaves the rest at their
// defaults. Entries 12 and 13, the ends of the output range, are set by the tests that need them.
KPHistogramFilter::Values masterLevels(float low, float mid, float high) {
  auto values = KPHistogramFilter::kDefaults;
  values[0] = low;
  values[1] = mid;
  values[2] = high;
  return values;
}

// Builds the whole 256-entry map for one lookup. The master curve is in the fourth byte of each
// entry.
int masterAt(const KPHistogramFilter::Values& values, int level) {
  oZImage map(256, 1);
  KPHistogramFilter::createToneMap(values, map);
  return map.getPixelY(level, 0)[3];
}

plat::Value levelsDictionary(const KPHistogramFilter::Values& values) {
  return colourtest::levelsParams({values.begin(), values.end()});
}

}  // namespace

// ---- Colour range

TEST_F(ColourToolTest, ColourRangeLookupMembership) {
  // The values are angle, range, three changes and the invert flag; a change of 0.5 sits in the
  // middle of its scale.
  KPColorRangeFilter::Values values{0, 0.2, 0.5, 0.5, 0.5, false};
  auto lookup = KPColorRangeFilter::lookupFor(values);
  EXPECT_EQ(lookup[0][3], 255);
  EXPECT_EQ(lookup[10][3], 192);
  // A range of 0.2 is 51 of the 255 steps, 25.5 on either side of the angle. Entry 25 is therefore
  // just inside and entry 26 outside.
  EXPECT_EQ(lookup[25][3], 8);
  EXPECT_EQ(lookup[26][3], 0);
  EXPECT_EQ(lookup[250][3], 232) << "five steps around the 255-step circle";
  // 0.5 x 255 is 127.5, cut to 127. Entry 77 lies outside the range, so its membership is 0, but
  // it carries the changes all the same.
  EXPECT_EQ(lookup[77], (std::array<uint8_t, 4>{127, 127, 127, 0})) << "the changes in every entry";
  // The pass reads the changes from the pixel's own entry, so they must not
  // differ between entries.
  const KPColorRangeFilter::Values changed{0.3, 0.6, 0.8, 0.3, 0.7, false};
  const auto changedLookup = KPColorRangeFilter::lookupFor(changed);
  for (const auto& entry : changedLookup) {
    ASSERT_EQ(entry[0], changedLookup[0][0]);
    ASSERT_EQ(entry[1], changedLookup[0][1]);
    ASSERT_EQ(entry[2], changedLookup[0][2]);
  }
  // 0.8 x 255 = 204, which shows that the third value lands in the second byte.
  EXPECT_EQ(changedLookup[0][1], 204) << "hue 0.8";
  values.angle = 1;
  EXPECT_EQ(KPColorRangeFilter::lookupFor(values)[10][3], 192) << "angle 1 is angle 0";
  values.invert = true;
  lookup = KPColorRangeFilter::lookupFor(values);
  // Both the weight and its complement are cut to whole numbers, so the two bytes add up to 254
  // here: 192 and 62.
  EXPECT_EQ(lookup[10][3], 255 - 192 - 1) << "int((1 - w) x 255)";
  EXPECT_EQ(lookup[100][3], 255);
  // With no width nothing belongs to the range, not even the entry at the angle itself, and
  // inverting that selects everything.
  values.range = 0;
  for (const bool invert : {false, true}) {
    values.invert = invert;
    lookup = KPColorRangeFilter::lookupFor(values);
    for (const auto& entry : lookup) ASSERT_EQ(entry[3], invert ? 255 : 0);
  }
}

// The blurred copy is made once per filter, whatever the values do.
TEST_F(ColourToolTest, ColourRangeBlursItsReducedCopyOnce) {
  // Both runs get a newly painted input of the same size, with the range and angle changed in the
  // store in between; the count must stay at one.
  const auto pass = KPFilterProjector::create<KPColorRangeFilter>();
  run(*pass, fixture());
  store()->setSelectiveColorRange(0.7);
  store()->setSelectiveColorAngle(0.4);
  run(*pass, fixture());
  EXPECT_EQ(pass->blurBuilds(), 1);
  ASSERT_TRUE(pass->blurImage());
  EXPECT_EQ(pass->blurImage()->size(), (plat::Size{colourtest::kWidth, colourtest::kHeight}));
  // Angle 0.4 is step 102 and range 0.7 reaches 89.25 steps to each side, so entry 0 is out of
  // reach.
  EXPECT_EQ(pass->lookupImage().getPixelY(0, 0)[3], 0) << "the lookup follows the store on every render";
}

// ---- Histogram

TEST_F(ColourToolTest, HistogramCurvesSendTheEndsToTheOutputRange) {
  // The defaults must be an exact identity at all 256 levels, since the filter falls back on them
  // when it is given no levels.
  for (int level = 0; level < 256; ++level) ASSERT_EQ(masterAt(KPHistogramFilter::kDefaults, level), level);
  auto low = masterLevels(0.2f, 0.5f, 1);
  low[12] = 0.1f;
  // Input low 0.2 is level 51 and output low 0.1 is 25.5, cut to 25. Everything up to 51 stays
  // flat at 25, and the curve starts to rise at 52.
  for (int level = 0; level <= 51; ++level) ASSERT_EQ(masterAt(low, level), 25) << level;
  EXPECT_GT(masterAt(low, 52), 25);
  auto high = masterLevels(0, 0.5f, 0.8f);
  high[13] = 0.9f;
  // The mirror case at the top: input high 0.8 is level 204 and output high 0.9 is 229.5, cut to
  // 229.
  for (int level = 204; level < 256; ++level) ASSERT_EQ(masterAt(high, level), 229) << level;
  EXPECT_LT(masterAt(high, 203), 229);
  // Mid halfway: straight from (0, 51) to (255, 204).
  auto halfway = KPHistogramFilter::kDefaults;
  halfway[12] = 0.2f;
  halfway[13] = 0.8f;
  for (int level = 10; level < 250; level += 20)
    EXPECT_NEAR(masterAt(halfway, level), 51 + level * 153.0 / 255, 1) << level;
  // Towards low brightens the midtones, towards high darkens them.
  EXPECT_GT(masterAt(masterLevels(0, 0.3f, 1), 128), 132);
  EXPECT_LT(masterAt(masterLevels(0, 0.7f, 1), 128), 124);
}

// The filter reads only its dictionaries, else its own identity defaults.
TEST_F(ColourToolTest, HistogramFilterIgnoresTheStore) {
  const auto pass = KPFilterProjector::create<KPHistogramFilter>();
  auto block = store()->histogramParams();
  block[0] = 0.5f;
  block[13] = 0.3f;
  // Built before any dictionary has arrived, so the map shows what the filter uses on its own.
  pass->createMapImage();
  // Steps of 17 hit both ends, as 15 x 17 = 255.
  for (int i = 0; i < 256; i += 17) EXPECT_EQ(pass->mapImage().getPixelY(i, 0)[3], i);
  pass->updateParams(plat::Value::dictionary({{"paramID", 1}}));
  // A dictionary without levels leaves the first value at its default of 0.
  EXPECT_FLOAT_EQ(pass->getParam(0), 0);
  pass->updateParams(levelsDictionary(masterLevels(0.2f, 0.5f, 1)));
  EXPECT_FLOAT_EQ(pass->getParam(0), 0.2f);
  pass->createMapImage();
  // Low 0.2 is level 51, so level 40 lies below it and goes to the bottom of the output range.
  EXPECT_EQ(pass->mapImage().getPixelY(40, 0)[3], 0);
}

TEST_F(ColourToolTest, AutoLevelClipsNearSixPerMilleAtEachEnd) {
  // One red value everywhere: the points sit one level either side of it.
  for (const int v : {1, 90, 254}) {
    SCOPED_TRACE(v);
    oZAutoLevelHistogram levels;
    levels.analyzeImage(testsupport::paintedImage(30, 20, [v](int x, int) {
      // Red is the same everywhere while green and alpha vary, so the red points must depend on
      // neither. Five columns are fully transparent.
      return Rgba{uint8_t(v), uint8_t(x * 8), 100, uint8_t(x < 5 ? 0 : 255)};
    }));
    // The input has just 600 pixels. A count above 614,400 shows that the picture was enlarged to
    // 1024 pixels on its long side before counting.
    EXPECT_GT(levels.N(), 1024.0f * 600) << "counted on the copy 1024 pixels long";
    // Works on the counts left by analyzeImage, so it has to follow it; the minimum and maximum
    // are read after both.
    levels.autoLevelHistgram();
    // For 1 the points are 0 and 2, for 254 they are 253 and 255: the tested values keep both
    // neighbours within the byte range.
    EXPECT_FLOAT_EQ(levels.minRed(), float(v - 1) / 255.0f);
    EXPECT_FLOAT_EQ(levels.maxRed(), float(v + 1) / 255.0f);
  }
  // Half 0, half 200 at 1024 pixels long (no resampling): empty levels never stop the search.
  oZAutoLevelHistogram halves;
  halves.analyzeImage(testsupport::paintedImage(1024, 16, [](int x, int) {
    return Rgba{uint8_t(x < 512 ? 0 : 200), 50, 50, 255};
  }));
  halves.autoLevelHistgram();
  // The points close in on 200 from both sides, at 199 and 201. The half of the picture at level 0
  // does not hold the lower point down.
  EXPECT_FLOAT_EQ(halves.minRed(), 199.0f / 255.0f);
  EXPECT_FLOAT_EQ(halves.maxRed(), 201.0f / 255.0f);
}

// ---- Clarity

TEST_F(ColourToolTest, ClarityLuminanceBandsAndRadii) {
  const std::vector<std::pair<Rgba, int>> rows{
      {{255, 255, 255, 255}, 248}, {{255, 0, 0, 255}, 54}, {{0, 255, 0, 255}, 182}, {{0, 0, 255, 255}, 11}};
  for (const auto& [pixel, luminance] : rows)
    EXPECT_EQ(KPClarityFilter::computeLuminance(pixel.data()), luminance);
  // The slider's 0 to 1 adds up to 100 to a base radius of 40: 0.5 gives 40 + 50 = 90.
  EXPECT_EQ(KPClarityFilter::blurRadiusFor(0), 40);
  EXPECT_EQ(KPClarityFilter::blurRadiusFor(0.5f), 90);
  EXPECT_EQ(KPClarityFilter::blurRadiusFor(1), 140);
  // Centre weight: 255 at 128, 139 at 255, 137 at 0.
  const auto pass = KPFilterProjector::create<KPClarityFilter>();
  // The centre weights are in row 1 of the histogram image and exist as soon as the filter is
  // created, before any picture is analysed.
  EXPECT_EQ(pass->histogramImage().getPixelY(128, 1)[0], 255);
  EXPECT_EQ(pass->histogramImage().getPixelY(255, 1)[0], 139);
  EXPECT_EQ(pass->histogramImage().getPixelY(0, 1)[0], 137);
}

TEST_F(ColourToolTest, ClarityBandCurvesStretchEachBand) {
  const auto pass = KPFilterProjector::create<KPClarityFilter>();
  // Grey 103 has luminance 100: band 1 alone.
  const oZImage single = greyImage(16, 16, [](int, int) { return 103; });
  pass->createMultiLevelHistogramsOfImage(single);
  // All 256 pixels of the 16 x 16 picture fall into the second band, which holds luminance 64
  // upwards.
  EXPECT_EQ(pass->numberOfPixels(), (std::array<uint64_t, 4>{0, 256, 0, 0}));
  pass->autoLevelMultiLevelHistograms();
  const auto curve = [&](int band, int level) {
    // Row 0 holds the four curves side by side, one band to each colour byte.
    return int(pass->histogramImage().getPixelY(level, 0)[band]);
  };
  EXPECT_EQ(curve(1, 0), 0);
  EXPECT_EQ(curve(1, 99), 0);
  // With one luminance, the black and white points sit one level either side, at 99 and 101. Level
  // 100 is halfway between them, 127.5 cut to 127.
  EXPECT_EQ(curve(1, 100), 127);
  EXPECT_EQ(curve(1, 101), 255);
  EXPECT_EQ(curve(1, 200), 255);
  // Bands without pixels have nothing to stretch and keep the identity curve.
  for (const int band : {0, 2, 3})
    for (int level = 0; level < 256; level += 15) EXPECT_EQ(curve(band, level), level) << band;
  // Luminances 68 and 73 (greys 70 and 75): black point 67, white point 74, a span of 7 topping at 254.
  pass->createMultiLevelHistogramsOfImage(greyImage(16, 16, [](int x, int) { return x < 8 ? 70 : 75; }));
  pass->autoLevelMultiLevelHistograms();
  EXPECT_EQ(curve(1, 66), 0);
  EXPECT_EQ(curve(1, 67), 0);
  EXPECT_EQ(curve(1, 74), 254);
  // Levels beyond the white point are set to the full 255, one step above what the ramp reaches at
  // 74.
  EXPECT_EQ(curve(1, 75), 255);
  // Band edges: 63 in band 0, 64 in band 1.
  pass->createMultiLevelHistogramsOfImage(greyImage(2, 1, [](int x, int) { return x == 0 ? 65 : 66; }));
  EXPECT_EQ(KPClarityFilter::computeLuminance(std::array<uint8_t, 4>{65, 65, 65, 255}.data()), 63);
  EXPECT_EQ(KPClarityFilter::computeLuminance(std::array<uint8_t, 4>{66, 66, 66, 255}.data()), 64);
  // The counts cover this two-pixel picture alone, so each analysis starts again from zero instead
  // of adding to the last.
  EXPECT_EQ(pass->numberOfPixels(), (std::array<uint64_t, 4>{1, 1, 0, 0}));
}

// Only the radius makes the band map again: from the dictionary, else from
// the store (a drag's dictionaries leave it out).
TEST_F(ColourToolTest, ClarityRedoesItsBandMapOnlyForANewRadius) {
  const auto pass = KPFilterProjector::create<KPClarityFilter>();
  run(*pass, fixture());
  EXPECT_EQ(pass->bandMapBuilds(), 1);
  // The curves are kept as bytes now, because later runs rewrite the same histogram image.
  const auto firstCurves = testsupport::pixelsOf(KPMetalImage::createWithImage(pass->histogramImage()));
  pass->updateParams(plat::Value::dictionary({{"clarityAmount", 0.9}, {"clarityVibrance", 0.1}}));
  run(*pass, fixture());
  store()->setClarityAmount(0.3f);
  run(*pass, fixture());
  EXPECT_EQ(pass->bandMapBuilds(), 1) << "amount and vibrance never recompute";
  // No dictionary so far has carried a radius, so the filter still takes it from the store and
  // notices the change on its next run.
  store()->setClarityRadius(0.8f);
  run(*pass, fixture());
  EXPECT_EQ(pass->bandMapBuilds(), 2) << "a dragged radius, read from the store";
  // A radius in the dictionary takes precedence over the 0.8 still in the store.
  pass->updateParams(plat::Value::dictionary({{"clarityRadius", 0.5}}));
  run(*pass, fixture());
  // This radius was used for the first map, yet it is built again: only a change against the
  // latest radius counts, and earlier maps are not kept.
  EXPECT_EQ(pass->bandMapBuilds(), 3);
  run(*pass, fixture());
  EXPECT_EQ(pass->bandMapBuilds(), 3);
  // Equal bytes show that the curves depend on the input and the radius, with nothing left over
  // from the map built at 0.8.
  EXPECT_EQ(testsupport::pixelsOf(KPMetalImage::createWithImage(pass->histogramImage())), firstCurves)
      << "back at the first radius, the same curves";
}

// ---- Recover

TEST_F(ColourToolTest, RecoverRadiiAndCurves) {
  EXPECT_EQ(KPRecoverFilter::blurRadiiFor({1024, 700}, 1024), (std::pair{11, 6}));
  // Both radii grow with the longer side over the second argument, whichever way the picture is
  // turned. A ratio of 1 gives 11 and 6; 4000 / 1024, about 3.9, gives 40 and 20.
  EXPECT_EQ(KPRecoverFilter::blurRadiiFor({3000, 4000}, 1024), (std::pair{40, 20}));
  EXPECT_EQ(KPRecoverFilter::blurRadiiFor({720, 500}, 720), (std::pair{11, 6}));
  const auto point = [](oZCurve curve) { return curve.getControlPoint(1); };
  EXPECT_EQ(point(KPRecoverFilter::getCurveForExposure(0)), (plat::Point{127, 128}));
  const plat::Point lifted = point(KPRecoverFilter::getCurveForExposure(0.85f));
  // The middle point moves up and to the left by the same amount: 127 - 87.04 = 39.96 and 128 +
  // 87.04 = 215.04.
  EXPECT_NEAR(lifted.x, 39.96, 1e-4);
  EXPECT_NEAR(lifted.y, 215.04, 1e-4);
  const plat::Point lowered = point(KPRecoverFilter::getCurveForDarken(1));
  // The point lies below the diagonal and far to the right, so full darkening pulls mainly on the
  // highlights.
  EXPECT_NEAR(lowered.x, 220, 1e-4);
  EXPECT_NEAR(lowered.y, 160, 1e-4);
  auto identity = KPRecoverFilter::getCurveForDarken(0);
  const auto samples = KPToneMap::sample(identity);
  // With no darkening the sampled curve may stray from the identity by one level at most.
  for (int i = 0; i < 256; i += 5) EXPECT_NEAR(samples[size_t(i)], i, 1) << i;
}

// The parallel blur gives the bytes of the one-thread blur.
TEST_F(ColourToolTest, RecoverBlursOnAllCoresAsOnOne) {
  // The radii go from the smallest to one whose 81-pixel window nearly spans the 97 rows, where
  // splitting the work and clamping at the edges matter most.
  for (const int radius : {1, 6, 40}) {
    SCOPED_TRACE(radius);
    oZImage8Bit serial(plat::Size{131, 97});
    for (int y = 0; y < 97; ++y)
      for (int x = 0; x < 131; ++x) serial.setPixelXY(uint8_t((x * 37 + y * 101 + x * y) % 251), x, y);
    oZImage8Bit parallel;
    // Both blurs work in place, so the copy must be taken before the first one runs.
    parallel.copy(serial);
    serial.stackBlur(radius);
    KPRecoverFilter::stackBlurOnAllCores(parallel, radius);
    // Compares one byte per pixel over the whole buffer, so even a rounding difference of one step
    // fails.
    ASSERT_EQ(std::memcmp(serial.pixelBuffer(), parallel.pixelBuffer(), 131 * 97), 0);
  }
}

// The blurs follow the input's size, the lookup the shadow and highlight;
// details change neither.
TEST_F(ColourToolTest, RecoverRedoesItsBlursForANewSizeAndItsLookupForNewValues) {
  const auto pass = KPFilterProjector::create<KPRecoverFilter>();
  run(*pass, fixture());
  EXPECT_EQ(pass->blurBuilds(), 1);
  EXPECT_EQ(pass->lookupBuilds(), 1);
  // Details are changed through both routes, the store and a dictionary, before the next run.
  store()->setRecoverDetails(0.7f);
  pass->updateParams(plat::Value::dictionary({{"recoverDetailsAmount", 0.9}}));
  run(*pass, fixture());
  EXPECT_EQ(pass->blurBuilds(), 1);
  EXPECT_EQ(pass->lookupBuilds(), 1) << "details never rebuild";
  // The shadow amount feeds the lookup alone, so the costly blurs are kept.
  pass->updateParams(plat::Value::dictionary({{"recoverShadowAmount", 0.4}}));
  run(*pass, fixture());
  EXPECT_EQ(pass->lookupBuilds(), 2);
  EXPECT_EQ(pass->blurBuilds(), 1);
  const auto larger = testsupport::paintedImage(600, 40, colourtest::fixturePixel);
  run(*pass, larger);
  EXPECT_EQ(pass->blurBuilds(), 2) << "a new size, a new wide radius";
  // The luminance is read again along with the blurs, because the input itself is different; the
  // lookup does not depend on the picture and stays as it was.
  EXPECT_EQ(pass->luminanceReads(), 2);
  EXPECT_EQ(pass->lookupBuilds(), 2);
}
