// The motion and zoom blur passes against their CPU laws on a small cut-out,
// in each mode and with an eraser selection, read over the prepared copy the
// pass made; and when that copy is rebuilt.

#include "colortools/ColourToolFixture.h"
#include "effects/blur/BlurLaws.h"
#include "effects/blur/KPMotionLinearFilter.h"
#include "effects/blur/KPMotionRadialFilter.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kMotionW = 24;
constexpr int kMotionH = 16;

// A subject of alpha 255 with a soft edge, on hidden surroundings whose
// colours differ from it.
Rgba motionCutOutPixel(int x, int y) {
  // The opaque block covers x 8 to 15 and y 4 to 11; the edge adds one pixel on each side at alpha
  // 128, so (7, 3) is edge and (6, 3) is hidden. Red peaks at 120 + 8 * 16 = 248, so a subject
  // reaching further right would soon wrap its bytes.
  const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;
  const bool edge = x >= 7 && x < 17 && y >= 3 && y < 13;
  if (!edge) return {uint8_t(20 + 3 * y), uint8_t(200 - 5 * x), 60, 0};
  return {uint8_t(120 + 8 * x), uint8_t(40 + 10 * y), uint8_t(250 - 9 * x), uint8_t(inside ? 255 : 128)};
}

// The selection is alpha 255 for x 0 to 11 and 0 from 12 on. expectLaw forms the same split by
// hand as `keep`, so the two must change together.
std::shared_ptr<KPMetalImage> motionLeftHalfErased() {
  return testsupport::paintedImage(kMotionW, kMotionH, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kMotionW / 2 ? 255 : 0)};
  });
}

}  // namespace

class MotionBlurPassTest : public ColourToolTest {
 protected:
  // Runs `pass` over the cut-out and compares each pixel with `law` over
  // the pass's prepared copy.
  template <class Pass, class Law>
  void expectLaw(Pass& pass, bool erased, const Law& law) {
    // Set on every call, to null when nothing is erased, so that a selection from an earlier case
    // does not carry over.
    environment->selection = erased ? motionLeftHalfErased() : nullptr;
    const auto input = testsupport::paintedImage(kMotionW, kMotionH, motionCutOutPixel);
    const auto sharp = testsupport::pixelsOf(input);
    const auto got = run(pass, input);
    // The copy is read after run, which prepares it. Since the law samples the pass's own copy,
    // this compares the blur alone; whether the copy itself is right is not decided here.
    ASSERT_TRUE(pass.inPaintedImage());
    const auto prepared = testsupport::pixelsOf(pass.inPaintedImage());
    const blurref::Sampled sampled{prepared, kMotionW, kMotionH};
    std::vector<Rgba> want(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const int x = int(i % kMotionW), y = int(i / kMotionW);
      const float keep = erased && x < kMotionW / 2 ? 1.0f : 0.0f;
      // Positions are pixel centres: x = 0 gives 0.5 / 24, not 0. Leaving out the half pixel would
      // shift each sample of the law against the pass. `keep` is 1 where the selection erased, 0
      // elsewhere.
      want[i] = law(sharp[i], sampled, (float(x) + 0.5f) / kMotionW, (float(y) + 0.5f) / kMotionH, keep);
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    // The second check rules out an empty match, in which pass and law both hand back the sharp
    // layer.
    EXPECT_NE(colourtest::offByMoreThanOne(got, sharp), 0) << "the blur changed the layer";
  }
};

TEST_F(MotionBlurPassTest, EachMotionBlurMatchesItsLaw) {
  struct Case {
    const char* name;
    float stepX, stepY;
    bool isForeground, erased;
  };
  for (const Case& c :
       {Case{"defaults", 0.003f, 0, true, false}, Case{"diagonal foreground", 0.006f, -0.004f, true, false},
        Case{"background", -0.005f, 0.002f, false, false},
        Case{"background, left half erased", 0.008f, 0.001f, false, true}}) {
    SCOPED_TRACE(c.name);
    // Released before the setters run, so that a case does not start from the values stored by the
    // one before it.
    oZAppData::releaseSharedInstance();
    store()->setMotionLinearDeltaStepX(c.stepX);
    store()->setMotionLinearDeltaStepY(c.stepY);
    store()->setMotionLinearIsForeground(c.isForeground);
    auto pass = KPFilterProjector::create<KPMotionLinearFilter>();
    pass->setFastBlurSupported(false);
    // The law is fed the block the pass makes for itself, so the next line ties that block back to
    // the stored step: 0.003 stored is 0.001 in the block.
    const MotionLinearFSBuffer block = pass->makeBlock();
    EXPECT_EQ(block.step[0], c.stepX / 3);
    expectLaw(*pass, c.erased,
              [&](const Rgba& sharp, const blurref::Sampled& prepared, float u, float v, float keep) {
                return blurref::motionLinear(sharp, prepared, u, v, block, keep);
              });
  }
}

TEST_F(MotionBlurPassTest, EachZoomBlurMatchesItsLaw) {
  struct Case {
    const char* name;
    motionblocks::RadialValues values;
    bool erased;
  };
  // The values are positional: centre x, centre y, sample distance, strength, spin, foreground.
  // Reordering the fields of RadialValues would change what the cases test without touching this
  // table.
  const std::vector<Case> cases{
      {"zoom at the defaults", {}, false},
      {"zoom off centre, strong, background", {0.3f, 0.6f, 0.05f, 1.0f, false, false}, false},
      {"spin", {0.5f, 0.5f, 0.0f, 1.0f, true, true}, false},
      {"spin, background, left half erased", {0.6f, 0.4f, 0.1f, 0.8f, true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oZAppData::releaseSharedInstance();
    store()->setMotionRadialCenterX(c.values.centerX);
    store()->setMotionRadialCenterY(c.values.centerY);
    store()->setMotionRadialSampleDist(c.values.sampleDist);
    store()->setMotionRadialSampleStrength(c.values.strength);
    // Spin is stored as a float, 1 or 0, while the foreground flag beside it is a bool.
    store()->setMotionRadialIsSpin(c.values.isSpin ? 1.0f : 0.0f);
    store()->setMotionRadialIsForeground(c.values.isForeground);
    auto pass = KPFilterProjector::create<KPMotionRadialFilter>();
    pass->setFastBlurSupported(false);
    // Built from what the pass reports rather than from c.values, so a value lost between the
    // store and the pass shows up in the check below.
    const MotionRadialFSBuffer block = motionblocks::makeRadial(pass->values(), kMotionW, kMotionH);
    EXPECT_EQ(block.isSpin, c.values.isSpin ? 1 : 0);
    expectLaw(*pass, c.erased,
              [&](const Rgba& sharp, const blurref::Sampled& prepared, float u, float v, float keep) {
                return blurref::motionRadial(sharp, prepared, u, v, block, keep);
              });
  }
}

// The prepared copy stays while only the step changes and is rebuilt on each
// switch between foreground and background; the dictionary's flag counts
// over the store's.
TEST_F(MotionBlurPassTest, ThePreparedCopyFollowsTheForegroundFlagAlone) {
  const auto input = testsupport::paintedImage(kMotionW, kMotionH, motionCutOutPixel);
  auto pass = KPFilterProjector::create<KPMotionLinearFilter>();
  // The first run builds the copy; the later runs are compared with it by identity, so an equal
  // but newly made image would count as a rebuild.
  run(*pass, input);
  const auto first = pass->inPaintedImage();
  ASSERT_TRUE(first);
  store()->setMotionLinearDeltaStepX(0.009f);
  run(*pass, input);
  EXPECT_EQ(pass->inPaintedImage(), first);
  plat::Value::Dictionary params;
  // The flag travels as a number, with 0 read as false. The store is left alone, so the switch can
  // only come from the dictionary.
  params.set("motionLinearIsForeground", 0.0);
  pass->updateParams(plat::Value(std::move(params)));
  run(*pass, input);
  EXPECT_NE(pass->inPaintedImage(), first) << "switched to background";
  EXPECT_FALSE(pass->isForeground());
}
