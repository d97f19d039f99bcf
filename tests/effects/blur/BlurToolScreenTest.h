#pragma once

// The subject-aware blurs on the classic Tools page over a written 32 x 24
// layer: present it, drive the tool view with one finger, pick segments,
// and apply, comparing the layer with the law's pixels, then reopen the
// session and check that the stored layer is shown, the effect opens and
// undo gives the layer back as it was.

// The fixture names the feature records it starts.
#include "features/KPToolView.h"
#include "features/oZEditFeature.h"

#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "effects/blur/BlurLaws.h"
#include "effects/blur/KPBlurSubjectSettings.h"
#include "effects/blur/KPBlurTools.h"
#include "uikit/oZSegmentedControl.h"

namespace blurscreen {

using colourtest::Rgba;

constexpr int kLayerWidth = 32;
constexpr int kLayerHeight = 24;

// A subject with a soft edge on hidden surroundings of other colours.
inline Rgba cutOutPixel(int x, int y) {
  const bool inside = x >= 10 && x < 22 && y >= 6 && y < 18;
  const bool edge = x >= 9 && x < 23 && y >= 5 && y < 19;
  if (!edge) return {uint8_t(30 + 4 * y), uint8_t(210 - 5 * x), 70, 0};
  return {uint8_t(100 + 6 * x), uint8_t(30 + 8 * y), uint8_t(240 - 7 * x), uint8_t(inside ? 255 : 128)};
}

inline Rgba opaquePixel(int x, int y) {
  return {uint8_t(10 + 7 * x), uint8_t(20 + 9 * y), 90, 255};
}

}  // namespace blurscreen

class BlurToolScreenTest : public ToolsPageScreenTest {
 public:
  using Rgba = colourtest::Rgba;

  // The law's pixels over the layer: `law(i, u, v)` for pixel i at layer
  // coordinate (u, v).
  template <class Law>
  static std::vector<Rgba> lawPixels(const Law& law) {
    std::vector<Rgba> want(size_t(blurscreen::kLayerWidth * blurscreen::kLayerHeight));
    for (int y = 0; y < blurscreen::kLayerHeight; ++y)
      for (int x = 0; x < blurscreen::kLayerWidth; ++x) {
        const size_t i = size_t(y * blurscreen::kLayerWidth + x);
        want[i] =
            law(i, (float(x) + 0.5f) / blurscreen::kLayerWidth, (float(y) + 0.5f) / blurscreen::kLayerHeight);
      }
    return want;
  }

 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPBlurTools::install();
  }
  void presentLayer(Rgba (*pixel)(int, int)) {
    presentToolsSession({{layertest::paintedImage(blurscreen::kLayerWidth, blurscreen::kLayerHeight, pixel),
                          classictest::placement(0.6, 0.2)}});
  }
  template <class View>
  std::shared_ptr<View> toolView() const {
    return std::dynamic_pointer_cast<View>(page()->toolView());
  }
  plat::Point inWindow(plat::Point p) const { return page()->toolView()->convertPointToView(p, nullptr); }
  // One finger from `from` to `to` (view points) in ten moves: a drag.
  void drag(plat::Point from, plat::Point to) {
    const int id = driver->touchDown(inWindow(from));
    for (int step = 1; step <= 10; ++step)
      driver->touchMove(
          id, inWindow({from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10}));
    driver->touchUp(id);
    settle(0.1);
  }
  void choose(oZSegmentedControl& segment, KPBlurSubjectSettings& panel, int index) {
    segment.setSelectedSegmentIndex(uint32_t(index));
    panel.segmentControlSegmentSelected(segment, index);
    settle(0.1);
  }
  // Cancels; like the apply, the close waits until the tool's queued
  // dictionaries are drained (the zoom ring queues one every 0.3 s).
  void cancel() {
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarCancel();
      settle(0.1);
    }
  }
  // Applies, compares the layer with `want`, reopens the session and checks
  // that the stored layer is shown, `feature` opens again and undo gives
  // back the layer as it was before the apply.
  void applyAndReopen(const std::vector<Rgba>& want, const std::string& feature) {
    const auto layer = top();
    const auto before = testsupport::pixelsOf(layer->image());
    const auto storedBefore = testsupport::storedPixelsOf(*layer);
    apply();
    ASSERT_FALSE(page()->isRunning());
    const auto applied = testsupport::pixelsOf(layer->image());
    EXPECT_EQ(colourtest::offByMoreThanOne(applied, want), 0) << "the law's pixels";
    EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0) << "the effect changed the layer";
    const auto stored = testsupport::storedPixelsOf(*layer);

    application.reset();
    reopenLastSession();
    showToolsPage();
    ASSERT_TRUE(top());
    EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "the reopened layer holds the applied pixels";
    ASSERT_TRUE(startTool(feature)) << "the effect opens again after the reopen";
    cancel();
    ASSERT_FALSE(page()->isRunning()) << "the effect closed";
    ASSERT_NE(stored, storedBefore);
    page()->undo();
    settle();
    EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "undo after the reopen";
  }
};
