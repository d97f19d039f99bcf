/*
 * Checks when the classic screen draws and where its zoom comes from. The tests set the render
 * flag and zoom states on the shared KPDataUIInterface, or send gestures through the driver, then
 * let time run and compare the screen's render count or the published zoom. Render counts are
 * compared with one taken earlier in the same test, since showing the screen already draws. The
 * last test follows the start mask, which the same tick writes to disk.
 */
#include "ClassicFixture.h"

#include "classic/oZBottomTabViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZCommon.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "platform/ui/DesktopInput.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

TEST_F(ClassicScreenTest, RendersOnlyOnDemand) {
  present();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  ASSERT_GT(screen->renderCount(), 0);
  ASSERT_TRUE(screen->lastRenderedImage());
  const int before = screen->renderCount();
  settle(1.0);
  EXPECT_EQ(screen->renderCount(), before) << "nothing pending, nothing rendered";

  geometry->setNeedsRender(true);
  settle(0.1);
  // Exactly one more, although several frames pass in 0.1 s: the tick that draws also clears the
  // request.
  EXPECT_EQ(screen->renderCount(), before + 1);
  EXPECT_FALSE(geometry->needsRender());

  screen->setPauseRender(true);
  geometry->setNeedsRender(true);
  settle(0.2);
  EXPECT_EQ(screen->renderCount(), before + 1) << "paused";
  // No new request is made here. The one set during the pause has been kept, and it yields a
  // single render.
  screen->setPauseRender(false);
  settle(0.1);
  EXPECT_EQ(screen->renderCount(), before + 2);
}

TEST_F(ClassicScreenTest, EmptyStackClearsTheRequestAndDrawsNothing) {
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  geometry->setNeedsRender(true);
  settle(0.1);
  EXPECT_FALSE(geometry->needsRender());
  EXPECT_EQ(screen->renderCount(), 0);
}

TEST_F(ClassicScreenTest, PinchStepsQueueOnlyRealChangesAndTheEndAlwaysQueues) {
  present();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  auto& scroll = *screen->scrollView();
  while (geometry->hasPendingEvents()) geometry->popZoomInfo();

  // Same state as published: a step that moved nothing.
  scroll.resetZoomWithContentSizeAndMargins({400, 300}, 5, 5, 5, 5);
  const auto at = scroll.contentOffset();
  // Publishes a state a hair away from the scroll view's own, 0.001 in scale and half a point in
  // each direction, which must count as no change.
  geometry->setZoomInfo({scroll.zoomScale() + 0.001f, plat::Point{at.x + 0.5, at.y - 0.5}});
  geometry->setNeedsRender(false);
  screen->zoomChanging(scroll);
  EXPECT_FALSE(geometry->hasPendingEvents());
  EXPECT_FALSE(geometry->needsRender());

  geometry->setZoomInfo({scroll.zoomScale(), plat::Point{at.x + 1, at.y}});
  screen->zoomChanging(scroll);
  EXPECT_TRUE(geometry->hasPendingEvents()) << "a whole point of pan queues";
  EXPECT_TRUE(geometry->isZooming());
  // The queue is emptied so that the entry found after zoomChanged can only come from that call.
  // The scroll view has not moved in between.
  geometry->popZoomInfo();

  screen->zoomChanged(scroll);
  EXPECT_TRUE(geometry->hasPendingEvents()) << "the end of a gesture always queues";
  EXPECT_FALSE(geometry->isZooming());
  EXPECT_TRUE(geometry->needsRender());
}

TEST_F(ClassicScreenTest, PinchAndDoubleTapZoomTheCanvas) {
  present();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const float fit = geometry->zoomInfo().zoomScale;
  const int before = screen->renderCount();
  driver->pinch({187, 330}, 60, 160);
  settle(0.2);
  // The fingers spread from 60 to 160, a factor of about 2.7; asking for 1.5 leaves room for how
  // the gesture is recognised.
  EXPECT_GT(geometry->zoomInfo().zoomScale, fit * 1.5f);
  EXPECT_GT(screen->renderCount(), before);
  screenshot("phone_pinched");

  // A double tap animates back to the fit, 0.2 s with the interface frozen.
  driver->tap({187, 330});
  driver->advance(0.1);
  driver->tap({187, 330});
  ASSERT_TRUE(screen->zoomAnimator()) << "double tap zoom animates";
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  // Taken 0.1 s before the next count, both within the 0.2 s animation, so the increase comes from
  // the animation's own ticks.
  const int animating = screen->renderCount();
  driver->advance(0.1);
  EXPECT_GT(screen->renderCount(), animating) << "renders every tick while animating";
  settle(0.3);
  EXPECT_FALSE(screen->zoomAnimator());
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
}

TEST_F(ClassicScreenTest, ZoomAnimationTakesItsZoomFromTheAnimatorNotTheQueue) {
  present();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  auto& scroll = *screen->scrollView();
  screen->animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(scroll, 1, {}, 3, {10, 0});
  // The queued scale of 5 lies outside the animation's range of 1 to 3. A visualizer zoom between
  // those bounds therefore cannot have come from the queue.
  geometry->pushZoomInfo({5, {0, 0}});
  driver->advance(0.1);
  ASSERT_TRUE(screen->zoomAnimator());
  EXPECT_TRUE(geometry->hasPendingEvents()) << "queued states wait while the animation runs";
  EXPECT_GT(screen->layerVisualizer()->zoom(), 1.0f);
  EXPECT_LT(screen->layerVisualizer()->zoom(), 3.0f);
  settle(0.4);
  EXPECT_FALSE(screen->zoomAnimator());
}

TEST_F(ClassicScreenTest, DesktopWheelAndModifierDragZoomTheCanvas) {
  present(kTablet, plat::InterfaceIdiom::Tablet);
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const float fit = geometry->zoomInfo().zoomScale;
  const int before = screen->renderCount();
  driver->wheel({512, 380}, {0, 1});
  settle(0.1);
  // One wheel step multiplies the zoom by 1.1, starting from the fitted scale.
  EXPECT_NEAR(geometry->zoomInfo().zoomScale, fit * 1.1f, 1e-4);
  EXPECT_GT(screen->renderCount(), before);

  const float wheeled = geometry->zoomInfo().zoomScale;
  driver->controlDrag({{500, 380}, {600, 380}}, 5);
  settle(0.1);
  EXPECT_GT(geometry->zoomInfo().zoomScale, wheeled);
  screenshot("tablet_zoomed");
}

TEST_F(ClassicScreenTest, EveryTickSavesAModifiedStartMaskExceptOnTheMaskPage) {
  oZCommon::setSessionFolder("session");
  // The session's library folder must exist before the screen runs, as the start mask is written
  // on a tick.
  std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
  present();
  const auto history = oZAppData::getAppData()->maskHistory();
  ASSERT_TRUE(history);
  auto mask = KPMetalImage::createWithSize({6, 4});
  // The fill is waited for, so the mask has its content before the history is given it to write.
  mask->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 0.5f, 15, true);
  history->setStartMask(mask);

  history->setStartMaskModified(true);
  settle(0.1);
  EXPECT_FALSE(history->startMaskModified()) << "written on a tick with nothing to render";
  // The flag is cleared when the write is handed over, so the file may come later; without this
  // wait the check below could run too early.
  history->waitForWrites();
  EXPECT_TRUE(std::filesystem::exists(*history->getStartMakFilePath()));

  screen->bottomBarItemSelected(ViewController::kMaskPage);
  settle(0.1);
  history->setStartMaskModified(true);
  settle(0.1);
  // On this page the tick must leave the flag alone, so it stays set over the same 0.1 s that
  // cleared it before.
  EXPECT_TRUE(history->startMaskModified()) << "the Mask page saves its own start mask";

  history->resetHistory();
  oZCommon::setSessionFolder("");
}
