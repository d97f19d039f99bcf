// Adjustment layers drawn by the one-pass screen composite and by the
// layer-by-layer flatten, both against the CPU reference of the kinds.

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "adjust/KPLayerAdjustLookup.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMultiLayerBlender.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/AdjustCases.h"
#include "support/AdjustReference.h"

using namespace enginetest;

namespace {

// Twice 256, so that x / 2 in basePixel passes through every level of red, two columns each.
constexpr int kWidth = 512;
constexpr int kHeight = 12;
constexpr float kOpacity = 0.8f;
constexpr KPMultiLayerBlender::Quad kCanvasCorners{-1, -1, 1, -1, -1, 1, 1, 1};

// Opaque but for a transparent top-left corner; every channel sweeps 0..255.
Rgba basePixel(int x, int y) {
  // The corner keeps its colours and loses just its alpha. At (100, 2), outside it, the pixel is
  // 50, 580 % 256 = 68, 255 - 342 % 256 = 169, with alpha 255.
  const bool corner = x < 64 && y < 4;
  return {uint8_t(x / 2), uint8_t((x * 5 + y * 40) % 256), uint8_t(255 - (x * 3 + y * 21) % 256),
          uint8_t(corner ? 0 : 255)};
}

uint8_t maskAt(int x, int y) {
  // Rises from 0 at the left to 255 at the right, plus 3 per row. The clamp matters at the right
  // edge: in row 11 the sum is 288, which the cast would otherwise wrap to 32.
  return uint8_t(std::min(255, (x * 255) / (kWidth - 1) + y * 3));
}

// Provides the two drawing paths, screen() and flatten(), and the CPU result they are held
// against. All three work from base_ and one adjustment layer, and difference() reduces a
// comparison to one number.
class AdjustmentTwoPathTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    oZCommon::setSessionFolder("SESSION-T");
    KPIDManager::getIDManager().reset();
    // The maker is a process-wide hook, here handing back the adjustment the layer already holds.
    // TearDown clears it so that later tests do not inherit it.
    KPLayerAdjust::setMaker([](const KPLayer& layer) { return layer.getAdjustment(); });
    base_ = KPLayer::initDummyWithImage(makeImage(kWidth, kHeight, basePixel), nullptr);
    base_->setBlendInfo(oZBlendInfoMakeDefault());
  }
  void TearDown() override {
    KPLayerAdjust::setMaker(nullptr);
    oZCommon::setSessionFolder("");
    EngineTest::TearDown();
  }

  // An adjustment layer of the record's kind and settings with a soft mask.
  std::shared_ptr<KPLayer> adjustmentLayer(const plat::Value& record) {
    auto layer =
        KPLayer::initWithAdjustmentTypeBaseSize(uint64_t(record["objectType"].asInt()), {kWidth, kHeight});
    // No layer comes back for a type that is refused, so a caller trying uncertain types has to
    // check the result.
    if (!layer) return nullptr;
    // The mask travels in the alpha channel of the layer's own image; the colour channels stay
    // black.
    layer->updateTexture(makeImage(kWidth, kHeight, [](int x, int y) {
      return Rgba{0, 0, 0, maskAt(x, y)};
    }));
    // The settings go into the attributes before activateAdjustParams, which takes no argument and
    // so depends on what the layer already holds.
    layer->setAttributes(plat::Value::dictionary({{KPLayer::kAdjustmentParamsKey, record}}));
    layer->activateAdjustParams();
    oZBlendInfo info = oZBlendInfoMakeDefault();
    info.alpha = kOpacity;
    layer->setBlendInfo(info);
    return layer;
  }

  // Layers are listed bottom first. The target starts fully transparent, so what is read back
  // comes from this draw, and the pixels are read after the commit because until then the commands
  // are merely recorded.
  std::vector<uint8_t> screen(KPMultiLayerBlender& blender, const std::shared_ptr<KPLayer>& adjustment) {
    auto target = makeFilled(kWidth, kHeight, {0, 0, 0, 0});
    auto commandBuffer = context_->newCommandBuffer();
    const bool drawn =
        blender
            .blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
                {base_, adjustment}, makeFilled(4, 4, {255, 255, 255, 255}), false, 0, true, {0.5, 0.5},
                {1, 1}, float(kWidth) / kHeight, kCanvasCorners, commandBuffer, target);
    commandBuffer->commit();
    EXPECT_TRUE(drawn);
    return pixels(target);
  }

  std::vector<uint8_t> flatten(const std::shared_ptr<KPLayer>& adjustment) {
    KPLayerStack stack;
    stack.addLayer(base_);
    stack.addLayer(adjustment);
    stack.updateBaseSize({kWidth, kHeight});
    const auto flat = stack.getFlattenImage();
    // A missing image becomes an empty vector, which difference() turns into a failure through its
    // size check.
    return flat ? pixels(flat) : std::vector<uint8_t>{};
  }

  // The adjusted colour mixed over the base by mask x opacity; the base's
  // alpha kept unless the kind's colour is taken outright, which the flatten
  // then merges as it merges a picture.
  // Kinds that draw a picture of their own are checked against the picture
  // as the layer holds it.
  std::vector<uint8_t> reference(const KPLayer& layer, bool flatten) {
    const KPLayerAdjust& adjust = *layer.getAdjustment();
    std::vector<uint8_t> own;
    if (adjust.implementation() == KPLayerAdjust::kRewritesImage) own = pixels(layer.image());
    adjustref::Adjustment kind{adjust.getAdjustFunctionName(), {}, {}};
    adjust.fillParamsIntoStartIndex(kind.params.data(), 0);
    // Only kinds with a lookup image get a table, one entry per texel along the first row; for the
    // others it stays empty.
    if (const auto* lookup = dynamic_cast<const KPLayerAdjustLookup*>(&adjust)) {
      const auto size = lookup->lookupImageSize();
      oZImage table(int(size.width), int(size.height));
      lookup->fillLookupImage(table);
      for (int x = 0; x < table.width(); ++x) {
        const uint8_t* p = table.getPixelY(x, 0);
        kind.table.push_back({p[0], p[1], p[2], p[3]});
      }
    }
    std::vector<uint8_t> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba base = basePixel(x, y);
        const auto bottom = blendref::fromBytes({base[0], base[1], base[2], base[3]});
        // A mask byte of 128 gives 128 / 255 * 0.8, about 0.40, so the adjusted colour counts for
        // two fifths.
        const float alpha = maskAt(x, y) / 255.0f * kOpacity;
        blendref::Rgba ownPixel{};
        if (!own.empty()) {
          const Rgba o = at(own, kWidth, x, y);
          ownPixel = blendref::fromBytes({o[0], o[1], o[2], o[3]});
        }
        const auto adjusted = adjustref::adjustPixel(kind, bottom, ownPixel);
        auto result = blendref::topBlend(0, adjusted, bottom, alpha);
        // There are three outcomes: a kind that does not ignore alpha gets the base's alpha back,
        // one that does keeps the mixed alpha on the screen, and in the flatten its whole pixel is
        // computed again with the merge formula.
        if (!adjust.ignoreAlpha()) result[3] = bottom[3];
        if (adjust.ignoreAlpha() && flatten) result = blendref::mergeBlend(0, adjusted, bottom, alpha);
        for (int v : blendref::toBytes(result)) out.push_back(uint8_t(v));
      }
    }
    return out;
  }

  // Largest difference; colours count only where something is visible.
  static int difference(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& expected, int& at) {
    int worst = 0;
    at = -1;
    // 999 is above any possible byte difference, so images of unequal size fail whatever tolerance
    // the caller allows.
    if (drawn.size() != expected.size()) return 999;
    for (size_t i = 0; i < drawn.size(); ++i) {
      // Rounds down to the first byte of the pixel: byte 10 belongs to the pixel starting at 8,
      // whose alpha is byte 11. Alpha bytes themselves are compared even where the expected alpha
      // is 0.
      const size_t pixel = i / 4 * 4;
      if (i % 4 != 3 && expected[pixel + 3] == 0) continue;
      const int d = std::abs(int(drawn[i]) - int(expected[i]));
      if (d > worst) {
        worst = d;
        at = int(i);
      }
    }
    return worst;
  }

  std::shared_ptr<KPLayer> base_;
};

}  // namespace

// All 17 kinds at their reset settings and at changed ones, on the screen and
// in the flatten; the change reaches the next frame without a new program.
TEST_F(AdjustmentTwoPathTest, BothPathsMatchTheReference) {
  int kinds = 0;
  for (const auto& changed : adjustcases::changedRecords()) {
    SCOPED_TRACE(changed.toString());
    const auto type = uint64_t(changed["objectType"].asInt());
    const auto layer = adjustmentLayer(KPLayerAdjust::createAdjustObjectForType(type)->getParams());
    ASSERT_TRUE(layer);
    // One blender serves both settings of a kind, which is what gives the compile count below its
    // meaning: changed settings must arrive as parameters, not as a new program.
    KPMultiLayerBlender blender(context_);
    for (const char* settings : {"reset", "changed"}) {
      SCOPED_TRACE(settings);
      int at = 0;
      const int screenDiff = difference(screen(blender, layer), reference(*layer, false), at);
      // Color Range picks a hue's column by rounding: a colour on a boundary
      // may take its neighbour's share.
      const int tolerance = type == 17 ? 4 : 2;
      // The byte index is turned back into a position for the message: byte 4100 is pixel 1025,
      // which is (1, 2) at a width of 512.
      EXPECT_LE(screenDiff, tolerance)
          << "screen, byte " << at << " of pixel (" << at / 4 % kWidth << ", " << at / 4 / kWidth << ")";
      const int flatDiff = difference(flatten(layer), reference(*layer, true), at);
      EXPECT_LE(flatDiff, tolerance) << "flatten, byte " << at << " of pixel (" << at / 4 % kWidth << ", "
                                     << at / 4 / kWidth << ")";
      // Runs after the first comparison, so the second pass sees the changed settings on the same
      // layer.
      layer->updateAdjust(*KPLayerAdjust::createAdjustObjectFrom(changed));
    }
    EXPECT_EQ(blender.compileCount(), 1);
    ++kinds;
  }
  // Guards the list of records: a kind added without a record of its own would otherwise go
  // untested.
  EXPECT_EQ(kinds, int(KPLayerAdjust::kLastType));
}

// Alone at the bottom an adjustment has nothing to adjust.
TEST_F(AdjustmentTwoPathTest, AnAdjustmentAtTheBottomDrawsNothing) {
  for (uint64_t type : {2, 15}) {
    SCOPED_TRACE(type);
    const auto layer = adjustmentLayer(KPLayerAdjust::createAdjustObjectForType(type)->getParams());
    KPMultiLayerBlender blender(context_);
    auto target = makeFilled(kWidth, kHeight, {0, 0, 0, 0});
    auto commandBuffer = context_->newCommandBuffer();
    blender
        .blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
            {layer}, makeFilled(4, 4, {255, 255, 255, 255}), false, 0, true, {0.5, 0.5}, {1, 1},
            float(kWidth) / kHeight, kCanvasCorners, commandBuffer, target);
    commandBuffer->commit();
    KPLayerStack stack;
    stack.addLayer(layer);
    stack.updateBaseSize({kWidth, kHeight});
    // With an expected alpha of 0 everywhere, difference() skips the colour bytes, so "nothing"
    // here means that no pixel has any alpha.
    const std::vector<uint8_t> nothing(size_t(kWidth * kHeight * 4), 0);
    int at = 0;
    EXPECT_EQ(difference(pixels(target), nothing, at), 0) << "screen, byte " << at;
    EXPECT_EQ(difference(pixels(stack.getFlattenImage()), nothing, at), 0) << "flatten, byte " << at;
  }
}

// The hue dial's green, narrowly: only the green stripe turns grey.
TEST_F(AdjustmentTwoPathTest, ANarrowGreenRangeChangesOnlyGreen) {
  const Rgba stripes[] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255},    {0, 255, 255, 255},
                          {0, 0, 255, 255}, {255, 0, 255, 255}, {128, 128, 128, 255}};
  // x * 7 / 512 gives seven stripes of about 73 columns: column 73 is still in stripe 0 and column
  // 74 starts stripe 1.
  base_->updateTexture(makeImage(kWidth, kHeight, [&](int x, int) { return stripes[x * 7 / kWidth]; }));
  // Hue is given as a fraction of a full turn, so 1/3 is 120 degrees, pure green, and a saturation
  // of 0 asks for grey.
  auto layer = adjustmentLayer(plat::Value::dictionary({{"objectType", 17},
                                                        {"selectiveAngle", 1.0 / 3},
                                                        {"selectiveRange", 0.1},
                                                        {"selectiveSaturation", 0.0}}));
  // Replaces the 0.8 opacity from adjustmentLayer, and the solid mask below replaces the soft one,
  // so the stripes show the adjustment at full strength.
  oZBlendInfo opaque = oZBlendInfoMakeDefault();
  layer->setBlendInfo(opaque);
  layer->updateTexture(makeFilled(kWidth, kHeight, {0, 0, 0, 255}));
  layer->activateAdjustParams();
  KPMultiLayerBlender blender(context_);
  const auto drawn = screen(blender, layer);
  for (int stripe = 0; stripe < 7; ++stripe) {
    // Ten columns into the stripe, clear of its edge: for stripe 2 this is 146 + 10 = 156, and 156
    // * 7 / 512 is 2 again.
    const int x = stripe * kWidth / 7 + 10;
    const Rgba got = at(drawn, kWidth, x, 5);
    if (stripe == 2) {
      // Pure green has red and green 255 apart, so a gap below 40 shows that most of the
      // saturation is gone without demanding an exact grey.
      EXPECT_LT(std::abs(int(got[0]) - int(got[1])), 40)
          << "green is not greyed: " << int(got[0]) << " " << int(got[1]);
    } else {
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[size_t(c)], stripes[stripe][size_t(c)], 2) << "stripe " << stripe;
    }
  }
}
