// The Kova main screen's canvas: what a render tick does and when, the
// zoom gestures and the zoom animation counted in render steps on the
// virtual clock, viewing only the current layer, and the loupe's copy.

#include "core/oZUtility.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/ui/Button.h"
#include "support/RecordingSection.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

using testsupport::RecordingSection;

class KovaCanvasTest : public KovaDocumentTest {
 protected:
  // The document open, its alert answered, nothing pending.
  void openDocument(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    KovaDocumentTest::openDocument(size, idiom);
    drainZoomQueue();
    log->clear();
  }

  static void drainZoomQueue() {
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    while (geometry->hasPendingEvents()) geometry->popZoomInfo();
  }

  void tick() { driver->advance(plat::ui::HeadlessDriver::kFrame); }
};

// Renders inside the rotation, before the turned canvas has its compositor.
class RenderingSection : public RecordingSection {
 public:
  using RecordingSection::RecordingSection;
  void orientationWillChangeTo(int64_t orientation, double duration) override {
    RecordingSection::orientationWillChangeTo(orientation, duration);
    if (!renderOnTurn) return;
    rendered = true;
    mainVC()->renderCanvas();
    pictureDuringTurn = mainVC()->lastRenderedImage();
    auto probe = KPMetalImage::createWithSize({8, 8});
    probe->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 1, 0, 1, 15, true);
    mainVC()->renderOnTarget({0, 0, 1, 1}, probe);
    probePixel = testsupport::pixelsOf(probe)[0];
  }
  bool renderOnTurn = false;
  bool rendered = false;
  std::shared_ptr<KPMetalImage> pictureDuringTurn;
  testsupport::Rgba probePixel{};
};

// A tick renders for a request, a queued zoom state or a running zoom
// animation, never while paused, and takes the request back first.
TEST_F(KovaCanvasTest, ATickRendersOnlyForSomethingPendingAndNeverWhilePaused) {
  openDocument();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  int64_t count = screen->renderCount();
  settle(1.0);
  EXPECT_EQ(screen->renderCount(), count) << "nothing pending, nothing rendered";

  struct Case {
    const char* what;
    std::function<void()> ask;
  };
  auto& scroll = *screen->scrollView();
  for (const Case& c : std::vector<Case>{
           {"a request", [&] { geometry->setNeedsRender(true); }},
           {"a queued zoom state", [&] { geometry->pushZoomInfo(geometry->zoomInfo()); }},
           {"a zoom animation",
            [&] {
              screen->animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(scroll, 1, {}, 1,
                                                                                             {});
              geometry->setNeedsRender(false);
              drainZoomQueue();
            }},
       }) {
    c.ask();
    screen->setPauseRender(true);
    settle(0.1);
    EXPECT_EQ(screen->renderCount(), count) << c.what << ": paused";
    screen->setPauseRender(false);
    tick();
    EXPECT_EQ(screen->renderCount(), count + 1) << c.what;
    EXPECT_FALSE(geometry->needsRender()) << c.what;
    settle(0.5);
    drainZoomQueue();
    count = screen->renderCount();
  }
}

// A pinch step that moves the zoom by less than 0.002 and the offset by
// less than a point queues nothing and asks for nothing, but the section
// hears of it; the end of a gesture always queues and renders.
TEST_F(KovaCanvasTest, SmallPinchStepsQueueNothingAndTheGestureEndAlwaysQueues) {
  openDocument();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  auto& scroll = *screen->scrollView();
  const auto at = scroll.contentOffset();
  const int64_t count = screen->renderCount();
  geometry->setZoomInfo({scroll.zoomScale() + 0.001f, plat::Point{at.x + 0.5, at.y - 0.5}});
  screen->zoomChanging(scroll);
  EXPECT_FALSE(geometry->hasPendingEvents());
  EXPECT_FALSE(geometry->needsRender());
  settle(0.2);
  EXPECT_EQ(screen->renderCount(), count);

  geometry->setZoomInfo({scroll.zoomScale() + 0.003f, at});
  screen->zoomChanging(scroll);
  EXPECT_TRUE(geometry->hasPendingEvents()) << "more than 0.002 of zoom queues";
  EXPECT_TRUE(geometry->isZooming());
  tick();
  EXPECT_EQ(screen->renderCount(), count + 1);

  screen->zoomChanged(scroll);
  EXPECT_TRUE(geometry->hasPendingEvents()) << "the end of a gesture always queues";
  EXPECT_FALSE(geometry->isZooming());
  tick();
  EXPECT_EQ(screen->renderCount(), count + 2);
  EXPECT_EQ(*log,
            (std::vector<std::string>{"tools zoomChanging", "tools zoomChanging", "tools zoomChanged"}));

  // A real pinch renders as it goes; the recording section's plain overlay
  // lets the touches through to the canvas.
  screen->currentSection()->sectionView()->setUserInteractionEnabled(false);
  const float fit = geometry->zoomInfo().zoomScale;
  driver->pinch({187, 330}, 60, 160);
  settle(0.2);
  EXPECT_GT(geometry->zoomInfo().zoomScale, fit * 1.5f);
  EXPECT_GT(screen->renderCount(), count + 2);
}

// While the 0.2 s zoom animation runs, touches are frozen, the overlay is
// hidden, every tick renders a step and queued states wait; the tick after
// the last step applies the oldest one.
TEST_F(KovaCanvasTest, QueuedStatesWaitWhileTheZoomAnimationRuns) {
  openDocument();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  auto& scroll = *screen->scrollView();
  const auto overlay = screen->currentSection()->sectionView();
  screen->animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(scroll, 1, {}, 3, {10, 0});
  EXPECT_EQ(overlay->alpha(), 0);
  geometry->pushZoomInfo({5, {0, 0}});
  const int64_t count = screen->renderCount();
  int ticks = 0;
  const auto checkFrozen = [&] {
    EXPECT_TRUE(oZAppCoverView::isUIFrozen()) << "touches wait for the animation";
  };
  while (screen->zoomAnimator() && ticks < 60) {
    tick();
    ++ticks;
    EXPECT_EQ(screen->renderCount(), count + ticks);
    if (screen->zoomAnimator()) {
      checkFrozen();
      EXPECT_TRUE(geometry->hasPendingEvents()) << "queued states wait";
      EXPECT_LE(screen->layerVisualizer()->zoom(), 3.0f);
    }
  }
  EXPECT_GE(ticks, 11) << "0.2 s of steps";
  EXPECT_LE(ticks, 14);
  tick();
  EXPECT_EQ(screen->layerVisualizer()->zoom(), 3.0f) << "the first queued state: the animation's end";
  EXPECT_TRUE(geometry->hasPendingEvents());
  tick();
  EXPECT_EQ(screen->layerVisualizer()->zoom(), 5.0f);
  EXPECT_FALSE(geometry->hasPendingEvents());
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_EQ(overlay->alpha(), 1);
}

// Viewing only the current layer fits the zoom to it, shows the corner
// button and the single-layer icon and tells the section; twice returns to
// the whole canvas.
TEST_F(KovaCanvasTest, ViewingOnlyTheCurrentLayerAndBack) {
  for (const auto& [size, idiom, name] :
       {std::tuple{kPhone, plat::InterfaceIdiom::Phone, "kova_view_only_phone"},
        std::tuple{kTablet, plat::InterfaceIdiom::Tablet, "kova_view_only_tablet"}}) {
    openDocument(size, idiom);
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    layers().setCurrentLayerIndex(0);
    const plat::Rect whole = geometry->getImageRectOnScreen();
    screen->mainToolbar()->viewLayerButton()->sendActionsForControlEvents(
        plat::ui::ControlEventTouchUpInside);
    EXPECT_TRUE(oZAppData::getAppData()->viewOnlyLayer());
    EXPECT_EQ(screen->cornerButton()->alpha(), 1);
    EXPECT_TRUE(screen->cornerButton()->currentImage()) << "the corner button shows the viewing mode";
    EXPECT_EQ(screen->mainToolbar()->viewLayerIconName(), KPMainToolbar::kSingleLayerIcon);
    EXPECT_TRUE(geometry->needsRender());
    screen->cycleLayerViewColor();
    EXPECT_EQ(oZAppData::getAppData()->viewMaskMode(), 1) << "the red look";
    settle(0.5);
    const auto left = canvasPixelAt(0.25, 0.5);
    EXPECT_GT(left[2], left[0]) << "the blue bottom layer alone, not the orange top";
    screenshot(name);

    screen->toggleViewStack();
    EXPECT_FALSE(oZAppData::getAppData()->viewOnlyLayer());
    EXPECT_EQ(screen->cornerButton()->alpha(), 0);
    EXPECT_EQ(screen->mainToolbar()->viewLayerIconName(), KPMainToolbar::kStackIcon);
    EXPECT_EQ(geometry->getImageRectOnScreen(), whole) << "fitted to the canvas again";
    settle(0.5);
    const auto composite = canvasPixelAt(0.25, 0.5);
    EXPECT_GT(composite[0], composite[2]) << "the orange top layer over the stack";
    EXPECT_EQ(*log, (std::vector<std::string>{"tools viewOnlyLayerToggled", "tools viewOnlyLayerToggled"}));
    oZAppData::getAppData()->setViewMaskMode(0);
    closeScreen();
  }
}

// The loupe's copy: (0, 0, 1, 1) copies the whole last picture; a render
// step without a compositor (inside a rotation) leaves none, and the copy
// then leaves its target alone; an empty stack keeps the picture.
TEST_F(KovaCanvasTest, TheLoupeCopiesTheLastPictureAndNothingWithoutOne) {
  auto turning = std::make_shared<std::shared_ptr<RenderingSection>>();
  KPKovaViewController::setSectionFactory(
      KPSectionType::editor, [turning, this](const std::shared_ptr<KPKovaViewController>& main) {
        *turning = KPEditSection::make<RenderingSection>(main, KPSectionType::editor, "tools", log);
        return std::static_pointer_cast<KPEditSection>(*turning);
      });
  openDocument();
  const auto shown = screen->lastRenderedImage();
  ASSERT_TRUE(shown);
  auto target = KPMetalImage::createWithSize(shown->size());
  screen->renderOnTarget({0, 0, 1, 1}, target);
  EXPECT_EQ(testsupport::pixelsOf(target), testsupport::pixelsOf(shown));

  ASSERT_TRUE(*turning);
  (*turning)->renderOnTurn = true;
  screen->changeOrientationTo(3);
  EXPECT_TRUE((*turning)->rendered);
  EXPECT_FALSE((*turning)->pictureDuringTurn) << "no compositor, no picture";
  EXPECT_EQ((*turning)->probePixel, (testsupport::Rgba{0, 255, 0, 255})) << "the target is left alone";
  (*turning)->renderOnTurn = false;
  settle(1.0);
  ASSERT_TRUE(screen->lastRenderedImage()) << "the turned canvas renders again";

  const auto kept = screen->lastRenderedImage();
  const int64_t count = screen->renderCount();
  oZAppData::getAppData()->unloadCurrentProject();
  screen->renderCanvas();
  EXPECT_EQ(screen->lastRenderedImage(), kept) << "an empty stack keeps the picture";
  EXPECT_EQ(screen->renderCount(), count);
}

}  // namespace
