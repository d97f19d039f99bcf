// The blur effects from end to end on the classic editor's Tools page over a
// written session: opened from the record, the canvas view and panel driven,
// applied as one undo step whose pixels are the CPU law's, and the session
// reopened showing the applied canvas. Screenshots of the view and panel.

// The fixture names the feature records it starts.
#include "features/oZEditFeature.h"

#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "effects/blur/KPBlurTools.h"
#include "effects/blur/KPMotionLinearView.h"
#include "effects/blur/KPVignetteFilter.h"
#include "effects/blur/KPVignetteView.h"
#include "platform/ui/Touch.h"
#include "support/BlurReference.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kLayerWidth = 32;
constexpr int kLayerHeight = 24;

// A cut-out: the left quarter half-transparent.
Rgba photoPixel(int x, int y) {
  // The factors keep each channel inside a byte over the whole 32 x 24 layer: red ends at 15 + 7 *
  // 31 = 232, green at 30 + 9 * 23 = 237 and blue at 220 - 124 - 69 = 27. A larger layer would
  // wrap round.
  return {uint8_t(15 + 7 * x), uint8_t(30 + 9 * y), uint8_t(220 - 4 * x - 3 * y), uint8_t(x < 8 ? 128 : 255)};
}

}  // namespace

class BlurScreenTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPBlurTools::install();
  }
  void presentBlurSession() {
    presentToolsSession(
        {{layertest::paintedImage(kLayerWidth, kLayerHeight, photoPixel), classictest::placement(0.6, 0.2)}});
  }
  // Gives null when the open tool's view is of another type, so a test asserts the result before
  // using it.
  template <class View>
  std::shared_ptr<View> toolView() const {
    return std::dynamic_pointer_cast<View>(page()->toolView());
  }
  plat::Point inWindow(plat::Point p) const { return page()->toolView()->convertPointToView(p, nullptr); }
  // Worked out anew at each call from the ellipse as it now stands, then taken to window points
  // for the driver. The vignette tool must be open.
  plat::Point ellipseCentreInWindow() const {
    const plat::Rect box = toolView<KPVignetteView>()->ellipseRect();
    return inWindow({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
  }
};

// The expected pixels are worked out on the CPU from the open tool's own block, mask and blur
// levels, so they must be gathered before the apply closes the tool.
TEST_F(BlurScreenTest, VignettePinchedAndSetIsTheLawAsOneStepAndSurvivesAReopen) {
  presentBlurSession();
  const auto layer = top();
  ASSERT_TRUE(layer);
  const auto before = testsupport::pixelsOf(layer->image());
  ASSERT_TRUE(startTool("Vignette"));
  const auto view = toolView<KPVignetteView>();
  ASSERT_TRUE(view);
  screenshot("blur_vignette_ellipse");
  // The fingers close from 80 to 48 points, a ratio of 0.6. The checks below only ask for a radius
  // under 0.9 and not below the limit, not for an exact one.
  driver->pinch(ellipseCentreInWindow(), 80, 48);
  settle(0.2);
  EXPECT_LT(store()->vignetteRadius(), 0.9f) << "the pinch shrank the ellipse";
  EXPECT_GE(store()->vignetteRadius(), KPVignetteView::kMinRadius);
  const auto settings = panel<KPToolSettings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->getSettingNames(), (std::vector<std::string>{"Brighten", "Fade", "Blur"}));
  // The index follows the order of the names just checked: 0 is Brighten, 1 Fade, 2 Blur.
  settings->selectCategory(1);
  EXPECT_FLOAT_EQ(settings->sliderView()->scale(), 100);
  EXPECT_FLOAT_EQ(settings->sliderView()->bias(), 0);
  settings->selectCategory(0);
  // A scale of 200 with a bias of -0.5 shows 0 as (0 - 0.5) * 200 = -100 and 1 as 100. The store
  // still holds the plain slider value, which is why 0.1 is expected there after the drag.
  EXPECT_FLOAT_EQ(settings->sliderView()->scale(), 200) << "Brighten shows -100..100";
  EXPECT_FLOAT_EQ(settings->sliderView()->bias(), -0.5f);
  colourtest::dragSlider(*settings, 0.1f);
  settings->selectCategory(2);
  colourtest::dragSlider(*settings, 0.4f);
  settle(0.2);
  EXPECT_FLOAT_EQ(store()->vignetteBrightness(), 0.1f);
  EXPECT_FLOAT_EQ(store()->vignetteBlur(), 0.4f);
  screenshot("blur_vignette_pinched_panel");

  const auto pass = std::dynamic_pointer_cast<KPVignetteFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  const VignetteFSBuffer block = pass->makeBlock();
  ASSERT_TRUE(pass->blurredVignetteTexture());
  const auto maskImage = pass->blurredVignetteTexture();
  const int mw = int(maskImage->size().width), mh = int(maskImage->size().height);
  const auto mask = testsupport::pixelsOf(maskImage);
  std::array<std::vector<Rgba>, 4> levels;
  for (size_t i = 0; i < 4; ++i) levels[i] = testsupport::pixelsOf(pass->blurTargets()[i]);
  // The loop below reads the levels with the layer's own pixel index, so a smaller level would be
  // read past its end.
  ASSERT_EQ(levels[0].size(), before.size()) << "the pyramid has the layer's size";
  std::vector<Rgba> want(before.size());
  for (int y = 0; y < kLayerHeight; ++y)
    for (int x = 0; x < kLayerWidth; ++x) {
      const size_t i = size_t(y * kLayerWidth + x);
      // Coordinates are taken at pixel centres: x = 0 gives 0.5 / 32 = 0.015625.
      const float u = (float(x) + 0.5f) / kLayerWidth, v = (float(y) + 0.5f) / kLayerHeight;
      // The mask has its own size and is read by coordinate, scaled about the middle: with a scale
      // of 2, u = 0.75 reads the mask at 0.25 * 2 + 0.5 = 1.
      const float m = blurref::redAt(mask, mw, mh, (u - 0.5f) * block.ellipseScale + 0.5f,
                                     (v - 0.5f) * block.ellipseScale + 0.5f);
      want[i] = blurref::vignette(before[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]}, m,
                                  block.brightness, 0);
    }
  apply();
  ASSERT_FALSE(page()->isRunning());
  const auto applied = testsupport::pixelsOf(layer->image());
  EXPECT_EQ(colourtest::offByMoreThanOne(applied, want), 0) << "the law's pixels";
  EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0) << "the effect changed the layer";
  // Colours may be a level off the law, but alpha must be exact, also in the half-transparent left
  // quarter.
  for (size_t i = 0; i < applied.size(); ++i) ASSERT_EQ(applied[i][3], before[i][3]) << "alpha kept at " << i;
  // The layer's colour is kept as a JPEG: the reopen shows what was stored.
  const auto stored = testsupport::storedPixelsOf(*layer);

  // The stored pixels were copied out above, so the comparison after the reopen does not lean on
  // the application that ends here.
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(top());
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "the reopened layer holds the applied pixels";
  ASSERT_TRUE(startTool("Vignette"));
  EXPECT_FLOAT_EQ(store()->vignetteRadius(), 1.0f) << "a reopened effect starts at its defaults";
  page()->toolbarCancel();
  settle();
}

// Pinches stop at 0.1 and 1.3; a tap toggles zoom mode, in which the view
// draws nothing; a drag of eight moves is no tap.
TEST_F(BlurScreenTest, VignettePinchesStopAtTheLimitsAndATapTogglesZoom) {
  presentBlurSession();
  ASSERT_TRUE(startTool("Vignette"));
  const auto view = toolView<KPVignetteView>();
  ASSERT_TRUE(view);
  // Each pinch opens the fingers fifteenfold, and six in a row push well past the upper limit. The
  // centre is asked for again each time.
  for (int pinch = 0; pinch < 6; ++pinch) driver->pinch(ellipseCentreInWindow(), 20, 300);
  settle(0.1);
  EXPECT_FLOAT_EQ(store()->vignetteRadius(), KPVignetteView::kMaxRadius);
  // These start from the largest ellipse and close the fingers to a thirtieth each time, so the
  // lower limit is reached from the far end.
  for (int pinch = 0; pinch < 8; ++pinch) driver->pinch(ellipseCentreInWindow(), 300, 10);
  settle(0.1);
  EXPECT_FLOAT_EQ(store()->vignetteRadius(), KPVignetteView::kMinRadius);
  EXPECT_FALSE(view->zoomEnabled()) << "pinches are no taps";

  const plat::Point start = ellipseCentreInWindow();
  const int id = driver->touchDown(start);
  for (int step = 1; step <= 8; ++step) driver->touchMove(id, {start.x + 3 * step, start.y});
  driver->touchUp(id);
  settle(0.05);
  EXPECT_FALSE(view->zoomEnabled()) << "eight moves are a drag";
  // The touch goes down and up with no move between, which is what sets it apart from the drag
  // above.
  driver->touchUp(driver->touchDown(ellipseCentreInWindow()));
  settle(0.05);
  EXPECT_TRUE(view->zoomEnabled()) << "a short tap turns zoom mode on";
  screenshot("blur_vignette_zoom_mode");
  // This tap is handed to the view itself instead of going through the driver; began and ended
  // share one event and so one time.
  auto touch = std::make_shared<plat::ui::Touch>(ellipseCentreInWindow(), driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  view->touchesBeganWithEvent({touch}, event);
  view->touchesEndedWithEvent({touch}, event);
  EXPECT_FALSE(view->zoomEnabled()) << "and the next short tap turns it off";
  page()->toolbarCancel();
  settle();
}

// The motion blur's arrow over the canvas after a drag: shaft, knob and head.
TEST_F(BlurScreenTest, TheMotionArrowIsDrawnFromTheCentreToTheTip) {
  // The arrow view is put straight on the screen's view and fed touches by hand, with no tool
  // opened.
  presentBlurSession();
  const auto host = screen->view();
  ASSERT_TRUE(host);
  const auto arrow = plat::ui::View::make<KPMotionLinearView>(host->bounds());
  host->addSubview(arrow);
  settle(0.1);
  const plat::Point centre = arrow->center();
  auto touch = std::make_shared<plat::ui::Touch>(centre, driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  arrow->touchesBeganWithEvent({touch}, event);
  // The finger goes 90 points right and 60 up, as y grows downwards. The steps expected below have
  // the opposite signs: x negative, y positive.
  touch->update(plat::ui::TouchPhase::Moved, {centre.x + 90, centre.y - 60}, driver->now());
  arrow->touchesMovedWithEvent({touch}, event);
  arrow->touchesEndedWithEvent({touch}, event);
  settle(0.1);
  EXPECT_LT(store()->motionLinearDeltaStepX(), 0.0f);
  EXPECT_GT(store()->motionLinearDeltaStepY(), 0.0f);
  screenshot("blur_motion_arrow");
  arrow->removeFromSuperview();
}
