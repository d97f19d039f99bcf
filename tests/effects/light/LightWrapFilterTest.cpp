// The light wrap's pass against the fragment law written out plainly, over
// a small cut-out on a coloured background: three blend modes, with and
// without a selection that keeps wrap and ambience away; the band eroded by
// the thickness each run resolves (a dictionary's 4 over the store's 20);
// what a thickness or a mode change repeats.

#include <opencv2/imgproc.hpp>

#include "colortools/ColourToolFixture.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPLightWrapFilter.h"
#include "support/BlendReference.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kW = 24;
constexpr int kH = 16;

// Opaque everywhere, with a different colour at each pixel so that a shifted or flipped sample
// shows. The largest values, 227, 200 and 197, fit a byte.
Rgba backgroundPixel(int x, int y) {
  return {uint8_t(20 + 9 * x), uint8_t(200 - 8 * y), uint8_t(60 + 4 * x + 3 * y), 255};
}

// An opaque warm disc on clear pixels.
Rgba subjectPixel(int x, int y) {
  // Radius 6 around (12, 8): the disc spans columns 6 to 18 and rows 2 to 14, leaving a clear
  // margin on every side of the 24 by 16 layer.
  const bool inside = (x - 12) * (x - 12) + (y - 8) * (y - 8) <= 36;
  return inside ? Rgba{230, 150, uint8_t(40 + 5 * x), 255} : Rgba{0, 0, 0, 0};
}

blendref::Rgb colourOf(const Rgba& p) {
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// The fragment law for pixel i.
Rgba law(int mode, float opacity, float ambience, const Rgba& p, const Rgba& l, const Rgba& a,
         const Rgba& s) {
  // Only the alpha of the selection and of the band image act as weights; the band image's colour
  // is the one blended in below.
  const float selection = s[3] / 255.0f, band = l[3] / 255.0f;
  const auto P = colourOf(p);
  // The ambience goes through blend mode 14 whichever mode the case tests; mode applies only to
  // the wrap.
  const auto tinted = blendref::blendColor(14, colourOf(a), P);
  // A full selection brings both weights to 0, so the result is p itself.
  const float at = ambience * (1 - selection), o = opacity * (1 - selection);
  Rgba out;
  blendref::Rgb C;
  for (size_t k = 0; k < 3; ++k) C[k] = P[k] + (tinted[k] - P[k]) * at;
  const auto W = blendref::blendColor(mode, colourOf(l), C);
  for (size_t k = 0; k < 3; ++k) {
    // The band works in reverse: alpha 1 gives C back and alpha 0 gives the full blend W. With C =
    // 0.4, W = 0.8 and band 0.25, X is 0.7; an o of 0.5 then gives 0.55.
    const float X = W[k] + (C[k] - W[k]) * band;
    out[k] = uint8_t(std::lround(std::clamp(C[k] + (X - C[k]) * o, 0.0f, 1.0f) * 255));
  }
  out[3] = p[3];
  return out;
}

}  // namespace

class LightWrapFilterTest : public ColourToolTest {
 protected:
  void SetUp() override {
    ColourToolTest::SetUp();
    auto& stack = oZAppData::getAppData()->layerStack();
    // The background goes in first and the subject above it, which is why index 1 is made current.
    for (const auto& pixel : {backgroundPixel, subjectPixel}) {
      auto layer = KPLayer::initWithTexture(testsupport::paintedImage(kW, kH, pixel));
      layer->setBlendInfo(oZBlendInfoMakeDefault());
      stack.addLayer(layer);
    }
    stack.setCurrentLayerIndex(1);
    store()->setLightWrapThickness(4);
  }
  static std::shared_ptr<KPMetalImage> subject() {
    return oZAppData::getAppData()->getCurrentLayer()->image();
  }
};

TEST_F(LightWrapFilterTest, ThePassFollowsTheFragmentLawAndASelectionKeepsWrapAndAmbienceAway) {
  struct Case {
    int mode;
    bool selection;
  };
  for (const auto c : {Case{0, false}, Case{3, false}, Case{12, false}, Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.selection ? " with selection" : ""));
    store()->setLightWrapBlendMode(c.mode);
    store()->setLightWrapOpacity(0.8f);
    store()->setLightWrapAmbience(0.3f);
    environment->selection =
        c.selection ? testsupport::paintedImage(kW, kH,
                                                [](int x, int) {
                                                  return Rgba{0, 0, 0, uint8_t(x < 12 ? 255 : 0)};
                                                })
                    : nullptr;
    auto pass = KPFilterProjector::create<KPLightWrapFilter>();
    pass->setFastBlurSupported(false);  // the selection as painted
    const auto input = testsupport::pixelsOf(subject());
    const auto out = run(*pass, subject());
    // Both images are made during the run, so they are read only after it. Feeding them to the law
    // limits this check to the final mixing; the band's own shape is tested separately.
    ASSERT_TRUE(pass->lightWrapImage() && pass->ambienceImage());
    const auto band = testsupport::pixelsOf(pass->lightWrapImage());
    const auto ambience = testsupport::pixelsOf(pass->ambienceImage());
    // Without a selection the vector holds zeroed pixels, so the law sees selection 0 everywhere.
    const auto selection =
        c.selection ? testsupport::pixelsOf(environment->selection) : std::vector<Rgba>(input.size());
    std::vector<Rgba> want;
    for (size_t i = 0; i < input.size(); ++i)
      want.push_back(law(c.mode, 0.8f, 0.3f, input[i], band[i], ambience[i], selection[i]));
    EXPECT_EQ(colourtest::offByMoreThanOne(out, want), 0);
    EXPECT_NE(colourtest::offByMoreThanOne(out, input), 0) << "the wrap shows somewhere";
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i][3], input[i][3]) << "the alpha stays";
    if (c.selection)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 12; ++x) {
          // Columns 0 to 11 are fully selected and must match the input, give or take one step of
          // rounding.
          const size_t i = size_t(y * kW + x);
          for (size_t k = 0; k < 3; ++k) EXPECT_LE(std::abs(out[i][k] - input[i][k]), 1) << x << "," << y;
        }
  }
}

TEST_F(LightWrapFilterTest, TheBandIsErodedByTheResolvedThicknessNotTheStores) {
  store()->setLightWrapThickness(20);
  struct Case {
    std::optional<double> dictionary;
    int kernel;
  };
  // The dictionary's 4 wins over the store's 20, no entry falls back to 20, and 0.5 comes to a
  // kernel of 0.
  for (const auto c : {Case{4.0, 4}, Case{std::nullopt, 20}, Case{0.5, 0}}) {
    SCOPED_TRACE(c.kernel);
    auto pass = KPFilterProjector::create<KPLightWrapFilter>();
    plat::Value::Dictionary params;
    if (c.dictionary) params.set("lightWrapThickness", plat::Value(*c.dictionary));
    pass->updateParams(plat::Value(std::move(params)));
    run(*pass, subject());
    const auto size = pass->workingSize();
    // Checked first because the matrix below is laid straight over this buffer and would read past
    // its end if the sizes differed.
    ASSERT_EQ(pass->outlineInput().size(), size_t(size.width * size.height));
    // Borrows the pass's memory without copying it. The constructor takes a non-const pointer, but
    // erode only reads its source.
    cv::Mat input(int(size.height), int(size.width), CV_8UC1,
                  const_cast<uint8_t*>(pass->outlineInput().data()));
    cv::Mat want;
    // An empty kernel makes OpenCV use its 3 by 3 rectangle, so a thickness below 1 still erodes a
    // little. The default border value keeps the image's edge from eating into the shape.
    cv::erode(input, want, c.kernel > 0 ? cv::Mat::ones(c.kernel, c.kernel, CV_8U) : cv::Mat(), {-1, -1}, 1,
              cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    EXPECT_TRUE(std::equal(want.begin<uint8_t>(), want.end<uint8_t>(), pass->outlineOutput().begin()));
    // An outline with no set pixels would match after any erosion, so the input must hold some.
    EXPECT_NE(std::count(pass->outlineInput().begin(), pass->outlineInput().end(), 255), 0);
    // The size is kept as resolved, before it becomes a whole kernel: 0.5 stays 0.5.
    EXPECT_FLOAT_EQ(pass->lastSize(), float(c.dictionary.value_or(20)));
  }
}

TEST_F(LightWrapFilterTest, AThicknessChangeRepeatsOnlyTheBandAndAModeChangeOnlyTheProgram) {
  auto pass = KPFilterProjector::create<KPLightWrapFilter>();
  run(*pass, subject());
  // Kept to compare identity after the second run: the same image object means the step was not
  // repeated.
  const auto surroundings = pass->inPaintedImage();
  const auto ambience = pass->ambienceImage();
  const auto eroded = pass->outlineOutput();
  store()->setLightWrapThickness(8);
  run(*pass, subject());
  EXPECT_EQ(pass->inPaintedImage(), surroundings);
  EXPECT_EQ(pass->ambienceImage(), ambience);
  EXPECT_NE(pass->outlineOutput(), eroded);
  EXPECT_FLOAT_EQ(pass->lastSize(), 8);
  std::vector<bool> rebuilds;
  // There is no run between the calls, so asking is itself what takes note of the mode; a second
  // question about the same mode answers false.
  for (const int mode : {12, 0, 0}) {
    store()->setLightWrapBlendMode(mode);
    rebuilds.push_back(pass->hasPipelineChanged());
  }
  // Hue, then Normal, rebuild; Normal again does not.
  EXPECT_EQ(rebuilds, (std::vector<bool>{true, true, false}));
}
