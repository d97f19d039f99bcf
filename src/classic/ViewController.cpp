/*
 * Builds the canvas screen, draws its frames and switches between its pages. Loading stacks the
 * GPU canvas over the gesture layer and hands both to the shared KPDataUIInterface, whose render
 * flag and queue of zoom states link the gesture callbacks to the drawing. A tick of runRenderLoop
 * clears that flag and runs one render step, which takes its zoom from the running animator or
 * else from the queue, updates the visualizer and gives the resulting image to the canvas.
 * Gesture, view-mode and layer events are also passed to the current page, which may be absent.
 * The object must already be owned by a shared_ptr when its view loads, because set-up calls
 * shared_from_this.
 */
#include "classic/ViewController.h"

#include <array>
#include <cmath>
#include <utility>

#include "classic/oZBottomTabViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "kova/panels/FirstWindowSafeAreaInsets.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"
#include "uikit/oZZoomAnimator.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// Indexed by the stored mode, so the order matters. Raising kViewMaskModes without adding a name
// here still compiles and leaves a null pointer in the last slot.
constexpr std::array<const char*, ViewController::kViewMaskModes> kViewMaskImages{
    "viewMaskCheckboard", "viewMaskRed", "viewMaskGreen", "viewMaskBlue", "viewMaskBlur", "viewMaskBW"};

// Checks that the image exists before colouring it; an unknown name gives nullopt, which
// setTemplateImage passes on to the button as its image.
std::optional<plat::graphics::Image> tinted(const char* name, const Color& colour) {
  if (!oZUtility::imageNamed(name)) return std::nullopt;
  return oZUtility::imageNamedImageWithColor(name, colour);
}

void setTemplateImage(plat::ui::Button& button, const char* name, const Color& colour) {
  button.setImageForState(tinted(name, colour), plat::ui::ControlStateNormal);
}

}  // namespace

// A mode outside 0 to 5 falls back to the first image: 5 gives "viewMaskBW", while 6 or -1 gives
// "viewMaskCheckboard".
const char* ViewController::viewMaskImageName(int mode) {
  return mode >= 0 && mode < kViewMaskModes ? kViewMaskImages[static_cast<size_t>(mode)] : kViewMaskImages[0];
}

// ---- Set-up

void ViewController::viewDidLoad() {
  KPMainViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto appData = oZAppData::getAppData();

  bottomContainer_->setBackgroundColor(Color{0, 0, 0, 0.6});
  topBarContainer_->setBackgroundColor(Color{0, 0, 0, 0.6});
  // With a top inset of 47 the top bar becomes 91 high. A bottom inset of 34 moves the bottom bar
  // up by 34 and makes it 34 taller, so its lower edge stays where it was. This has to precede
  // setupViews, which derives the tab bar's height from the bottom container.
  const auto insets = firstWindowSafeAreaInsets();
  if (insets.top > 0) {
    Rect top = topBarContainer_->frame();
    top.size.height = insets.top + 44;
    topBarContainer_->setFrame(top);
    Rect bottom = bottomContainer_->frame();
    bottom.origin.y -= insets.bottom;
    bottom.size.height += insets.bottom;
    bottomContainer_->setFrame(bottom);
  }
  sendToVideoEditorButton_->setHidden(true);
  const Color lightWhite = oZSettings::getLightWhiteColor();
  setTemplateImage(*layerStackButton_, "layerStackViewer", lightWhite);
  setTemplateImage(*viewLayerButton_, "viewFullStack", lightWhite);
  setTemplateImage(*exportButton_, "imageExport", lightWhite);
  setTemplateImage(*browserButton_, "back", lightWhite);

  scrollView_ = View::make<oZVirtualScrollView>(containerView_->bounds());
  scrollView_->setDelegate(std::static_pointer_cast<oZVirtualScrollViewDelegate>(self));
  scrollView_->setAutoresizingMask(containerView_->autoresizingMask());
  containerView_->addSubview(scrollView_);
  containerView_->setBackgroundColor(Color::clear());
  view()->setBackgroundColor(Color{0.15, 0.15, 0.15, 1});

  // The canvas lies above the scroll view and covers it, so it must ignore touches; otherwise pans
  // and pinches would stop at the canvas and not reach the scroll view.
  imageView_ = View::make<KPMetalImageView>(scrollView_->frame());
  imageView_->setMetalContext(KPMetalContext::defaultContext());
  imageView_->setAutoresizingMask(scrollView_->autoresizingMask());
  imageView_->setResizingMode(0);
  imageView_->setUserInteractionEnabled(false);
  imageView_->setClearColor(plat::gpu::ClearColor{0.15, 0.15, 0.15, 1});
  containerView_->insertSubviewAboveSubview(imageView_, scrollView_);
  topToolbarView_->setBackgroundColor(Color::clear());
  bottomContainer_->setClipsToBounds(false);

  installNewVisualizer();
  appData->registerRenderObject(std::static_pointer_cast<KPRenderLoop>(self));

  setupViews();
  setupFrontPages();
  setupContextMenu();

  geometry->setScrollView(scrollView_);
  geometry->setImageView(imageView_);
  // The reader holds the canvas weakly, so storing it in the shared geometry does not extend the
  // view's life; once the canvas is gone it reports an empty rectangle.
  std::weak_ptr<KPMetalImageView> canvas = imageView_;
  geometry->setImageViewBoundsReader([canvas] {
    const auto view = canvas.lock();
    return view ? view->viewBounds() : Rect{};
  });
  geometry->setViewController(std::static_pointer_cast<KPCommonViewController>(self));
  plat::CrashReporter::setCustomKey(kCrashLayersKey, plat::Value(int64_t{0}));
  // Whether this is a first start is decided once and captured, so the cover put up now and the
  // screen opened 0.1 s later belong to the same case. The timer holds the screen weakly and does
  // nothing if it has closed meanwhile.
  if (runsStartUp_ && !appData->editingInternalSession()) {
    const bool firstStart = !appData->onboardingDone();
    if (firstStart) {
      coverFirstStart();
    } else {
      oZAppCoverView::freezeUI();
    }
    std::weak_ptr<ViewController> weak = self;
    plat::Timer::scheduled(kStartUpDelay, false, [weak, firstStart](plat::Timer&) {
      const auto screen = weak.lock();
      if (!screen) return;
      if (firstStart) {
        screen->showOnboarding();
      } else {
        screen->openBrowserOrLastSession();
      }
    });
  }
  dropInteraction_ = plat::ui::DropInteraction::make(std::static_pointer_cast<DropInteractionDelegate>(self));
  dropInteraction_->attachToView(view());
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  installLayerPanelButton();
  addButtonAction(*exportButton_, &ViewController::exportAction);
}

// Places the tab bar under the page tools, in the height they leave free: tools at y 0 and 100
// high in a 150-high bottom container give a tab bar at y 100, 50 high.
void ViewController::setupViews() {
  const Rect tools = pageToolContainer_->frame();
  tabBarContainer_->setFrame({tools.origin.x, tools.maxY(), tools.size.width,
                              bottomContainer_->frame().size.height - tools.size.height});
  pageToolContainer_->setBackgroundColor(Color::clear());
  tabBarContainer_->setBackgroundColor(Color::clear());
  tabBarContainer_->setClipsToBounds(true);

  topAnimatingContainer_ = View::make<View>(topBarContainer_->bounds());
  topAnimatingContainer_->setBackgroundColor(Color{0.11, 0.11, 0.11, 0});
  topAnimatingContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  topBarContainer_->addSubview(topAnimatingContainer_);
  topBarContainer_->sendSubviewToBack(topAnimatingContainer_);

  // The blur goes in at index 0 and so ends up beneath topAnimatingContainer_ as well. Without
  // blur, opaque colours replace the translucent ones set in viewDidLoad.
  if (KPDataUIInterface::getDataUIInterface()->useBlurTopBottomBars()) {
    const auto blurBehind = [](const std::shared_ptr<View>& container) {
      auto blur =
          View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark, container->bounds());
      blur->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
      container->insertSubviewAtIndex(blur, 0);
      return std::static_pointer_cast<View>(blur);
    };
    topVisualEffectView_ = blurBehind(topBarContainer_);
    bottomVisualEffectView_ = blurBehind(bottomContainer_);
  } else {
    topBarContainer_->setBackgroundColor(Color{0.11, 0.11, 0.11, 1});
    bottomContainer_->setBackgroundColor(Color{0.11, 0.11, 0.11, 1});
  }

  tabBar_ = plat::ui::ViewController::make<oZBottomTabViewController>();
  tabBar_->setDelegate(std::static_pointer_cast<oZBottomTabBarDelegate>(
      std::static_pointer_cast<ViewController>(shared_from_this())));
  tabBar_->view()->setFrame(tabBarContainer_->bounds());
  tabBar_->view()->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  tabBarContainer_->addSubview(tabBar_->view());

  cornerButton_->setBackgroundColor(Color::clear());
  setCornerButtonImage(0);
  cornerButton_->setHidden(!oZAppData::getAppData()->viewOnlyLayer());
  // These controls move into the canvas container after the scroll view and canvas were added, so
  // they sit above both. Their frames were relative to their former superviews, which is why the
  // orientation layout has to run after the move. The label at index 0 stays where it is.
  std::vector<std::shared_ptr<View>> moved{cornerButton_};
  for (const auto& b : leftButtons_) moved.push_back(b);
  for (const auto& b : rightButtons_) moved.push_back(b);
  moved.push_back(rightLabels_[1]);
  moved.push_back(rightLabels_[2]);
  for (const auto& each : moved) {
    each->removeFromSuperview();
    containerView_->addSubview(each);
  }
  setButtonLocationForOrientation(oZAppData::getAppData()->currentOrientation());
}

// ---- Visualizer

void ViewController::recreateVisualizer() {
  rebuildCanvasForSize(view()->bounds().size);
}

// Marks just the page's own overlay for redrawing; the GPU canvas needs setNeedsRender as well.
void ViewController::redrawPageView() {
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setNeedsDisplay();
}

// ---- Render loop

void ViewController::runRenderLoop() {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  // While rendering is paused the flag is not cleared, so a request made then is still there on
  // the first tick after the pause.
  const bool wanted = geometry->needsRender() || zoomAnimator_ || geometry->hasPendingEvents();
  if (wanted && !pauseRender_) {
    // Cleared before the step, so a request made while drawing survives for the next tick instead
    // of being wiped.
    geometry->setNeedsRender(false);
    runRenderStep();
  }
  // Runs on ticks that draw nothing too, so a changed start mask does not have to wait for a
  // render.
  saveStartMaskIfModified();
}

// The Mask page owns the start mask while it is shown and saves it itself.
void ViewController::saveStartMaskIfModified() {
  if (currentPageIndex() == kMaskPage) return;
  const auto history = oZAppData::getAppData()->maskHistory();
  if (history && history->startMaskModified()) history->serializeStartMask();
}

Size ViewController::renderBaseSize() const {
  return zoomContentSize();
}

Size ViewController::frameSize() const {
  return imageView_->viewBounds().size;
}

void ViewController::runRenderStep() {
  const auto appData = oZAppData::getAppData();
  // An empty stack or a missing visualizer ends the step before the animator or the zoom queue is
  // touched, so both keep their state. The render flag has already been cleared by runRenderLoop,
  // and the step is not counted in renderCount_.
  if (appData->layerStack().numberOfLayers() == 0 || !layerVisualizer_) return;
  // While an animation runs, its intermediate zoom is used and the queue is left alone; the end
  // state queued at its start waits until the animator is gone.
  if (!animateZoomIfRequired()) {
    const auto zoom = KPDataUIInterface::getDataUIInterface()->popZoomInfo();
    layerVisualizer_->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(renderBaseSize(), frameSize(),
                                                                        zoom.zoomScale, zoom.contentOffset);
  }
  lastRenderedImage_ = layerVisualizer_->getCurrentVisibleImage();
  imageView_->setImage(lastRenderedImage_, layerVisualizer_->lastChangedParts());
  ++renderCount_;
  lastRenderTime_ = plat::RunLoop::main().clock()->now();
  // The exchange empties the member as the first frame is handed over, so later frames pass an
  // empty pointer and do not lift the same cover again.
  oZAppCoverView::uncoverHeld(std::exchange(coverUntilFirstFrame_, {}));
}

// Returns true when the animator supplied this frame's zoom, the last frame included, so the
// caller must not take one from the queue as well.
bool ViewController::animateZoomIfRequired() {
  if (!zoomAnimator_) return false;
  float zoom = 1;
  Point offset;
  const bool running = zoomAnimator_->getNextStepAndOffset(zoom, offset);
  layerVisualizer_->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(renderBaseSize(), frameSize(), zoom,
                                                                      offset);
  // The final position has been applied by now. The page view is brought back through the main
  // queue, which runs after the current render step has given the last frame to the canvas.
  if (!running) {
    zoomAnimator_.reset();
    std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
    plat::DispatchQueue::main().async([weak] {
      if (const auto self = weak.lock()) self->makePageViewVisible();
    });
  }
  return true;
}

// Undoes the freeze and the hidden page view from the start of the animation. The interface is
// unfrozen before the page check, so it does not stay locked when there is no page. The page then
// learns that the zoom has settled.
void ViewController::makePageViewVisible() {
  oZAppCoverView::unfreezeUI();
  const auto page = currentFrontPage();
  if (!page) return;
  if (const auto pageView = page->pageView()) pageView->setAlpha(1);
  page->scrollViewDidZoom();
}

// ---- Canvas zoom

void ViewController::animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
    oZVirtualScrollView& /*view*/, float fromZoomScale, Point fromContentOffset, float toZoomScale,
    Point toContentOffset) {
  // The interface stays frozen and the page's overlay transparent until makePageViewVisible runs
  // after the last step; an overlay left visible would not follow the animated canvas.
  oZAppCoverView::freezeUI();
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setAlpha(0);
  zoomAnimator_ = std::make_shared<oZZoomAnimator>(fromZoomScale, fromContentOffset, toZoomScale,
                                                   toContentOffset, kZoomAnimationDuration);
  // Queues the target at once, so ordinary rendering continues from where the animation ends: a
  // move from zoom 1 to 2 leaves a state with zoom 2 waiting.
  queueZoomState({toZoomScale, toContentOffset});
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// The page hears of a step even when noteZoomStep finds it too small to queue, so its overlay can
// follow finer movement than the canvas.
void ViewController::zoomChanging(oZVirtualScrollView& view) {
  noteZoomStep(view);
  if (const auto page = currentFrontPage()) page->scrollViewIsZooming();
}

void ViewController::zoomChanged(oZVirtualScrollView& view) {
  noteZoomEnd(view);
  if (const auto page = currentFrontPage()) page->scrollViewDidZoom();
}

// The current filter can refuse first, and then the page is not asked. With no objection from a
// filter the page decides, and without a page the zoom is allowed.
bool ViewController::shouldDoubleTapZoom(oZVirtualScrollView& /*view*/) {
  if (const auto filter = oZAppData::getAppData()->currentFilter();
      filter && !filter->shouldDoubleTapZoom()) {
    return false;
  }
  const auto page = currentFrontPage();
  return page ? page->doubleTapZoom() : true;
}

// initZoom must come first, because the scroll view's scale and offset are read right after it.
// Updating the visualizer draws nothing by itself, hence the render request, and the page overlay
// is redrawn to match.
void ViewController::resetZoomForCurrentLayer() {
  initZoom();
  if (layerVisualizer_) {
    layerVisualizer_->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(
        renderBaseSize(), frameSize(), scrollView_->zoomScale(), scrollView_->contentOffset());
  }
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  redrawPageView();
}

// ---- View modes

void ViewController::setViewLayerButtonImage(bool singleLayer) {
  if (singleLayer) {
    setTemplateImage(*viewLayerButton_, "viewSingleLayer", oZSettings::getSettings().getSchemeColorPrimary());
  } else {
    setTemplateImage(*viewLayerButton_, "viewFullStack", oZSettings::getLightWhiteColor());
  }
}

void ViewController::setCornerButtonImage(int mode) {
  cornerButton_->setImageForState(oZUtility::imageNamed(viewMaskImageName(mode)),
                                  plat::ui::ControlStateNormal);
}

// The new mode is stored before the zoom reset and the page callback, so code they run reads the
// new value. The corner button, which cycles the colour modes, is shown only in the single-layer
// view.
void ViewController::toggleViewStack() {
  const auto appData = oZAppData::getAppData();
  const bool single = !appData->viewOnlyLayer();
  appData->setViewOnlyLayer(single);
  resetZoomForCurrentLayer();
  cornerButton_->setHidden(!single);
  ViewAnimator::transitionWithView(*viewLayerButton_, 0.2, plat::ui::ViewTransition::CrossDissolve,
                                   [this, single] { setViewLayerButtonImage(single); });
  if (const auto page = currentFrontPage()) page->viewImageModeToggled();
}

void ViewController::toggleViewStackWithToast() {
  toggleViewStack();
  oZInfoView::showMessage(oZAppData::getAppData()->viewOnlyLayer() ? L("View current layer")
                                                                   : L("View blended image"));
}

// Wraps after the last mode: from 5, (5 + 1) % 6 gives 0. Only the colouring changes, so a render
// is requested without resetting the zoom.
void ViewController::cycleLayerViewColor() {
  const auto appData = oZAppData::getAppData();
  const int mode = (appData->viewMaskMode() + 1) % kViewMaskModes;
  appData->setViewMaskMode(mode);
  setCornerButtonImage(mode);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// Covers the canvas with a still picture of itself, placed directly above it and so below the
// buttons added later. The snapshot is taken in a later turn of the main queue, not during the
// call.
void ViewController::freezeImageView() {
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  plat::DispatchQueue::main().async([weak] {
    const auto self = weak.lock();
    if (!self) return;
    auto still = View::make<plat::ui::ImageView>(self->imageView_->snapshot());
    still->setFrame(self->imageView_->frame());
    still->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
    self->containerView_->insertSubviewAboveSubview(still, self->imageView_);
    self->frozenView_ = std::move(still);
  });
}

// Also goes through the main queue, so a freeze and an unfreeze called in the same turn run in
// that order; run directly, the unfreeze would find no still yet and leave the later one in place.
void ViewController::unfreezeImageView() {
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  plat::DispatchQueue::main().async([weak] {
    const auto self = weak.lock();
    if (!self || !self->frozenView_) return;
    const auto still = self->frozenView_;
    ViewAnimator::animateWithDuration(
        0.3, [still] { still->setAlpha(0); },
        [weak, still](bool) {
          still->removeFromSuperview();
          // Another freeze may have stored a new still during the 0.3 s fade, so the member is
          // cleared only if it still holds the one that faded.
          if (const auto again = weak.lock(); again && again->frozenView_ == still)
            again->frozenView_.reset();
        });
  });
}

// ---- Pages

void ViewController::bottomBarItemSelected(int index) {
  // The second upper bound also rejects a selection made before the pages are installed. A bad
  // index is reported and leaves the current page untouched.
  if (index < 0 || index >= kPageCount || static_cast<size_t>(index) >= frontPages_.size()) {
    plat::reportInvariant("ViewController::bottomBarItemSelected", "no page {} of {}", index,
                          frontPages_.size());
    return;
  }
  const auto previous = currentFrontPage();
  const int previousIndex = currentPageIndex_;
  // A page can refuse to be left; the tab bar is then set back to it, and nothing else has changed
  // yet.
  if (previous && !previous->canPageChange()) {
    tabBar_->moveToTab(currentPageIndex_);
    return;
  }
  const auto appData = oZAppData::getAppData();
  // Set before the page callbacks below, so both pages see the value that goes with the new page.
  appData->setMaskTargetVaild(index == kMaskPage);
  const auto next = frontPages_[static_cast<size_t>(index)];
  // Keep this order: the old page is warned while its views are still in place, and is told it has
  // disappeared only after the new page has prepared. The new page's views and strip are installed
  // before its pageDidAppear. On the first selection there is no old page, and its steps are
  // skipped.
  if (previous) {
    previous->pageWillDisappear();
    removePageViews(previous);
  }
  next->pageWillAppear();
  if (previous) previous->pageDidDisppear();
  installPageViews(next);
  if (const auto strip = next->bottomStrip()) {
    strip->view()->setFrame(pageToolContainer_->bounds());
    pageToolContainer_->addSubview(strip->view());
  }
  scrollView_->setEnableSingleTouchPan(next->singleTouchPan());
  next->pageDidAppear();
  if (index == kTransformPage) {
    setViewLayerButtonImage(false);
    viewLayerButton_->setEnabled(false);
  } else {
    viewLayerButton_->setEnabled(true);
  }
  // Uses the index saved at the top: leaving the filter page, or selecting it again, refreshes the
  // project's snapshot.
  if (previousIndex == kFilterPage) appData->saveProjectSnapshotImage();
  // Stored near the end, so during the callbacks above this method has not yet replaced the old
  // index, and a page asking for currentPage() there should not expect the new one.
  setCurrentPageIndex(index);
  setEnableContextMenu(index != kTransformPage && index != kMaskPage);
}

// Collapses the current page's strip, whichever tab was tapped.
void ViewController::bottomBarItemTapped(int /*index*/) {
  if (const auto page = currentFrontPage(); page && page->bottomStrip()) page->bottomStrip()->shrink();
}

// The page reacts before the stack is written, so changes it makes to the stack in its callback
// are saved too.
void ViewController::layerStackModified() {
  if (const auto page = currentFrontPage()) page->layerStackModified();
  oZAppData::getAppData()->layerStack().serialize();
}
