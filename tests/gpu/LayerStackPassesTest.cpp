// Merging down and flattening with the stack's own blend passes, checked
// against the blend formulas on the CPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CompositeReference.h"
#include "EngineTest.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPCheckboardProjector.h"
#include "gpu/KPCompositorEnvironment.h"
#include "support/GreyFilter.h"
#include "support/Placement.h"

using namespace enginetest;

namespace {

constexpr int kWidth = 12;
constexpr int kHeight = 8;

using testsupport::placed;

// Distinct values in every channel; alpha (the layer's mask) varies too.
compositeref::Picture picture(int width, int height, int seed) {
  return compositeref::patterned(width, height, seed, 40, 216);
}

// The left half of the canvas, and the middle rows across it.
const oZBlendInfo kLeftHalf = placed(0.5, 1, 0.5, 0, 0.8f, 3);
const oZBlendInfo kMiddleBand = placed(1, 0.5, 0, 0.25, 0.6f, 0);

// The flatten's passes: every visible layer (and shadow) blended with the
// normal blend onto a transparent start, 8 bits between passes.
std::vector<blendref::Rgba> flattenReference(const std::vector<compositeref::Entry>& entries, int width,
                                             int height) {
  std::vector<blendref::Rgba> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      blendref::Rgba flat{0, 0, 0, 0};
      for (const auto& entry : entries) {
        auto pixel = compositeref::sampleEntry(entry, (x + 0.5) / width, (y + 0.5) / height);
        pixel[3] *= entry.info.alpha;
        const auto bytes = blendref::toBytes(blendref::topBlend(entry.info.blendMode, pixel, flat, pixel[3]));
        flat =
            blendref::fromBytes({uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])});
      }
      out.push_back(flat);
    }
  return out;
}

// The premultiplied flatten laid over an opaque backdrop.
std::vector<uint8_t> overBackdrop(const std::vector<blendref::Rgba>& flat,
                                  const std::vector<uint8_t>& backdrop) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < flat.size(); ++i) {
    const auto& f = flat[i];
    for (int c = 0; c < 3; ++c)
      out.push_back(uint8_t(
          std::lround(std::clamp(f[c] + backdrop[i * 4 + c] / 255.0f * (1 - f[3]), 0.0f, 1.0f) * 255)));
    out.push_back(255);
  }
  return out;
}

struct LiveFilters : KPCompositorEnvironment {
  bool enableActiveFilter() const override { return true; }
};

class LayerStackPassesTest : public EngineTest {
 protected:
  void TearDown() override {
    KPActiveFilter::setMaker(nullptr);
    KPCompositorEnvironment::setCurrent(nullptr);
    EngineTest::TearDown();
  }

  std::shared_ptr<KPLayer> addLayer(const compositeref::Entry& entry) {
    auto image = imageOf(entry.picture);
    auto layer = KPLayer::initDummyWithImage(image, image);
    layer->setBlendInfo(entry.info);
    stack_->addLayer(layer);
    return layer;
  }

  std::shared_ptr<KPMetalImage> imageOf(const compositeref::Picture& p) {
    return makeImage(p.width, p.height, [&](int x, int y) {
      const size_t at = (size_t(y) * size_t(p.width) + size_t(x)) * 4;
      return Rgba{p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
    });
  }

  // A fresh stack of the test canvas holding the given layers.
  void resetStack() {
    stack_ = std::make_shared<KPLayerStack>();
    stack_->updateBaseSize({kWidth, kHeight});
  }

  std::shared_ptr<KPLayerStack> stack_;
};

}  // namespace

// The pair becomes one canvas-sized layer that looks as the pair did: the
// bottom at its placement and opacity (its own mode ignored), the top blended
// in its mode with the merge blend.
TEST_F(LayerStackPassesTest, MergeDownLooksLikeThePairInEveryMode) {
  for (int mode : {0, 1, 2, 3, 10, 12, 15}) {
    SCOPED_TRACE(mode);
    resetStack();
    const compositeref::Entry bottom{picture(6, 8, 1), kLeftHalf};
    compositeref::Entry top{picture(12, 4, 2), kMiddleBand};
    top.info.blendMode = mode;
    addLayer({picture(12, 8, 0), placed(1, 1, 0, 0, 1, 0)});
    auto bottomLayer = addLayer(bottom);
    bottomLayer->setShadowParams(std::make_shared<KPShadowParams>());
    addLayer(top);
    stack_->setCurrentLayerIndex(2);

    const auto merged = stack_->mergeDownLayer(2);
    ASSERT_TRUE(merged);
    ASSERT_EQ(stack_->numberOfLayers(), 2);
    EXPECT_EQ(stack_->layerAtIndex(1), merged);
    EXPECT_EQ(stack_->currentLayerIndex(), 1);
    EXPECT_EQ(merged->shadowParams(), bottomLayer->shadowParams());
    EXPECT_EQ(merged->image()->size(), (plat::Size{kWidth, kHeight}));
    EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(merged->blendInfo(), oZBlendInfoMakeDefault()));

    compositeref::Entry normalBottom = bottom;
    normalBottom.info.blendMode = 0;
    compositeref::Options merge;
    merge.merge = true;
    EXPECT_LE(maxDifference(pixels(merged->image()),
                            compositeref::composite({normalBottom, top}, kWidth, kHeight, merge)),
              3);
  }
}

// The top layer's visible cast shadow goes into the merged pixels at the
// shadow's opacity; a disabled one does not.
TEST_F(LayerStackPassesTest, MergeDownTakesTheTopLayersVisibleShadow) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    resetStack();
    const compositeref::Entry bottom{picture(6, 8, 1), kLeftHalf};
    const compositeref::Entry top{picture(12, 4, 2), kMiddleBand};
    const compositeref::Entry shadow{picture(kWidth, kHeight, 5), placed(1, 1, 0, 0, 128 / 255.0f, 0)};
    addLayer(bottom);
    auto topLayer = addLayer(top);
    auto params = std::make_shared<KPShadowParams>();
    params->setAlpha(128);
    params->setDisabled(disabled);
    topLayer->setShadowParams(params);
    topLayer->setShadowImage(imageOf(shadow.picture));

    const auto merged = stack_->mergeDownLayer(1);
    ASSERT_TRUE(merged);
    EXPECT_EQ(stack_->currentLayerIndex(), 0);
    compositeref::Entry normalBottom = bottom;
    normalBottom.info.blendMode = 0;
    std::vector<compositeref::Entry> expected{normalBottom};
    if (!disabled) expected.push_back(shadow);
    expected.push_back(top);
    compositeref::Options merge;
    merge.merge = true;
    EXPECT_LE(
        maxDifference(pixels(merged->image()), compositeref::composite(expected, kWidth, kHeight, merge)), 3);
  }
}

TEST_F(LayerStackPassesTest, MergeDownNeedsALayerBelowAndKeepsOtherLayersCurrent) {
  resetStack();
  auto first = addLayer({picture(12, 8, 0), placed(1, 1, 0, 0, 1, 0)});
  for (int seed : {1, 2}) addLayer({picture(12, 8, seed), placed(1, 1, 0, 0, 1, 0)});
  for (int index : {-1, 0, 3}) EXPECT_EQ(stack_->mergeDownLayer(index), nullptr) << index;
  EXPECT_EQ(stack_->numberOfLayers(), 3);

  // The current layer below the pair stays current (never -1).
  stack_->setCurrentLayerIndex(0);
  ASSERT_TRUE(stack_->mergeDownLayer(2));
  EXPECT_EQ(stack_->currentLayerIndex(), 0);
  EXPECT_EQ(stack_->layerAtIndex(0), first);
  EXPECT_EQ(stack_->numberOfLayers(), 2);
}

// Over opaque black: the visible layers blended onto a transparent start
// (the first visible one in its own mode when the bottom layer is hidden),
// the shadows under their layers, then laid over black.
TEST_F(LayerStackPassesTest, FlattenOverBlackSkipsHiddenLayersAndDrawsShadows) {
  resetStack();
  addLayer({picture(12, 8, 0), placed(1, 1, 0, 0, 1, 0)})->setHidden(true);
  const compositeref::Entry second{picture(6, 8, 1), placed(0.5, 1, 0.5, 0, 0.8f, 2)};
  const compositeref::Entry shadow{picture(kWidth, kHeight, 5), placed(1, 1, 0, 0, 200 / 255.0f, 0)};
  const compositeref::Entry third{picture(12, 4, 2), placed(1, 0.5, 0, 0.25, 0.7f, 1)};
  addLayer(second);
  auto shadowed = addLayer(third);
  auto params = std::make_shared<KPShadowParams>();
  params->setAlpha(200);
  shadowed->setShadowParams(params);
  shadowed->setShadowImage(imageOf(shadow.picture));

  const auto flat = stack_->getFlattenImageOfSizeIsBlackBackground(kWidth, true);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->size(), (plat::Size{kWidth, kHeight}));
  const std::vector<uint8_t> black(size_t(kWidth * kHeight * 4), 0);
  EXPECT_LE(maxDifference(pixels(flat),
                          overBackdrop(flattenReference({second, shadow, third}, kWidth, kHeight), black)),
            3);
}

// Without the flag the flatten lies over the checkerboard of its size.
TEST_F(LayerStackPassesTest, FlattenOverTheCheckerboard) {
  resetStack();
  const compositeref::Entry only{picture(6, 8, 1), placed(0.5, 1, 0.5, 0, 0.8f, 0)};
  addLayer(only);
  const auto flat = stack_->getFlattenImageOfSizeIsBlackBackground(kWidth, false);
  ASSERT_TRUE(flat);

  auto board = KPMetalImage::createWithSize({kWidth, kHeight});
  KPCheckboardProjector(context_).projectCheckboardOnWithVertices(board,
                                                                  KPBlendProjector::kFullTargetCorners);
  EXPECT_LE(
      maxDifference(pixels(flat), overBackdrop(flattenReference({only}, kWidth, kHeight), pixels(board))), 3);
}

TEST_F(LayerStackPassesTest, FlattenIsFittedIntoTheLongestSide) {
  struct Case {
    plat::Size canvas;
    int side;
    plat::Size expected;
  };
  for (const Case& c : {Case{{24, 16}, 12, {12, 8}}, Case{{24, 16}, 100, {24, 16}}, Case{{16, 24}, 7, {5, 7}},
                        Case{{300, 1}, 10, {10, 1}}}) {
    SCOPED_TRACE(c.side);
    stack_ = std::make_shared<KPLayerStack>();
    addLayer({picture(4, 4, 0), placed(1, 1, 0, 0, 1, 0)});
    stack_->updateBaseSize(c.canvas);
    const auto flat = stack_->getFlattenImageOfSizeIsBlackBackground(c.side, true);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->size(), c.expected);
  }
  EXPECT_EQ(stack_->getFlattenImageOfSizeIsBlackBackground(0, true), nullptr);
  EXPECT_EQ(KPLayerStack().getFlattenImageOfSizeIsBlackBackground(100, true), nullptr);
}

// With live filters on, the saved filter of the merged top layer and of the
// current layer in a flatten is drawn; the other layers' is already in their
// pixels.
TEST_F(LayerStackPassesTest, LiveSavedFiltersAreDrawnIntoMergesAndFlattens) {
  testsupport::GreyFilter::install();
  KPCompositorEnvironment::setCurrent(std::make_shared<LiveFilters>());
  auto solid = [](Rgba colour) {
    compositeref::Picture p{4, 4, {}};
    for (int i = 0; i < 16; ++i) p.rgba.insert(p.rgba.end(), colour.begin(), colour.end());
    return p;
  };
  const double grey = testsupport::GreyFilter::greyOf(200, 100, 40);
  for (bool merge : {true, false}) {
    SCOPED_TRACE(merge);
    resetStack();
    addLayer({solid({0, 0, 255, 255}), placed(1, 1, 0, 0, 1, 0)});
    addLayer({solid({200, 100, 40, 255}), placed(0.5, 1, 0, 0, 1, 0)});
    stack_->setCurrentLayerIndex(1);
    const auto image = merge ? stack_->mergeDownLayer(1)->image()
                             : stack_->getFlattenImageOfSizeIsBlackBackground(kWidth, true);
    ASSERT_TRUE(image);
    const auto out = pixels(image);
    EXPECT_NEAR(at(out, kWidth, 9, 4)[0], grey, 1.5);
    EXPECT_NEAR(at(out, kWidth, 9, 4)[2], grey, 1.5);
    EXPECT_EQ(at(out, kWidth, 2, 4), (Rgba{0, 0, 255, 255}));
  }
}
