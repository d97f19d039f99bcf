// The vignette pass: its block and blur map against their goldens, its
// pixels against the CPU law on a small image (with and without an eraser
// selection), the mask and pyramid sizes, and when the blurs run again.

#include <cstring>

#include "colortools/ColourToolFixture.h"
#include "effects/blur/KPBlurMap.h"
#include "effects/blur/KPVignetteFilter.h"
#include "support/BlurReference.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

// Apart from the blur map's table, the tests create a pass, set its inputs through the shared
// store and read back either its numbers or its textures. The pass takes the store's values when
// it is asked or run, so a setting changed after creation still counts. The pixel test takes the
// mask and blur levels from the finished pass and feeds them to the CPU law, which leaves only the
// final mixing under comparison. The other tests look at the uniform block, the texture sizes and
// the blur counters.
constexpr int kW = colourtest::kWidth;
constexpr int kH = colourtest::kHeight;

// One pass encoded over `input` with the filter's own blurs, finished.
void encodeBlurs(KPVignetteFilter& pass, const std::shared_ptr<KPMetalImage>& input) {
  pass.createVignetteTextureForImage(input);
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  // The radius comes from the pass itself and is 0 at the default settings; the size test still
  // expects a blur input and all the levels after this.
  pass.blurImageIfRequiredForRadius(input, pass.pyramidRadius(), commandBuffer);
  commandBuffer->commit();
  // Waiting here means the caller never looks at textures the GPU is still writing.
  commandBuffer->waitUntilCompleted();
}

}  // namespace

TEST_F(ColourToolTest, VignetteBlockAtTheDefaultsAndAtNeutralBrightness) {
  auto pass = KPFilterProjector::create<KPVignetteFilter>();
  const VignetteFSBuffer block = pass->makeBlock();
  // The exact comparison repeats the float arithmetic term by term; the next line allows for
  // rounding against the decimal value.
  EXPECT_EQ(block.brightness, (0.2f - 0.5f) * 1.4f);
  EXPECT_FLOAT_EQ(block.brightness, -0.42f);
  EXPECT_EQ(block.ellipseScale, 0.6f);
  EXPECT_EQ(pass->fadeSigma(), 70.0f);
  EXPECT_EQ(pass->pyramidRadius(), 0.0f);
  const float golden[2] = {(0.2f - 0.5f) * 1.4f, 0.6f};
  // The eight bytes must be brightness followed directly by the ellipse scale, since the shader
  // reads them by position.
  EXPECT_EQ(std::memcmp(&block, golden, sizeof(golden)), 0);

  // The existing pass is kept on purpose: its next block must show the new settings. Brightness
  // 0.5 is the neutral point, and a radius of 1.2 halves the scale to 0.5.
  store()->setVignetteBrightness(0.5f);
  store()->setVignetteRadius(1.2f);
  EXPECT_EQ(pass->makeBlock().brightness, 0.0f);
  EXPECT_EQ(pass->makeBlock().ellipseScale, 0.6f / 1.2f);
}

TEST_F(ColourToolTest, TheBlurMapFadesOneLevelIntoTheNext) {
  const oZImage map = blurmap::makeImage();
  ASSERT_EQ(map.width(), 256);
  ASSERT_EQ(map.height(), 1);
  struct Golden {
    int k;
    std::array<uint8_t, 4> bytes;
  };
  // Each band of 64 entries fades one channel into the next by 255 * j / 63, rounded down. Entry
  // 130 is step 2 of the third band: 255 * 2 / 63 gives 8, and 255 * 61 / 63 gives 246.
  for (const Golden& g : {Golden{0, {0, 0, 0, 0}}, Golden{1, {4, 0, 0, 0}}, Golden{2, {8, 0, 0, 0}},
                          Golden{63, {255, 0, 0, 0}}, Golden{64, {255, 0, 0, 0}}, Golden{65, {250, 4, 0, 0}},
                          Golden{130, {0, 246, 8, 0}}, Golden{255, {0, 0, 0, 255}}}) {
    SCOPED_TRACE(g.k);
    const uint8_t* p = map.getPixelY(g.k, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), g.bytes);
  }
  for (int k = 0; k < 256; ++k) {
    const uint8_t* p = map.getPixelY(k, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), blurref::mapWeights(k)) << k;
  }
}

// The mask is read at the pixel itself when the radius is the inset factor
// (0.6), so the law is checked against the blurred mask and the four levels
// the pass made, read back.
TEST_F(ColourToolTest, EachVignetteMatchesItsLaw) {
  struct Case {
    std::string name;
    float brightness, fade, blur;
    bool erased;
  };
  const std::vector<Case> cases{
      {"defaults darken", 0.2f, 0.5f, 0, false},
      {"brighten with blur", 0.9f, 0, 0.6f, false},
      {"neutral, full blur", 0.5f, 0.2f, 1, false},
      {"left half erased", 0.1f, 0, 0.8f, true},
  };
  const auto input = fixture();
  const auto inputPixels = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared data is dropped before this case writes its settings, so the settings and
    // selection below must come after it and before the run.
    oZAppData::releaseSharedInstance();
    store()->setVignetteBrightness(c.brightness);
    store()->setVignetteFade(c.fade);
    store()->setVignetteBlur(c.blur);
    // 0.6 / 0.6 makes the ellipse scale 1.
    store()->setVignetteRadius(0.6f);
    environment->selection =
        c.erased ? testsupport::paintedImage(kW, kH,
                                             [](int x, int) {
                                               return Rgba{0, 0, 0, uint8_t(x < kW / 2 ? 255 : 0)};
                                             })
                 : nullptr;
    auto pass = KPFilterProjector::create<KPVignetteFilter>();
    pass->setFastBlurSupported(false);
    const auto got = run(*pass, input);
    ASSERT_TRUE(pass->blurredVignetteTexture());
    const auto mask = testsupport::pixelsOf(pass->blurredVignetteTexture());
    std::array<std::vector<Rgba>, 4> levels;
    for (size_t i = 0; i < 4; ++i) levels[i] = testsupport::pixelsOf(pass->blurTargets()[i]);
    const float brightness = pass->makeBlock().brightness;
    std::vector<Rgba> want(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      // Painted selection pixels, the left half, have a keep of 1. One index serves the image,
      // mask and levels, so they must all share the fixture's size.
      const float keep = c.erased && int(i % kW) < kW / 2 ? 1.0f : 0.0f;
      want[i] = blurref::vignette(inputPixels[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]},
                                  float(mask[i][0]) / 255, brightness, keep);
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    // A pass that merely copied its input must fail here; the case with neutral brightness is
    // exempt.
    if (c.brightness != 0.5f) {
      EXPECT_NE(colourtest::offByMoreThanOne(got, inputPixels), 0);
    }
  }
}

TEST_F(ColourToolTest, VignetteMaskAndPyramidSizesAreCapped) {
  auto pass = KPFilterProjector::create<KPVignetteFilter>();
  const auto big = KPMetalImage::createWithSize({3000, 2000});
  encodeBlurs(*pass, big);
  ASSERT_TRUE(pass->vignetteTexture());
  // The long side is capped and the short side follows, rounded to nearest: 2000 * 1024 / 3000 is
  // 682.67, so 683, and 2000 * 2048 / 3000 is 1365.33, so 1365.
  EXPECT_EQ(pass->vignetteTexture()->size(), (plat::Size{1024, 683}));
  EXPECT_EQ(pass->blurInput()->size(), (plat::Size{2048, 1365}));
  for (const auto& level : pass->blurTargets()) EXPECT_EQ(level->size(), (plat::Size{2048, 1365}));
}

// Blurs run again only when their radius moves by more than 0.05 pixels.
TEST_F(ColourToolTest, VignetteBlursRunAgainOnlyBeyondTheTolerance) {
  auto pass = KPFilterProjector::create<KPVignetteFilter>();
  pass->setFastBlurSupported(false);
  const auto input = fixture();
  // The first run counts as one blur of each kind, even with a pyramid radius of 0.
  run(*pass, input);
  EXPECT_EQ(pass->maskBlurCount(), 1);
  EXPECT_EQ(pass->pyramidBlurCount(), 1);
  store()->setVignetteFade(0.5004f);  // sigma moves by 0.04
  store()->setVignetteBlur(0.0019f);  // radius moves by 0.0475
  run(*pass, input);
  EXPECT_EQ(pass->maskBlurCount(), 1);
  EXPECT_EQ(pass->pyramidBlurCount(), 1);
  // These steps pass the tolerance: sigma moves by about 1 and the radius by about 0.25.
  store()->setVignetteFade(0.51f);
  store()->setVignetteBlur(0.01f);
  run(*pass, input);
  EXPECT_EQ(pass->maskBlurCount(), 2);
  EXPECT_EQ(pass->pyramidBlurCount(), 2);
}
