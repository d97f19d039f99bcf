// The glitch pass: every preset against its CPU law (with and without an
// eraser selection), the uniform block and preset table against goldens and
// the Part's values, the shader per preset, the shift textures against
// plain loops, the distortion profile's cases and the shift texture's cache.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "GlitchReference.h"
#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/stylise/KPGlitchFilter.h"
#include "effects/stylise/KPGlitchShiftImage.h"
#include "support/SourceTree.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kGlitchW = 64;
constexpr int kGlitchH = 16;
constexpr uint32_t kGlitchSeed = 91;

// At 64 × 16 no channel wraps: red reaches 252, green 245, and blue falls to 61. The lower half
// has alpha 128, so a law that mishandles alpha shows up there.
Rgba glitchFixturePixel(int x, int y) {
  return {uint8_t(4 * x), uint8_t(16 * y + 5), uint8_t(250 - 3 * x), uint8_t(y < kGlitchH / 2 ? 255 : 128)};
}

plat::Value paramsFor(int index, float distort, float colorX, float colorY) {
  plat::Value::Dictionary params;
  params.set("glitchPixelDistort", plat::Value(distort));
  params.set("glitchColorDistortX", plat::Value(colorX));
  params.set("glitchColorDistortY", plat::Value(colorY));
  params.set("glitchIndex", plat::Value(index));
  return plat::Value(params);
}

glitchref::Picture pictureOf(const oZImage& image) {
  glitchref::Picture picture{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const uint8_t* p = image.getPixelY(x, y);
      picture.pixels.push_back({p[0], p[1], p[2], p[3]});
    }
  return picture;
}

// A null image, or one without readable pixels, gives an empty picture of size 0 × 0. That lets
// the presets without an overlay go through the same code as the others.
glitchref::Picture pictureOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto pixels = image ? image->getPixelRepresentation() : nullptr;
  return pixels ? pictureOf(*pixels) : glitchref::Picture{};
}

GlitchFSBuffer blockOf(const KPGlitchFilter& pass) {
  GlitchFSBuffer block{};
  const auto bytes = pass.blockBytes();
  // A block of an unexpected size leaves the result all zero instead of copying part of it.
  if (bytes.size() == sizeof block) std::memcpy(&block, bytes.data(), sizeof block);
  return block;
}

// What the pass should have drawn, from the images it holds after its run.
std::vector<Rgba> glitchExpected(const KPGlitchFilter& pass, int index,
                                 const std::shared_ptr<KPMetalImage>& input) {
  // The pass must have run already, since its blur, bands and overlay are read back here and the
  // shift image is dereferenced without a check. Sharing these inputs means the comparison tests
  // the drawing law, not how the images were made.
  glitchref::Images images{pictureOf(input), pictureOf(pass.blurredImage()),
                           pictureOf(*pass.shiftImagePixels()), pictureOf(pass.overlayTexture())};
  const GlitchFSBuffer block = blockOf(pass);
  std::vector<Rgba> out;
  for (int y = 0; y < kGlitchH; ++y)
    for (int x = 0; x < kGlitchW; ++x)
      out.push_back(glitchref::pixel(glitchref::lawOf(index), block, images, x, y));
  return out;
}

std::string hexOf(const GlitchFSBuffer& block) {
  std::ostringstream text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  // Two digits per byte and sixteen bytes per line. Padding is printed too, so a shift in the
  // block's layout shows up in the text.
  for (size_t i = 0; i < sizeof block; ++i) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text << kDigits[bytes[i] >> 4] << kDigits[bytes[i] & 15] << (i % 16 == 15 ? "\n" : " ");
  }
  return text.str();
}

std::string goldenText(const std::string& name, const std::string& made) {
  const auto golden = testsupport::sourcePath("tests/effects/stylise/golden/" + name);
  // With the variable set, the new text is written first and then read back, so the comparison
  // passes and the golden is replaced. Without it the stored file is only read, and a missing file
  // reads as an empty string, which fails the comparison.
  if (std::getenv("VORANDEL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << made;
  std::ifstream file(golden, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class GlitchPassTest : public ColourToolTest {
 protected:
  std::shared_ptr<KPMetalImage> layer() const {
    return testsupport::paintedImage(kGlitchW, kGlitchH, glitchFixturePixel);
  }

  // Seeds the pass before its first run so that the bands repeat, and sets the fast blur off
  // explicitly. The colours 0.95 and 0.2 are well away from the neutral 0.5: on shake presets they
  // give d = (0.9, −0.6), so a swapped axis or sign cannot hide.
  std::shared_ptr<KPGlitchFilter> passFor(int index) {
    auto pass = KPFilterProjector::create<KPGlitchFilter>();
    pass->seed(kGlitchSeed);
    pass->setFastBlurSupported(false);
    pass->updateParams(paramsFor(index, 0.6f, 0.95f, 0.2f));
    return pass;
  }
};

}  // namespace

TEST_F(GlitchPassTest, EveryPresetMatchesItsLaw) {
  const auto input = layer();
  const auto inputPixels = testsupport::pixelsOf(input);
  for (int index = 0; index < KPGlitchFilter::kPresetCount; ++index) {
    SCOPED_TRACE(index);
    const auto pass = passFor(index);
    const auto got = run(*pass, input);
    EXPECT_EQ(pass->lastFragmentShader(), KPGlitchFilter::fragmentShaderForIndex(index));
    ASSERT_TRUE(pass->shiftImagePixels());
    if (index >= KPGlitchFilter::kFirstVSH) {
      ASSERT_TRUE(pass->overlayTexture()) << "the preset's overlay";
    }
    // The expected picture is built after the run, because it reads the images the pass holds at
    // that point.
    EXPECT_EQ(colourtest::offByMoreThanOne(got, glitchExpected(*pass, index, input)), 0);
    // More than 64 of the 1024 pixels must differ from the input. Without this, a preset that
    // draws nothing could agree with an equally idle law.
    EXPECT_GT(colourtest::offByMoreThanOne(got, inputPixels), kGlitchW) << "the preset changes the layer";
  }
}

TEST_F(GlitchPassTest, TheEraserSelectionKeepsTheLayerInEachLaw) {
  // Alpha 255 in the left half marks the pixels to keep, and alpha 0 leaves the right half to the
  // effect.
  environment->selection = testsupport::paintedImage(kGlitchW, kGlitchH, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kGlitchW / 2 ? 255 : 0)};
  });
  const auto input = layer();
  const auto inputPixels = testsupport::pixelsOf(input);
  // One preset from each group: 0 is recolour, 3 is shake and 9 is VSH.
  for (const int index : {0, 3, 9}) {
    SCOPED_TRACE(index);
    const auto pass = passFor(index);
    const auto got = run(*pass, input);
    auto want = glitchExpected(*pass, index, input);
    // The pixels run row by row, so i % 64 is the column.
    for (size_t i = 0; i < want.size(); ++i)
      if (int(i % kGlitchW) < kGlitchW / 2) want[i] = inputPixels[i];
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
  }
}

TEST_F(GlitchPassTest, TheBlockFollowsTheGroupOfThePreset) {
  struct Case {
    std::string name;
    KPGlitchValues values;
    std::array<float, 6> shifts;  // R, G, B pairs
    // The two VSH amounts below fit 0.8 − 1.6 × distort: 0.3 gives 0.32 and 0.9 gives −0.64, so
    // the direction turns past 0.5. For the other groups 0.3 gives 0.24.
    float amount;
    float vShift;
    float opacity;
    int overlayBlend;
  };
  // d = 2 × (colour − 0.5): (0.4, −0.6) for colours (0.7, 0.2).
  const std::vector<Case> cases{
      {"SD01 leaves the offsets", {0.3f, 0.7f, 0.2f, 0}, {0, 0, 0, 0, 0, 0}, 0.24f, 0, 0, 0},
      {"CS01: -d, 0, d", {0.3f, 0.7f, 0.2f, 1}, {-0.4f, 0.6f, 0, 0, 0.4f, -0.6f}, 0.24f, 0, 0, 0},
      {"CS02: d, -d, 0", {0.3f, 0.7f, 0.2f, 2}, {0.4f, -0.6f, -0.4f, 0.6f, 0, 0}, 0.24f, 0, 0, 0},
      {"CS03: 0, d, -d", {0.3f, 0.7f, 0.2f, 3}, {0, 0, 0.4f, -0.6f, -0.4f, 0.6f}, 0.24f, 0, 0, 0},
      {"CS04: d, 0, 0", {0.3f, 0.7f, 0.2f, 4}, {0.4f, -0.6f, 0, 0, 0, 0}, 0.24f, 0, 0, 0},
      {"CS05: 0, d, 0", {0.3f, 0.7f, 0.2f, 5}, {0, 0, 0.4f, -0.6f, 0, 0}, 0.24f, 0, 0, 0},
      {"CS06: 0, 0, d", {0.3f, 0.7f, 0.2f, 6}, {0, 0, 0, 0, 0.4f, -0.6f}, 0.24f, 0, 0, 0},
      {"CS03 at 0.5 has no offsets", {0.3f, 0.5f, 0.5f, 3}, {0, 0, 0, 0, 0, 0}, 0.24f, 0, 0, 0},
      {"VSH01 screens", {0.3f, 0.7f, 0.2f, 7}, {0, 0, 0, 0, 0, 0}, 0.32f, 0, 0.5f, 1},
      {"VSH03 slides down", {0.3f, 0.7f, 0.2f, 9}, {0, 0, 0, 0, 0, 0}, 0.32f, -0.2f, 0.7f, 0},
      {"VSH09", {0.9f, 0.7f, 0.2f, 15}, {0, 0, 0, 0, 0, 0}, -0.64f, 0, 0.5f, 0},
  };
  const auto presets = KPGlitchVSHParams::presets();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Negative for presets below the first VSH one, which then get no parameters. Index 9 gives 2,
    // the third entry of the preset table.
    const int vsh = each.values.index - KPGlitchFilter::kFirstVSH;
    const auto block =
        KPGlitchFilter::makeBlock(each.values, vsh >= 0 ? &presets[size_t(vsh)] : nullptr, true);
    const float shifts[6] = {block.shiftR[0], block.shiftR[1], block.shiftG[0],
                             block.shiftG[1], block.shiftB[0], block.shiftB[1]};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(shifts[i], each.shifts[i], 1e-6) << i;
    EXPECT_NEAR(block.amount, each.amount, 1e-6);
    // The colour goes into the block as it was set, not as d; the recolour and VSH laws subtract
    // 0.5 themselves.
    EXPECT_EQ(block.colorShiftX, each.values.colorX) << "unchanged";
    for (const float v : block.vShift) EXPECT_FLOAT_EQ(v, each.vShift);
    EXPECT_FLOAT_EQ(block.textureOpacity, each.opacity);
    EXPECT_EQ(block.overlayBlend, each.overlayBlend);
    EXPECT_EQ(block.shiftPad[0], 0.0f);
    EXPECT_EQ(block.padding2[1], 0.0f);
  }
  // The defaults (0.51, 0.5) give CS04 an offset of about (0.02, 0).
  const auto defaults = KPGlitchFilter::makeBlock({0.3f, 0.51f, 0.5f, 4}, nullptr, true);
  EXPECT_NEAR(defaults.shiftR[0], 0.02f, 1e-6);
  EXPECT_EQ(defaults.shiftR[1], 0.0f);
  // The last argument says whether an overlay picture was loaded; false must force the opacity to
  // 0 even though this preset has one of 0.5.
  EXPECT_EQ(KPGlitchFilter::makeBlock({0.3f, 0.7f, 0.2f, 7}, &presets[0], false).textureOpacity, 0.0f)
      << "no overlay picture, no overlay";
}

TEST_F(GlitchPassTest, BlocksAndPresetsMatchTheirGoldens) {
  std::ostringstream blocks;
  for (int index = 0; index < KPGlitchFilter::kPresetCount; ++index) {
    // Each preset gets a fresh pass with the same seed, so no block depends on the presets before
    // it.
    auto pass = KPFilterProjector::create<KPGlitchFilter>();
    pass->seed(kGlitchSeed);
    pass->updateParams(paramsFor(index, 0.3f, 0.51f, 0.5f));
    run(*pass, layer());
    blocks << "preset " << index << "\n" << hexOf(blockOf(*pass));
  }
  // The made text is passed in as well, so that an update run can write it to the golden.
  EXPECT_EQ(blocks.str(), goldenText("glitchBlocks.txt", blocks.str()));
  std::ostringstream presets;
  for (const auto& p : KPGlitchVSHParams::presets())
    presets << p.textureName << " " << p.textureAlpha << " " << p.distortName1 << " " << p.distortName2 << " "
            << p.weight1 << " " << p.weight2 << " " << p.channelShake << " " << p.vShiftR << " " << p.vShiftG
            << " " << p.vShiftB << " " << p.textureOpacity << " " << p.textureBlendMode << "\n";
  EXPECT_EQ(presets.str(), goldenText("glitchPresets.txt", presets.str()));
}

TEST_F(GlitchPassTest, TheShaderFollowsThePresetsGroupAndStartsWithRecolour) {
  auto pass = KPFilterProjector::create<KPGlitchFilter>();
  EXPECT_EQ(pass->getFragmentShader(), "glitch_recolor_filter_fragment_shader") << "no dictionary yet";
  // Only updateParams may choose the shader. Writing 12, a VSH index, to the store alone has to
  // leave the recolour shader in place.
  store()->setGlitchIndex(12);
  EXPECT_EQ(pass->getFragmentShader(), "glitch_recolor_filter_fragment_shader") << "not the store's index";
  // Both ends of each group are checked, and −1 has to fall back to recolour.
  const std::vector<std::pair<int, std::string>> table{
      {-1, "glitch_recolor_filter_fragment_shader"}, {0, "glitch_recolor_filter_fragment_shader"},
      {1, "glitch_shake_filter_fragment_shader"},    {6, "glitch_shake_filter_fragment_shader"},
      {7, "glitch_vsh_filter_fragment_shader"},      {15, "glitch_vsh_filter_fragment_shader"}};
  for (const auto& [index, shader] : table) {
    pass->updateParams(paramsFor(index, 0.3f, 0.5f, 0.5f));
    EXPECT_EQ(pass->getFragmentShader(), shader) << index;
  }
}

TEST_F(GlitchPassTest, RandomBandsFollowThePlainLoop) {
  // The threshold is out of 1024 per row. Values of 12 to 15 therefore mean about 12 to 15 colour
  // changes on average down the 1024 rows.
  EXPECT_EQ(KPGlitchShiftImage::bandThreshold(0), 12);
  EXPECT_EQ(KPGlitchShiftImage::bandThreshold(50), 14);
  EXPECT_EQ(KPGlitchShiftImage::bandThreshold(99), 15);
  // Two generators with one seed: the code under test uses up the first, and the loop below
  // replays the same draws from the second. The order of draws is part of what is checked, because
  // one draw more or less shifts all the later ones.
  KPGlitchShiftImage::Generator generator(kGlitchSeed), reference(kGlitchSeed);
  const oZImage bands = KPGlitchShiftImage::randomBands(generator);
  ASSERT_EQ(bands.width(), 1);
  ASSERT_EQ(bands.height(), 1024);
  std::array<uint8_t, 4> band{};
  for (auto& b : band) b = uint8_t(reference() % 256);
  // Drawn once, after the four bytes of the first band and before any row.
  const int threshold = KPGlitchShiftImage::bandThreshold(unsigned(reference() % 100));
  int changes = 0;
  for (int row = 0; row < 1024; ++row) {
    const uint8_t* p = bands.getPixelY(0, row);
    ASSERT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), band) << row;
    // The draw follows the row's check, so a new colour first appears on the next row. Each row
    // takes one draw, and a change takes four more.
    if (int(reference() % 1024) < threshold) {
      for (auto& b : band) b = uint8_t(reference() % 256);
      ++changes;
    }
  }
  EXPECT_GT(changes, 2) << "bands, not one colour";
  KPGlitchShiftImage::Generator again(kGlitchSeed);
  const oZImage repeat = KPGlitchShiftImage::randomBands(again);
  EXPECT_EQ(std::memcmp(repeat.pixelArray(), bands.pixelArray(), 1024 * 4), 0) << "a seed repeats it";
}

TEST_F(GlitchPassTest, TheVSHShiftCarriesBandsAndTheWeightedProfilesPaddedWithZero) {
  // One profile rises from −1 to 1 over all rows. The other has only 100 entries, so that the
  // padding is exercised.
  std::vector<float> rising(1024), shortProfile(100, -1.0f);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = float(i) / 1023.0f * 2 - 1;
  KPGlitchShiftImage::Generator generator(kGlitchSeed), reference(kGlitchSeed);
  const oZImage shift = KPGlitchShiftImage::vshShift(generator, rising, shortProfile, 0.5f, 0.25f);
  // Red is drawn before blue. Green stays 0 and takes no draw, so only two draws come before the
  // first row.
  uint8_t red = uint8_t(reference() % 256), blue = uint8_t(reference() % 256);
  for (int row = 0; row < 1024; ++row) {
    const uint8_t* p = shift.getPixelY(0, row);
    const float second = row < 100 ? -1.0f : 0.0f;
    const auto alpha =
        uint8_t(std::trunc((double(rising[size_t(row)]) * 0.5f + double(second) * 0.25f) * 127 + 128));
    ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{red, 0, blue, alpha})) << row;
    // Twelve of 1024 values pass here. The limit is fixed, unlike the drawn threshold of the
    // random bands, so no draw is spent on it.
    if (reference() % 1024 <= 11) {
      red = uint8_t(reference() % 256);
      blue = uint8_t(reference() % 256);
    }
  }
  EXPECT_EQ(shift.getPixelY(0, 1023)[3], 128 + 63) << "past the short profile only the first counts";
  KPGlitchShiftImage::Generator flat(kGlitchSeed);
  EXPECT_EQ(KPGlitchShiftImage::vshShift(flat, {}, {}, 0.5f, 0.5f).getPixelY(0, 500)[3], 128)
      << "missing profiles displace nothing";
}

TEST_F(GlitchPassTest, TheProfileIsTheMeanDarkColumnScaledToOne) {
  struct Case {
    std::string name;
    // Worked through for the mean case: columns 2 and 4 average 3 and read −0.2, and column 8
    // reads 0.3. Dividing by the largest magnitude, 0.3, gives −2/3 and 1.
    std::vector<std::vector<int>> darkColumns;  // per row
    std::vector<float> profile;
  };
  // Width 10: column c reads (c − 5) / 10 before scaling.
  const std::vector<Case> cases{
      {"scaled by the largest magnitude", {{0}, {5}, {9}}, {-1.0f, 0.0f, 0.8f}},
      {"mean of the dark pixels", {{2, 4}, {8}}, {-2.0f / 3, 1.0f}},
      {"a row without a dark pixel reads 0", {{9}, {}, {7}}, {1.0f, 0.0f, 0.5f}},
      {"flat stays 0", {{5}, {5}}, {0.0f, 0.0f}},
      {"no dark pixel at all", {{}, {}}, {0.0f, 0.0f}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    oZImage picture(10, int(each.darkColumns.size()));
    // Starts from white, so that only the listed pixels can count as dark.
    std::memset(picture.pixelArray(), 255, size_t(10 * each.darkColumns.size() * 4));
    // Only the red byte is lowered, so the profile has to recognise a dark pixel from red alone.
    for (size_t y = 0; y < each.darkColumns.size(); ++y)
      for (const int x : each.darkColumns[y]) picture.getPixelY(x, int(y))[0] = 20;
    const auto profile = KPGlitchShiftImage::profile(picture);
    ASSERT_EQ(profile.size(), each.profile.size());
    for (size_t i = 0; i < profile.size(); ++i) EXPECT_NEAR(profile[i], each.profile[i], 1e-6) << i;
  }
  EXPECT_TRUE(KPGlitchFilter::loadDistortion("GlitchTypeNone").empty()) << "a missing picture is flat";
  EXPECT_FALSE(KPGlitchFilter::loadTexture("textureVSHNone")) << "a missing overlay is none";
  const auto stored = KPGlitchFilter::loadDistortion("GlitchType9");
  // One value for each row of the shift texture.
  ASSERT_EQ(stored.size(), 1024u);
  float extent = 0;
  for (const float value : stored) extent = std::max(extent, std::abs(value));
  EXPECT_FLOAT_EQ(extent, 1.0f) << "a stored profile reaches ±1";
}

// Shake: every new distort draws new bands; VSH: distort changes only the
// amount; coming back to a group rebuilds its texture.
TEST_F(GlitchPassTest, TheShiftTextureIsRebuiltOnlyWhenItsKeyChanges) {
  auto pass = KPFilterProjector::create<KPGlitchFilter>();
  pass->seed(kGlitchSeed);
  const auto input = layer();
  // Runs the pass and hands back its shift image. The checks below compare which image it is, not
  // its pixels, so an equal texture that was built again still counts as new.
  const auto shiftAfter = [&](int index, float distort) {
    pass->updateParams(paramsFor(index, distort, 0.5f, 0.5f));
    run(*pass, input);
    return pass->shiftImagePixels();
  };
  const auto first = shiftAfter(3, 0.3f);
  EXPECT_EQ(shiftAfter(3, 0.3f), first) << "same key";
  const auto moved = shiftAfter(3, 0.4f);
  EXPECT_NE(moved, first) << "a new distort, new bands";
  const auto vsh = shiftAfter(8, 0.4f);
  const auto overlay = pass->overlayTexture();
  // Distort goes from 0.4 to 0.9 here. On a shake preset that alone would draw new bands, as the
  // step from 0.3 to 0.4 above shows.
  EXPECT_EQ(shiftAfter(8, 0.9f), vsh) << "distort on VSH keeps the bands";
  EXPECT_EQ(pass->overlayTexture(), overlay);
  // Index and distort are the same as for the earlier shake image, but the VSH runs came in
  // between, so that image must not come back.
  EXPECT_NE(shiftAfter(3, 0.4f), moved) << "back to shake rebuilds even with the same key";
  EXPECT_NE(shiftAfter(8, 0.4f), vsh) << "back to VSH rebuilds";
  EXPECT_NE(pass->overlayTexture(), overlay) << "and reloads the overlay";
  const auto blurred = pass->blurredImage();
  ASSERT_TRUE(blurred);
  // The input differs in both content and size, and the pass still has to keep the blur of its
  // first run.
  run(*pass, testsupport::paintedImage(8, 8, glitchFixturePixel));
  EXPECT_EQ(pass->blurredImage(), blurred) << "the blur is made once per filter";
}
