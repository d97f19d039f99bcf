#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "support/EditorStateTest.h"
#include "uikit/oZVirtualScrollView.h"
#include "uikit/oZVirtualScrollViewDelegate.h"
#include "uikit/oZZoomAnimator.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

// Copies each report into the canvas geometry, as the editor screens do.
struct RecordingHost : oZVirtualScrollViewDelegate {
  std::vector<std::string> calls;
  bool allowDoubleTap = true;

  void copy(oZVirtualScrollView& view) {
    KPDataUIInterface::getDataUIInterface()->setZoomInfo({view.zoomScale(), view.contentOffset()});
  }
  void zoomChanged(oZVirtualScrollView& view) override {
    calls.push_back("changed");
    copy(view);
  }
  void zoomChanging(oZVirtualScrollView& view) override {
    calls.push_back("changing");
    copy(view);
  }
  bool shouldDoubleTapZoom(oZVirtualScrollView&) override {
    calls.push_back("shouldDoubleTap");
    return allowDoubleTap;
  }
  void animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(oZVirtualScrollView& view,
                                                                              float, Point, float,
                                                                              Point) override {
    calls.push_back("animate");
    copy(view);
  }
};

void expectNear(Point actual, Point expected, double tolerance = 1e-3) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class VirtualScrollViewTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kView{400, 600};

  void SetUp() override {
    EditorStateTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{kView});
    screen = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver->window().setRootViewController(screen);
    canvas = plat::ui::View::make<KPMetalImageView>(screen->view()->bounds());
    screen->view()->addSubview(canvas);
    scrollView = plat::ui::View::make<oZVirtualScrollView>(screen->view()->bounds());
    screen->view()->addSubview(scrollView);
    scrollView->setDelegate(host);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    host->calls.clear();
  }

  void TearDown() override {
    scrollView.reset();
    canvas.reset();
    screen.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  // A picture of this size as the canvas, shown by the canvas view.
  void showPicture(plat::Size size) {
    auto image = KPMetalImage::createWithSize(size);
    image->fillWithColorRedGreenBlueAlphaChannels(0.2f, 0.6f, 0.9f, 1, 0xF);
    auto layer = KPLayer::initDummyWithImage(image, nullptr);
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    oZAppData::getAppData()->getLayerStack()->addLayer(layer);
    canvas->setImage(image);
    const auto geometry = KPDataUIInterface::create();
    std::weak_ptr<KPMetalImageView> view = canvas;
    geometry->setImageViewBoundsReader([view] { return view.lock()->viewBounds(); });
  }

  // A pinch step with the recogniser's scale at `s`, in `state`.
  void pinchStep(GestureState state, double s) {
    pinch->applyState(state);
    pinch->setScale(s);
    scrollView->scale(*pinch);
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<plat::ui::ViewController> screen;
  std::shared_ptr<KPMetalImageView> canvas;
  std::shared_ptr<oZVirtualScrollView> scrollView;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinch =
      plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>();
};

TEST_F(VirtualScrollViewTest, FitFollowsTheSideThatLimitsTheContentInsideTheMargins) {
  EXPECT_EQ(scrollView->getOneZoomScale(), 1.0f);
  EXPECT_EQ(scrollView->getOneZoomContentOffset(), (Point{}));
  EXPECT_EQ(scrollView->zoomScale(), 1.0f);

  struct Case {
    plat::Size content;
    float left, right, top, bottom;
    float zoom;
    Point offset;
  };
  // The area inside the margins is 380 x 460 (aspect 0.826).
  const Case cases[] = {
      {{1000, 500}, 10, 10, 40, 100, 380.0f / 400, {0, -30}},  // wider: full width
      {{500, 1000}, 10, 10, 40, 100, 460.0f / 600, {0, -30}},  // taller: full height
      {{380, 460}, 10, 10, 40, 100, 460.0f / 600, {0, -30}},   // equal: the smaller
      {{100, 100}, 30, 10, 0, 0, 360.0f / 400, {10, 0}},
  };
  for (const Case& c : cases) {
    scrollView->resetZoomWithContentSizeAndMargins(c.content, c.left, c.right, c.top, c.bottom);
    EXPECT_FLOAT_EQ(scrollView->getOneZoomScale(), c.zoom) << c.content.width << "x" << c.content.height;
    EXPECT_EQ(scrollView->getOneZoomContentOffset(), c.offset);
    EXPECT_FLOAT_EQ(scrollView->zoomScale(), c.zoom);
    EXPECT_EQ(scrollView->contentOffset(), c.offset);
  }
  EXPECT_TRUE(host->calls.empty()) << "a fit reports nothing";

  scrollView->zoomInto({100, 100});
  scrollView->resetZoomAnimated(true);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"animate"}));
  EXPECT_EQ(scrollView->zoomScale(), scrollView->getOneZoomScale());
  EXPECT_EQ(scrollView->contentOffset(), (Point{10, 0}));
}

TEST_F(VirtualScrollViewTest, PinchStepsScaleAboutTheCentreAndDropStepsOutsideTheRange) {
  // The pinch centre is the window origin, also the view's.
  pinchStep(GestureState::Began, 1.5);
  EXPECT_FLOAT_EQ(scrollView->zoomScale(), 1.5f);
  expectNear(scrollView->contentOffset(), {100, 150});  // centre (200, 300) moved to (300, 450)

  struct Step {
    double s;
    float zoom;  // expected after the step
  };
  const Step steps[] = {
      {110.5, 165.0f},   // factor 110
      {111.5, 330.0f},   // factor 2: exactly the limit is kept
      {111.75, 330.0f},  // factor 1.25: beyond it, dropped; lastScale still moves on
      {111.25, 165.0f},  // reversing zooms out at once (factor 0.5)
      {109.75, 165.0f},  // factor -0.5 would turn the zoom negative: dropped
      {108.75, 165.0f},  // factor 0 would make it zero: dropped
      {109.25, 247.5f},  // and the next step counts from there
  };
  for (const Step& step : steps) {
    pinchStep(GestureState::Changed, step.s);
    EXPECT_EQ(scrollView->zoomScale(), step.zoom) << "s = " << step.s;
  }
  const Point offset = scrollView->contentOffset();
  pinchStep(GestureState::Changed, 200);  // far above the limit: nothing moves
  EXPECT_EQ(scrollView->contentOffset(), offset);
  pinchStep(GestureState::Ended, 200);
  EXPECT_EQ(scrollView->gestureCount(), 0);
  EXPECT_EQ(host->calls.back(), "changed");
}

TEST_F(VirtualScrollViewTest, ReportsWhileAGestureRunsAreThrottledAndItsEndAlwaysGoesOut) {
  pinchStep(GestureState::Began, 1.0);
  driver->advance(0.005);
  pinchStep(GestureState::Changed, 1.1);  // 5 ms later: skipped, yet published
  EXPECT_FLOAT_EQ(scrollView->zoomScale(), 1.1f);
  driver->advance(0.006);
  pinchStep(GestureState::Changed, 1.2);
  driver->advance(0.001);
  pinchStep(GestureState::Ended, 1.2);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing", "changing", "changed"}));
  EXPECT_NEAR(KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale, 1.21f, 1e-5);

  // A pan says nothing when it begins.
  host->calls.clear();
  const auto pan = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>();
  pan->applyState(GestureState::Began);
  scrollView->move(*pan);
  EXPECT_TRUE(host->calls.empty());
  pan->applyState(GestureState::Ended);
  scrollView->move(*pan);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed"}));
}

TEST_F(VirtualScrollViewTest, TwoTouchEndsWithin350MsToggleBetweenFitAndCloseUp) {
  scrollView->resetZoomWithContentSizeAndMargins({400, 300}, 0, 0, 0, 0);
  const Point point{100, 200};
  auto tapAfter = [&](double seconds) {
    driver->advance(seconds);
    driver->touchUp(driver->touchDown(point));
  };
  tapAfter(1);
  tapAfter(0.350);
  EXPECT_EQ(scrollView->zoomScale(), 1.0f) << "350 ms apart is not a double tap";
  tapAfter(0.349);
  EXPECT_EQ(scrollView->zoomScale(), oZVirtualScrollView::kCloseUpZoom);
  EXPECT_EQ(scrollView->contentOffset(), (Point{8 * (200 - 100), 8 * (300 - 200)}));
  EXPECT_EQ(host->calls, (std::vector<std::string>{"shouldDoubleTap", "animate"}));
  tapAfter(0.349);  // each end restarts the measure
  EXPECT_EQ(scrollView->zoomScale(), 1.0f);

  host->allowDoubleTap = false;
  tapAfter(0.1);
  EXPECT_EQ(scrollView->zoomScale(), 1.0f);
  host->allowDoubleTap = true;
  tapAfter(0.1);  // the refused end still started a new measure
  EXPECT_EQ(scrollView->zoomScale(), oZVirtualScrollView::kCloseUpZoom);

  // Half a point away from the fit counts as zoomed: back to the fit.
  scrollView->resetZoomAnimated(false);
  const auto pan = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>();
  pan->applyState(GestureState::Began);
  scrollView->move(*pan);
  pan->setTranslationInView({0.5, 0}, nullptr);
  pan->applyState(GestureState::Changed);
  scrollView->move(*pan);
  pan->applyState(GestureState::Ended);
  scrollView->move(*pan);
  ASSERT_EQ(scrollView->contentOffset(), (Point{0.5, 0}));
  tapAfter(1);
  tapAfter(0.1);
  EXPECT_EQ(scrollView->zoomScale(), 1.0f);
  EXPECT_EQ(scrollView->contentOffset(), (Point{}));
}

TEST_F(VirtualScrollViewTest, ALayoutPassDuringAGestureLeavesLaterGesturesEndingInZoomChanged) {
  const auto ids = driver->touchesDown({{150, 300}, {250, 300}});
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  driver->touchesMove({{ids[0], {100, 300}}, {ids[1], {300, 300}}});
  ASSERT_EQ(scrollView->gestureCount(), 1);
  scrollView->setNeedsLayout();
  scrollView->layoutIfNeeded();  // drops the running recognisers
  EXPECT_EQ(scrollView->gestureCount(), 0);
  EXPECT_EQ(scrollView->zoomScale(), 1.0f) << "a layout pass returns to the fit";
  driver->touchesUp(ids);
  driver->advance(1);

  host->calls.clear();
  driver->pinch({200, 300}, 100, 200);
  ASSERT_FALSE(host->calls.empty());
  EXPECT_EQ(host->calls.back(), "changed");
}

// The tool under the gesture layer: notes each touch call it is passed.
class RecordingTool : public plat::ui::View {
 public:
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    calls.push_back("began");
  }
  void touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    if (calls.empty() || calls.back() != "moved") calls.push_back("moved");
  }
  void touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    calls.push_back("ended");
  }
  void touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    calls.push_back("cancelled");
  }
  std::vector<std::string> calls;

 protected:
  RecordingTool() = default;
};

TEST_F(VirtualScrollViewTest, TouchesReachTheToolAndOneFingerPansOnlyWhenAllowed) {
  const auto tool = plat::ui::View::make<RecordingTool>();
  scrollView->setTargetView(tool);
  driver->tap({100, 100});
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"began", "ended"}));

  scrollView->setEnableSingleTouchPan(false);
  tool->calls.clear();
  driver->advance(1);  // no double tap with the next touch end
  driver->drag({{200, 300}, {100, 300}});
  EXPECT_EQ(scrollView->contentOffset(), (Point{})) << "one finger strokes the tool";
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"began", "moved", "ended"}));
  scrollView->setNeedsLayout();
  scrollView->layoutIfNeeded();
  driver->advance(1);
  driver->drag({{200, 300}, {100, 300}});
  EXPECT_EQ(scrollView->contentOffset(), (Point{})) << "also with the recognisers of a later layout";

  scrollView->setEnableSingleTouchPan(true);
  tool->calls.clear();
  driver->drag({{200, 300}, {100, 300}});
  EXPECT_LT(scrollView->contentOffset().x, -50);
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(VirtualScrollViewTest, GesturesThroughTheDriverAndTheDesktopLandTheCanvasWhereTheArithmeticSays) {
  showPicture({800, 600});
  auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto m = geometry->margins();
  scrollView->resetZoomWithContentSizeAndMargins({800, 600}, m[0], m[1], m[2], m[3]);
  host->copy(*scrollView);
  const plat::Rect fit = geometry->getImageRectOnScreen();
  const float fitZoom = scrollView->getOneZoomScale();
  EXPECT_NEAR(fit.width(), 400 * fitZoom, 1e-3);
  EXPECT_NEAR(fit.midY(), 300 + (m[2] - m[3]) / 2, 1e-3);

  // Where the canvas point under `screenPoint` lies, in fractions of the canvas.
  auto fractionAt = [&](Point screenPoint) {
    const plat::Rect r = geometry->getImageRectOnScreen();
    return Point{(screenPoint.x - r.minX()) / r.width(), (screenPoint.y - r.minY()) / r.height()};
  };

  // A desktop wheel step zooms about the pointer; two quick ones never
  // count as a double tap.
  plat::ui::TouchSynthesizer touches([this] { return driver->now(); });
  plat::ui::DesktopInput desktop(touches, [this] { return &driver->window(); });
  const Point pointer{260, 280};
  const Point under = fractionAt(pointer);
  desktop.wheel(pointer, {0, 1}, plat::ui::KeyModifierNone);
  desktop.wheel(pointer, {0, 1}, plat::ui::KeyModifierNone);
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  EXPECT_NEAR(scrollView->zoomScale(), fitZoom * 1.1f * 1.1f, 1e-4);
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "animate"), 0);
  EXPECT_EQ(host->calls.back(), "changed");
  expectNear(fractionAt(pointer), under);

  // A desktop pinch drag whose pointer jumps far towards the centre would
  // turn the zoom negative: that step is dropped.
  const float beforeDrag = scrollView->zoomScale();
  desktop.mouseDown({250, 300}, plat::ui::MouseButton::Left, plat::ui::KeyModifierControl);
  desktop.mouseMove({450, 300});  // the fingers three times as far apart
  desktop.mouseMove({200, 300});  // then half as far as at first
  desktop.mouseUp({200, 300}, plat::ui::MouseButton::Left);
  EXPECT_NEAR(scrollView->zoomScale(), beforeDrag * 3, 1e-4);
  EXPECT_EQ(host->calls.back(), "changed");

  // A one-finger drag moves the canvas by the finger's way after the pan
  // was recognised (the first of five steps).
  const plat::Rect beforePan = geometry->getImageRectOnScreen();
  driver->drag({{200, 300}, {150, 340}});
  const plat::Rect afterPan = geometry->getImageRectOnScreen();
  EXPECT_NEAR(afterPan.minX() - beforePan.minX(), -40, 1e-3);
  EXPECT_NEAR(afterPan.minY() - beforePan.minY(), 32, 1e-3);

  // A driver pinch keeps the point under its centre in place.
  const Point centre{180, 320};
  const Point underPinch = fractionAt(centre);
  driver->pinch(centre, 100, 160);
  EXPECT_GT(scrollView->zoomScale(), fitZoom * 1.21f * 1.3f);
  expectNear(fractionAt(centre), underPinch, 1e-3);

  // A double tap returns to the fit, another zooms to 8 about the tap.
  driver->advance(1);
  driver->tap({120, 200}, 2);
  EXPECT_EQ(geometry->getImageRectOnScreen(), fit);
  driver->advance(1);
  driver->tap({120, 200}, 2);
  const plat::Rect close = geometry->getImageRectOnScreen();
  EXPECT_NEAR(close.width(), 400 * 8, 1e-3);
  EXPECT_NEAR(close.midX(), 200 + 8 * (200 - 120), 1e-3);
  EXPECT_NEAR(close.midY(), 300 + 8 * (300 - 200), 1e-3);
}

TEST(ZoomAnimatorTest, MovesInAStraightLineAndEndsOnTheEndState) {
  auto clock = std::make_shared<plat::VirtualClock>(100);
  plat::RunLoop::resetMain(clock);
  oZZoomAnimator animator(1, {0, 0}, 3, {10, -20}, 0.2);
  float zoom = 0;
  Point offset;
  clock->advance(0.1);
  EXPECT_TRUE(animator.getNextStepAndOffset(zoom, offset));
  EXPECT_NEAR(zoom, 2, 1e-5);
  expectNear(offset, {5, -10}, 1e-4);
  clock->advance(0.1);
  EXPECT_TRUE(animator.getNextStepAndOffset(zoom, offset)) << "the end itself still runs";
  clock->advance(0.001);
  EXPECT_FALSE(animator.getNextStepAndOffset(zoom, offset));
  EXPECT_EQ(zoom, 3);
  EXPECT_EQ(offset, (Point{10, -20}));
  EXPECT_EQ(animator.currentStep(), 2);
  plat::RunLoop::resetMain(plat::Clock::steady());
}

}  // namespace
