// The opacity and blend-mode panel on a headless phone: its 18 previews
// against the blend formulas on the CPU, their size, the show and hide
// hand-shake, and what the slider and the grid change.

#include "transform/oZTransformSettingsViewController.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPEffectCell.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/BlendReference.h"
#include "uikit/UIKitScreenTest.h"
#include "uikit/oZSlider.h"

namespace {

// Below the 256-point limit on previews, so they come out at exactly this size and pixels can be
// compared without scaling.
constexpr plat::Size kCanvas{40, 20};

struct Plain {
  blendref::Rgb colour;
  float alpha;
  int32_t mode;
  bool hidden;
};

// Builds a layer of one flat colour. The picture itself is opaque: opacity, mode and visibility
// live only in the layer's blend info and hidden flag, which are what the previews must respect.
std::shared_ptr<KPLayer> plainLayer(const Plain& plain) {
  plat::graphics::Image picture(8, 8);
  // Rounds to the nearest byte, so 0.5 becomes 128. A plain cast would cut it to 127.
  const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      picture.setPixelAt(x, y, {byte(plain.colour[0]), byte(plain.colour[1]), byte(plain.colour[2]), 255});
  auto image = KPMetalImage::createWithCIImage(picture);
  auto layer = KPLayer::initDummyWithImage(image, image);
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.alpha = plain.alpha;
  info.blendMode = plain.mode;
  layer->setBlendInfo(info);
  layer->setHidden(plain.hidden);
  return layer;
}

// The preview of mode m: every layer blended in turn onto a transparent
// start, 8 bits between passes; the bottom one in Normal, the current one in
// m, hidden ones at opacity 0. The bottom layer is opaque, so the backdrop
// never shows.
std::array<int, 4> expectedPreview(const std::vector<Plain>& layers, int current, int32_t m) {
  blendref::Rgba flat{0, 0, 0, 0};
  for (size_t i = 0; i < layers.size(); ++i) {
    const Plain& l = layers[i];
    // The bottom layer is tested first, so it stays in Normal even when it is the current one.
    const int32_t mode = i == 0 ? 0 : static_cast<int>(i) == current ? m : l.mode;
    const float alpha = l.hidden ? 0 : l.alpha;
    const blendref::Rgba top{l.colour[0], l.colour[1], l.colour[2], alpha};
    const auto bytes = blendref::toBytes(blendref::topBlend(mode, top, flat, alpha));
    // Going back through bytes after each layer repeats the rounding of 8-bit passes. Blending in
    // floats to the end would drift from the previews as layers are added.
    flat = blendref::fromBytes({uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])});
  }
  return blendref::toBytes(flat);
}

}  // namespace

class oZTransformSettingsViewControllerTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    stack = oZAppData::getAppData()->getLayerStack();
    // The canvas size is set before the panel is made and its view loaded, so the panel starts
    // from a known size.
    stack->updateBaseSize(kCanvas);
    panel = plat::ui::ViewController::make<oZTransformSettingsViewController>();
    panel->view();
  }

  void TearDown() override {
    // The panel and the stack are released before the base class takes down the screen they were
    // used with.
    panel.reset();
    stack.reset();
    UIKitScreenTest::TearDown();
  }

  void addLayers(const std::vector<Plain>& layers, int current) {
    for (const auto& l : layers) stack->addLayer(plainLayer(l));
    // The index can be set only once the layers are there. It counts from the bottom, in the order
    // they were added.
    stack->setCurrentLayerIndex(current);
  }

  // Runs one complete generation. Each turn of the render loop makes a single preview, so it takes
  // as many turns as there are modes.
  void makePreviews() {
    panel->updateIcons();
    for (int i = 0; i < kBlendModeCount; ++i) panel->runRenderLoop();
  }

  std::shared_ptr<KPLayerStack> stack;
  std::shared_ptr<oZTransformSettingsViewController> panel;
};

TEST_F(oZTransformSettingsViewControllerTest, PreviewsMatchTheReferenceInEveryMode) {
  // Each layer holds a trap. The bottom one's Multiply must be ignored, the hidden red one must
  // leave no trace, and the top one's Screen must give way to the previewed mode while its opacity
  // of 0.7 stays.
  const std::vector<Plain> layers{{{0.2f, 0.5f, 0.8f}, 1, oZBlendModeMultiply, false},
                                  {{1, 0, 0}, 1, oZBlendModeNormal, true},
                                  {{0.9f, 0.6f, 0.3f}, 0.7f, oZBlendModeScreen, false}};
  addLayers(layers, 2);
  panel->updateIcons();
  // Stops one turn short, so the flag must still be up. The next turn makes the last preview and
  // clears it.
  for (int i = 0; i < kBlendModeCount - 1; ++i) panel->runRenderLoop();
  EXPECT_TRUE(panel->needsUpdateIcons());  // one preview per tick
  panel->runRenderLoop();
  EXPECT_FALSE(panel->needsUpdateIcons());

  // With the bottom layer current, the mode under preview is never used: it blends in Normal and
  // the top layer keeps Screen, so all modes expect the same picture.
  for (const int current : {2, 0}) {
    SCOPED_TRACE(current);
    stack->setCurrentLayerIndex(current);
    makePreviews();
    ASSERT_EQ(panel->numValidIcons(), kBlendModeCount);
    ASSERT_EQ(panel->iconPixels().size(), size_t(kBlendModeCount));
    for (int32_t m = 0; m < kBlendModeCount; ++m) {
      const auto& icon = panel->iconPixels()[static_cast<size_t>(m)];
      ASSERT_TRUE(icon);
      ASSERT_EQ(icon->width(), 40);
      const auto expected = expectedPreview(layers, current, m);
      // Near two opposite corners and in the middle. The layers are flat colours, so the three
      // must agree, and a picture that does not fill the canvas would show at the corners.
      for (const auto& [x, y] : {std::pair{3, 2}, std::pair{20, 10}, std::pair{38, 18}}) {
        const uint8_t* p = icon->getPixelY(x, y);
        // Allows 3 steps of 255 for differences in rounding between the renderer and the
        // reference.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], expected[static_cast<size_t>(c)], 3) << "mode " << m;
      }
    }
  }
}

TEST_F(oZTransformSettingsViewControllerTest, PreviewsFitTheCanvasInto256AndFollowItsSize) {
  // Small canvases are not enlarged. Larger ones fit their longer side to 256: 3000 × 256 / 4000 =
  // 192, and 90 × 256 / 1000 = 23.04 gives 23. The second 200 by 100 comes after a larger canvas,
  // so the size has to shrink back too.
  const std::pair<plat::Size, plat::Size> cases[] = {{{200, 100}, {200, 100}},
                                                     {{4000, 3000}, {256, 192}},
                                                     {{200, 100}, {200, 100}},
                                                     {{90, 1000}, {23, 256}}};
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}}, 0);
  for (const auto& [canvas, preview] : cases) {
    stack->updateBaseSize(canvas);
    makePreviews();
    EXPECT_EQ(panel->previewSize(), preview) << canvas.width << "x" << canvas.height;
    ASSERT_EQ(panel->iconPixels().size(), size_t(kBlendModeCount));
    // The last mode's picture is the last one made, so its width shows that the new size lasted
    // through the whole generation.
    EXPECT_EQ(panel->iconPixels().back()->width(), preview.width);
  }
}

TEST_F(oZTransformSettingsViewControllerTest, OpacityIsLiveAndSavedOnReleaseModesApplyAtOnce) {
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}, {{0.9f, 0.6f, 0.3f}, 0.7f, 0, false}}, 1);
  // Loads the current layer's opacity into the slider.
  panel->refresh();
  auto& slider = *panel->transparencySlider();
  EXPECT_FLOAT_EQ(slider.value(), 0.7f);
  panel->sliderValueChanging(slider, 0.3f);
  EXPECT_FLOAT_EQ(stack->layerAtIndex(1)->blendInfo().alpha, 0.3f);
  // While the slider moves only the layer changes. New previews are asked for on release, which
  // spares a full generation at each step of the drag.
  EXPECT_FALSE(panel->needsUpdateIcons());
  panel->sliderValueChanged(slider, 0.9f);  // the released value is not applied again
  EXPECT_FLOAT_EQ(stack->layerAtIndex(1)->blendInfo().alpha, 0.3f);
  EXPECT_TRUE(panel->needsUpdateIcons());

  // Finishes the previews asked for by the release. Otherwise the flag would still be up at the
  // last check, which is there to show that choosing a mode does not ask for new ones.
  makePreviews();
  // The item number in the grid is the blend mode itself.
  panel->collectionViewDidSelectItemAtIndexPath(
      *panel->collectionView(), plat::ui::IndexPath::forItemInSection(oZBlendModeDifference, 0));
  EXPECT_EQ(stack->layerAtIndex(1)->blendInfo().blendMode, oZBlendModeDifference);
  EXPECT_FALSE(panel->needsUpdateIcons());
}

TEST_F(oZTransformSettingsViewControllerTest, ShowAndHideAreRefusedWhileOneAnimates) {
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}, {{0.9f, 0.6f, 0.3f}, 0.7f, oZBlendModeOverlay, false}}, 1);
  panel->showHideSettings();
  EXPECT_TRUE(panel->isShown());
  EXPECT_TRUE(panel->isAnimating());
  panel->showHideSettings();  // refused: still showing
  EXPECT_TRUE(panel->isShown());
  // Turns the render loop and the clock together, a frame at a time, for long enough that the
  // showing animation ends.
  for (int i = 0; i < 30; ++i) {
    panel->runRenderLoop();
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  EXPECT_FALSE(panel->isAnimating());
  EXPECT_EQ(panel->view()->frame().size, panel->getSize());
  screenshot("transform_settings_phone");
  panel->showHideSettings();
  // The shown flag changes as soon as hiding starts. The view leaves its superview only when the
  // animation is over, so the clock has to move before that is checked.
  EXPECT_FALSE(panel->isShown());
  driver->advance(0.3);
  EXPECT_EQ(panel->view()->superview(), nullptr);
}

TEST_F(oZTransformSettingsViewControllerTest, TabletPanelSlidesInAtTheRightEdge) {
  // The phone panel and screen go before the driver they were built on. The new driver must then
  // exist before the new panel, which chooses its slider for the device when its view loads.
  panel.reset();
  screen.reset();
  driver.reset();
  driver = std::make_unique<plat::ui::HeadlessDriver>(
      plat::ui::HeadlessScreenOptions{{1024, 768}, plat::InterfaceIdiom::Tablet, 1});
  screen = plat::ui::ViewController::make<plat::ui::ViewController>();
  screen->view()->setBackgroundColor(plat::graphics::Color{0.85, 0.75, 0.55, 1});
  driver->window().setRootViewController(screen);
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  // The layer stack is still the one from SetUp; only the screen and the panel are replaced.
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}, {{0.9f, 0.6f, 0.3f}, 0.7f, oZBlendModeScreen, false}}, 1);
  panel = plat::ui::ViewController::make<oZTransformSettingsViewController>();
  panel->view();
  ASSERT_TRUE(panel->transparencySliderV());
  EXPECT_FALSE(panel->transparencySlider());
  EXPECT_TRUE(panel->showSettings());
  for (int i = 0; i < 20; ++i) {
    panel->runRenderLoop();
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  EXPECT_DOUBLE_EQ(panel->view()->frame().maxX(), 1024);
  EXPECT_DOUBLE_EQ(panel->view()->frame().width(), oZTransformSettingsViewController::kTabletWidth);
  screenshot("transform_settings_tablet");
}

TEST_F(oZTransformSettingsViewControllerTest, OrientationTurnsTheVisibleCellsOnlyWhenItChanges) {
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}}, 0);
  // The panel must be on screen first, because the grid has visible cells only after it has been
  // laid out.
  panel->showSettings();
  driver->advance(0.3);
  const auto angles = [this] {
    std::vector<double> out;
    for (const auto& cell : panel->collectionView()->visibleCells()) {
      const auto t = std::static_pointer_cast<KPEffectCell>(cell)->baseView()->transform();
      // Reads the rotation back out of the transform: for a pure rotation a is the cosine and b
      // the sine.
      out.push_back(std::atan2(t.b, t.a));
    }
    return out;
  };
  // With no cells the loops below would check nothing and pass.
  ASSERT_FALSE(angles().empty());
  panel->changeOrientationTo(3);
  driver->advance(0.4);
  // Orientation 3 turns the content a quarter turn in the positive direction, and 1 sets it
  // upright again. The 0.4 seconds before each check let the turn finish.
  for (const double a : angles()) EXPECT_NEAR(a, std::numbers::pi / 2, 1e-9);
  panel->changeOrientationTo(1);
  driver->advance(0.4);
  for (const double a : angles()) EXPECT_NEAR(a, 0, 1e-9);
}

TEST_F(oZTransformSettingsViewControllerTest, ACellShowsItsNameFirstAndItsPreviewOnceMade) {
  addLayers({{{0.2f, 0.5f, 0.8f}, 1, 0, false}, {{0.9f, 0.6f, 0.3f}, 0.7f, 0, false}}, 1);
  panel->showSettings();
  driver->advance(0.3);
  // Looks the cell up on each call, since reloadData() may put another cell in its place.
  const auto cell = [this](int mode) {
    return std::static_pointer_cast<KPEffectCell>(
        panel->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(mode, 0)));
  };
  ASSERT_TRUE(cell(1));
  // A fresh generation starts over; cells made now find only mode 0's picture.
  panel->updateIcons();
  // One turn makes mode 0's picture only, and the main queue then delivers it. Reloading after
  // that builds the cells while mode 1 still has none.
  panel->runRenderLoop();
  runMainQueue();
  panel->collectionView()->reloadData();
  // Forces the layout now; without it the cells might not exist when they are looked up on the
  // next line.
  panel->collectionView()->layoutIfNeeded();
  EXPECT_EQ(cell(1)->label()->text(), oZBlendModeDisplayName(1));
  EXPECT_TRUE(cell(1)->imageView()->image().isEmpty());
  EXPECT_FALSE(cell(0)->imageView()->image().isEmpty());
  panel->runRenderLoop();
  EXPECT_TRUE(cell(1)->imageView()->image().isEmpty());  // queued, not inline
  // The finished picture reaches the cell through the main queue, so the cell changes only when
  // the queue runs and not inside the render loop.
  runMainQueue();
  EXPECT_EQ(cell(1)->imageView()->image().pixelWidth(), 40);
}
