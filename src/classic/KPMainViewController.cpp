/*
 * Runs the main editing screen: it builds the bars and buttons, makes the pages, shows the home
 * page and keeps the canvas fitted when the size or orientation changes. loadView must come first,
 * since the placing code writes to the views it creates; setupFrontPages then fills frontPages_,
 * on which currentFrontPage and the resize path depend. A resize or turn hides the canvas, drops
 * the layer visualizer, moves the controls, installs a new visualizer, resets the zoom and brings
 * the picture back. The temporary bars take the places of the standard ones until they are hidden.
 */
#include "classic/KPMainViewController.h"

#include <cmath>
#include <numbers>

#include "classic/oZBottomTabViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPUndoRedoManager.h"
#include "effects/stylise/KPFilterFrontPage.h"
#include "features/KPToolsFrontPage.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPMetalImageView.h"
#include "maskscreens/KPMaskFrontPage.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/KPTransformFrontPage.h"
#include "uikit/KPHistoryKeys.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"
#include "uikit/oZZoomAnimator.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

constexpr int kAllChannels = 15;
constexpr double kMaskTargetSide = 16;
constexpr double kTopBarHeight = 44;
constexpr double kCaptionWidth = 60;
constexpr double kCaptionHeight = 14;

double turnFor(int64_t orientation) {
  if (orientation == 3) return std::numbers::pi / 2;
  if (orientation == 1) return 0;
  return -std::numbers::pi / 2;
}

std::shared_ptr<KPFrontPage> filterPage() {
  return KPFilterFrontPage::create();
}

std::shared_ptr<KPFrontPage> homePage() {
  return KPHomeFrontPage::create();
}

std::shared_ptr<KPFrontPage> maskPage() {
  return KPMaskFrontPage::create();
}

std::shared_ptr<KPFrontPage> transformPage() {
  return KPTransformFrontPage::create();
}

std::shared_ptr<KPFrontPage> toolsPage() {
  return KPToolsFrontPage::create();
}

std::shared_ptr<plat::ui::Button> makeButton(Rect frame) {
  return View::make<plat::ui::Button>(plat::ui::ButtonType::Custom, frame);
}

Rect offsetBy(Rect rect, double dx, double dy) {
  rect.origin.x += dx;
  rect.origin.y += dy;
  return rect;
}

}  // namespace

const std::array<KPMainViewController::PageFactory, KPMainViewController::kPageCount>&
KPMainViewController::defaultPageFactories() {
  // Home, Transform, Mask, Filter, Tools.
  static const std::array<PageFactory, kPageCount> factories{homePage, transformPage, maskPage, filterPage,
                                                             toolsPage};
  return factories;
}

KPMainViewController::KPMainViewController() : pageFactories_(defaultPageFactories()) {}

KPMainViewController::~KPMainViewController() = default;

// Replaces one slot for the next setupFrontPages; pages already built stay as they are. An empty
// function is refused because setupFrontPages calls every slot without checking it.
void KPMainViewController::setPageFactory(int index, PageFactory factory) {
  if (index < 0 || index >= kPageCount || !factory) {
    plat::reportInvariant("KPMainViewController::setPageFactory", "no page slot {}", index);
    return;
  }
  pageFactories_[static_cast<size_t>(index)] = std::move(factory);
}

std::shared_ptr<KPFrontPage> KPMainViewController::currentFrontPage() const {
  if (currentPageIndex_ < 0 || static_cast<size_t>(currentPageIndex_) >= frontPages_.size()) return nullptr;
  return frontPages_[static_cast<size_t>(currentPageIndex_)];
}

// One numbering serves both rows: 0 to 2 are the left buttons and 3 to 5 the right, so 4 is
// rightButtons_[1]. Other numbers give null, which highlightButtonAtIndex takes as nothing to do.
std::shared_ptr<YBBlurButton> KPMainViewController::rowButton(int index) const {
  if (index >= 0 && index < 3) return leftButtons_[static_cast<size_t>(index)];
  if (index >= 3 && index < 6) return rightButtons_[static_cast<size_t>(index - 3)];
  return nullptr;
}

void KPMainViewController::setHistoryButtonRoles() const {
  KPHistoryKeys::setButtons(rowButton(0), rowButton(1));
}

std::shared_ptr<View> KPMainViewController::getExportButton() const {
  return exportButton_;
}
std::shared_ptr<View> KPMainViewController::getTopToolbar() const {
  return topToolbarView_;
}

// ---- Views

void KPMainViewController::loadView() {
  // The root view keeps this callback and the controller keeps the root view, so a strong pointer
  // here would keep both alive for ever.
  std::weak_ptr<KPMainViewController> weak =
      std::static_pointer_cast<KPMainViewController>(shared_from_this());
  auto root = View::make<plat::ui::LayoutCallbackView>([weak] {
    if (const auto self = weak.lock()) self->layoutRootView();
  });
  const auto screen = oZCommon::getScreenSize();
  root->setFrame({0, 0, screen.width, screen.height});
  root->setAutoresizesSubviews(true);
  const auto flexible = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight;
  const double w = screen.width;
  const double h = screen.height;
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const double strip = geometry->bottomStripHeight();
  const double bar = geometry->bottomBarHeight();

  // Subview order is stacking order: the canvas container goes in first so that the bars, buttons
  // and captions added to the root later lie above it.
  containerView_ = View::make<View>(Rect{0, 0, w, h});
  containerView_->setAutoresizingMask(flexible);
  containerView_->setAutoresizesSubviews(true);
  root->addSubview(containerView_);

  topBarContainer_ = View::make<View>(Rect{0, 0, w, kTopBarHeight});
  topBarContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                        plat::ui::AutoresizingFlexibleBottomMargin);
  topBarContainer_->setAutoresizesSubviews(true);
  topToolbarView_ = View::make<View>(Rect{0, 0, w, kTopBarHeight});
  topToolbarView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleTopMargin);
  topToolbarView_->setAutoresizesSubviews(true);
  topBarContainer_->addSubview(topToolbarView_);
  root->addSubview(topBarContainer_);
  const auto leftEdge = plat::ui::AutoresizingFlexibleRightMargin;
  const auto rightEdge = plat::ui::AutoresizingFlexibleLeftMargin;
  browserButton_ = makeButton({8, 2, kButtonSide, kButtonSide});
  browserButton_->setAutoresizingMask(leftEdge);
  importButton_ = makeButton({8 + kButtonSide, 2, kButtonSide, kButtonSide});
  importButton_->setAutoresizingMask(leftEdge);
  layerStackButton_ = makeButton({w / 2 - kButtonSide - 4, 2, kButtonSide, kButtonSide});
  layerStackButton_->setAutoresizingMask(leftEdge | rightEdge);
  viewLayerButton_ = makeButton({w / 2 + 4, 2, kButtonSide, kButtonSide});
  viewLayerButton_->setAutoresizingMask(leftEdge | rightEdge);
  sendToVideoEditorButton_ = makeButton({w - 2 * kButtonSide - 8, 2, kButtonSide, kButtonSide});
  sendToVideoEditorButton_->setAutoresizingMask(rightEdge);
  exportButton_ = makeButton({w - kButtonSide - 8, 2, kButtonSide, kButtonSide});
  exportButton_->setAutoresizingMask(rightEdge);
  for (const auto& button : {browserButton_, importButton_, layerStackButton_, viewLayerButton_,
                             sendToVideoEditorButton_, exportButton_}) {
    topToolbarView_->addSubview(button);
  }

  // The strip sits on top of the tab bar inside one container. With a height of 800, a strip of 50
  // and a bar of 60, the container starts at 690 and is 110 high, and the tab bar starts 50 down
  // inside it.
  bottomContainer_ = View::make<View>(Rect{0, h - strip - bar, w, strip + bar});
  bottomContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                        plat::ui::AutoresizingFlexibleTopMargin);
  bottomContainer_->setAutoresizesSubviews(true);
  pageToolContainer_ = View::make<View>(Rect{0, 0, w, strip});
  pageToolContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  pageToolContainer_->setAutoresizesSubviews(true);
  tabBarContainer_ = View::make<View>(Rect{0, strip, w, bar});
  tabBarContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  tabBarContainer_->setAutoresizesSubviews(true);
  bottomContainer_->addSubview(pageToolContainer_);
  bottomContainer_->addSubview(tabBarContainer_);
  root->addSubview(bottomContainer_);

  cornerButton_ = makeButton({w - 54, kTopBarHeight + 12, kButtonSide, kButtonSide});
  root->addSubview(cornerButton_);
  for (auto* group : {&leftButtons_, &rightButtons_}) {
    for (auto& button : *group) {
      button = View::make<YBBlurButton>(Rect{0, 0, kButtonSide, kButtonSide});
      root->addSubview(button);
    }
  }
  for (auto& label : rightLabels_) {
    label = View::make<plat::ui::Label>(Rect{0, 0, kCaptionWidth, kCaptionHeight});
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
    label->setFont(plat::graphics::Font::systemFont(10));
    label->setTextColor(Color::white());
    root->addSubview(label);
  }
  setView(root);
  // Recorded so that the first layout at this same size does not count as a resize in
  // followRootSize.
  lastRootSize_ = root->bounds().size;
}

void KPMainViewController::layoutRootView() {
  followRootSize();
}

// ---- Button placement

KPMainViewController::Placement KPMainViewController::buttonPlacement(int64_t orientation, const Metrics& m) {
  // Pure arithmetic on the arguments, so it can be checked without any views. Each branch picks a,
  // the left edge of the left row, R, the left edge of the outermost right button, and the
  // vertical places of row and captions; the shared code below spreads the buttons from those. In
  // every branch the captions start 37 below the top of the row.
  const double cw = m.container.width;
  const double ch = m.container.height;
  const double g = m.phone ? 10 : 20;
  const double G = 2 * g;
  const double Y = std::trunc(m.topMargin + 12);
  double a = 0;
  double R = 0;
  double rowY = 0;
  double captionY = 0;
  Point corner;
  if (orientation == 3) {
    a = m.topMargin == 0 ? (m.phone ? 80 : 0) : std::trunc(m.topMargin - 20 + (m.phone ? 80 : 0));
    R = cw - std::trunc(m.bottomMargin + 140);
    rowY = ch - 50;
    captionY = ch - 13;
    corner = {R, Y};
  } else if (orientation == 4) {
    a = std::trunc(m.bottomMargin + (m.phone ? 113 : 140));
    // Without a top margin the rule would put the right group at the
    // container's edge, outside it: keep the portrait right edge instead.
    R = m.topMargin != 0 ? cw - std::trunc(m.topMargin - 20) : cw - 54;
    rowY = ch - 50;
    captionY = ch - 13;
    corner = {R, Y};
  } else {
    a = m.phone ? 13 : 10;
    R = cw - 54;
    // Measured up from the container's bottom. With a height of 844, a bar of 50 and a strip of
    // 60, h is 163, the row starts at 681 and the captions at 718.
    const double h = std::trunc(m.bottomBarHeight + m.bottomStripHeight + 53);
    rowY = ch - h;
    captionY = ch - (h - 37);
    corner = {cw - 54, m.topBarHeight + Y};
  }
  Placement placement;
  placement.corner = corner;
  // Neighbours stand 40 plus the gap g apart. On a phone held upright g is 10 and a is 13, so the
  // left buttons start at 13, 63 and 113; in a container 390 wide R is 336 and the right ones
  // start at 236, 286 and 336.
  placement.left = {Point{a, rowY}, Point{a + g + 40, rowY}, Point{a + G + 80, rowY}};
  // rightButton1 is the innermost, rightButton3 the outermost.
  placement.right = {Point{R - 80 - G, rowY}, Point{R - 40 - g, rowY}, Point{R, rowY}};
  for (size_t i = 0; i < 3; ++i) {
    placement.captions[i] = {placement.right[i].x - (m.caption.width - kButtonSide) / 2, captionY};
  }
  return placement;
}

void KPMainViewController::setButtonLocationForOrientation(int64_t orientation) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  Metrics m;
  m.phone = oZCommon::isInterfaceiPhone();
  // The container's bounds are used, not its frame, because they keep its own width and height
  // when changeOrientationTo has turned it by a quarter.
  m.container = containerView_->bounds().size;
  m.caption = rightLabels_[2]->bounds().size;
  m.topMargin = geometry->topMargin();
  m.bottomMargin = geometry->bottomMargin();
  m.topBarHeight = geometry->topBarHeight();
  m.bottomBarHeight = geometry->bottomBarHeight();
  m.bottomStripHeight = geometry->bottomStripHeight();
  const auto placement = buttonPlacement(orientation, m);
  const auto place = [](View& view, Point origin, Size size) {
    view.setFrame({origin.x, origin.y, size.width, size.height});
  };
  const Size button{kButtonSide, kButtonSide};
  place(*cornerButton_, placement.corner, button);
  for (size_t i = 0; i < 3; ++i) {
    place(*leftButtons_[i], placement.left[i], button);
    place(*rightButtons_[i], placement.right[i], button);
    place(*rightLabels_[i], placement.captions[i], m.caption);
  }
}

void KPMainViewController::setToolbarItemsOrientation(int64_t orientation) {
  const auto turn = plat::AffineTransform::rotation(turnFor(orientation));
  for (const auto& button : {exportButton_, viewLayerButton_, layerStackButton_, browserButton_}) {
    button->setTransform(turn);
  }
}

// ---- Pages

void KPMainViewController::removePageViews(const std::shared_ptr<KPFrontPage>& page) {
  if (const auto pageView = page->pageView()) pageView->removeFromSuperview();
  if (const auto strip = page->bottomStrip()) strip->view()->removeFromSuperview();
}

// Puts the page's view over the canvas image at the same frame, inside the container and so below
// the bars. The scroll view's old target is cleared first, so a page with no view, or with one
// that handles touches itself, leaves no earlier page's view as the target.
void KPMainViewController::installPageViews(const std::shared_ptr<KPFrontPage>& page) {
  const auto pageView = page->pageView();
  if (pageView) {
    pageView->setFrame(imageView_->frame());
    containerView_->insertSubviewAboveSubview(pageView, imageView_);
  }
  scrollView_->setTargetView({});
  if (pageView && !pageView->isUserInteractionEnabled()) scrollView_->setTargetView(pageView);
}

void KPMainViewController::setCurrentPageIndex(int index) {
  currentPageIndex_ = index;
  plat::CrashReporter::setCustomKey(kCrashSectionKey, plat::Value(static_cast<int64_t>(index)));
}

// Rebuilds all pages from the factories and shows the home page. The old views leave their parents
// while frontPages_ still names them, and each new page gets its controller before it is used. For
// the home page the order is pageWillAppear, its views, its strip, then pageDidAppear, so the last
// call finds everything in place.
void KPMainViewController::setupFrontPages() {
  for (const auto& page : frontPages_) removePageViews(page);
  std::vector<std::shared_ptr<KPFrontPage>> pages;
  const auto self = std::static_pointer_cast<KPMainViewController>(shared_from_this());
  for (const auto& factory : pageFactories_) {
    auto page = factory();
    page->setViewController(self);
    pages.push_back(std::move(page));
  }
  const auto appData = oZAppData::getAppData();
  auto maskTarget = KPMetalImage::createWithSize({kMaskTargetSide, kMaskTargetSide});
  maskTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  appData->setMaskTarget(std::move(maskTarget));
  frontPages_ = std::move(pages);
  setCurrentPageIndex(kHomePage);
  const auto& home = frontPages_[kHomePage];
  home->pageWillAppear();
  installPageViews(home);
  if (const auto ring = appData->featureUndoRedoManager()) ring->removeAllUndoRedo();
  if (const auto strip = home->bottomStrip()) {
    strip->view()->setFrame(pageToolContainer_->bounds());
    pageToolContainer_->addSubview(strip->view());
  }
  home->pageDidAppear();
}

// ---- Visualizer and zoom

void KPMainViewController::installNewVisualizer() {
  // The visualizer is made for the layer stack the app data holds at this moment, so it has to be
  // replaced after the project changes. The data interface is given the same object, which keeps
  // both on one visualizer.
  layerVisualizer_ = std::make_shared<KPLayerVisualizer>(oZAppData::getAppData()->getLayerStack());
  KPDataUIInterface::getDataUIInterface()->setLayerVisualizer(layerVisualizer_);
}

void KPMainViewController::initZoom() {
  fitZoomToContent(*scrollView_);
}

void KPMainViewController::renderOnTarget(const Rect& rect, const std::shared_ptr<KPMetalImage>& target) {
  if (!lastRenderedImage_ || !target) return;
  if (!imageCropper_) imageCropper_ = std::make_unique<KPMetalImageCropper>();
  cropPictureOnTarget(*imageCropper_, lastRenderedImage_, rect, target);
}

// ---- Temporary bars

void KPMainViewController::showCustomTopAndBottomBarCompletion(std::shared_ptr<View> topBar,
                                                               std::shared_ptr<View> bottomBar,
                                                               std::function<void(bool)> completion) {
  tmpTopBar_ = std::move(topBar);
  tmpBottomBar_ = std::move(bottomBar);
  // Both resting places are read before anything moves. The temporary bars start one kBarSlide
  // outside them, transparent, and the animation slides them in while the standard bars slide out
  // and fade. A null bar is skipped, but the standard bars leave all the same. Hide one pair
  // before showing the next: a second show would push the standard bars out by another kBarSlide.
  const Rect topRest = topToolbarView_->frame();
  const Rect bottomRest = bottomContainer_->bounds();
  if (tmpTopBar_) {
    tmpTopBar_->setFrame(offsetBy(topRest, 0, -kBarSlide));
    tmpTopBar_->setAlpha(0);
    topAnimatingContainer_->addSubview(tmpTopBar_);
  }
  if (tmpBottomBar_) {
    tmpBottomBar_->setFrame(offsetBy(bottomRest, 0, kBarSlide));
    tmpBottomBar_->setAlpha(0);
    bottomContainer_->addSubview(tmpBottomBar_);
  }
  plat::ui::AnimationOptions options;
  options.curve = plat::ui::AnimationCurve::EaseIn;
  ViewAnimator::animateWithDurationDelayOptions(
      kBarDuration, options,
      [this, topRest, bottomRest] {
        topToolbarView_->setFrame(offsetBy(topToolbarView_->frame(), 0, -kBarSlide));
        topToolbarView_->setAlpha(0);
        for (const auto& view : {pageToolContainer_, tabBarContainer_}) {
          view->setFrame(offsetBy(view->frame(), 0, kBarSlide));
          view->setAlpha(0);
        }
        if (tmpTopBar_) {
          tmpTopBar_->setFrame(topRest);
          tmpTopBar_->setAlpha(1);
        }
        if (tmpBottomBar_) {
          tmpBottomBar_->setFrame(bottomRest);
          tmpBottomBar_->setAlpha(1);
        }
      },
      std::move(completion));
}

void KPMainViewController::hideCustomTopAndBottomBars(std::function<void(bool)> completion) {
  if (const auto current = KPDataUIInterface::getDataUIInterface()->viewController()) {
    current->updateCurrentLayerInStackView();
  }
  plat::ui::AnimationOptions options;
  options.curve = plat::ui::AnimationCurve::EaseIn;
  ViewAnimator::animateWithDurationDelayOptions(
      kBarDuration, options,
      [this] {
        // This has to run before the temporary bar is moved away below, while its frame is still
        // the toolbar's resting place.
        if (tmpTopBar_) topToolbarView_->setFrame(tmpTopBar_->frame());
        topToolbarView_->setAlpha(1);
        for (const auto& view : {pageToolContainer_, tabBarContainer_}) {
          view->setFrame(offsetBy(view->frame(), 0, -kBarSlide));
          view->setAlpha(1);
        }
        if (tmpTopBar_) {
          tmpTopBar_->setFrame(offsetBy(tmpTopBar_->frame(), 0, -kBarSlide));
          tmpTopBar_->setAlpha(0);
        }
        if (tmpBottomBar_) {
          tmpBottomBar_->setFrame(offsetBy(tmpBottomBar_->frame(), 0, kBarSlide));
          tmpBottomBar_->setAlpha(0);
        }
      },
      [this, completion = std::move(completion)](bool finished) {
        // The temporary views are removed once the slide has ended, and the pointers are cleared
        // before the completion runs, so it may show a new pair of bars at once without losing
        // them here.
        if (tmpTopBar_) tmpTopBar_->removeFromSuperview();
        if (tmpBottomBar_) tmpBottomBar_->removeFromSuperview();
        tmpTopBar_.reset();
        tmpBottomBar_.reset();
        if (completion) completion(finished);
      });
}

// ---- Flash, reload, export fade

void KPMainViewController::highlightButtonAtIndex(int index) {
  // A green view over the button fades in for 0.2 s, fades out for 0.2 s and is then removed. The
  // animation closures hold it, so no member is needed. The button must have a parent view,
  // because the flash goes into that same parent and uses the button's frame there.
  const auto button = rowButton(index);
  if (!button) return;
  const auto host = button->superview();
  if (!host) return;
  auto flash = View::make<View>(button->frame());
  flash->setBackgroundColor(Color{0, 1, 0, 1});
  flash->setCornerRadius(3);
  flash->setAlpha(0);
  host->insertSubviewAboveSubview(flash, button);
  ViewAnimator::animateWithDuration(
      0.2, [flash] { flash->setAlpha(1); },
      [flash](bool) {
        ViewAnimator::animateWithDuration(
            0.2, [flash] { flash->setAlpha(0); }, [flash](bool) { flash->removeFromSuperview(); });
      });
}

void KPMainViewController::reloadLastSession() {
  pauseRender_ = true;
  const auto appData = oZAppData::getAppData();
  const bool hasLayers = appData->layerStack().numberOfLayers() > 0;
  if (!hasLayers) imageView_->setAlpha(0);
  setCurrentPageIndex(kHomePage);
  setupFrontPages();
  tabBar_->moveToTab(kHomePage);
  viewLayerButton_->setEnabled(true);
  if (hasLayers) {
    appData->unloadCurrentProject();
    // Made after the unload, so that it is built on the layer stack as the unload left it.
    installNewVisualizer();
    scrollView_->resetZoomAnimated(false);
  }
  reloadWillStart();
  appData->setDisplayLayerBorundary(true);
  std::weak_ptr<KPMainViewController> weak =
      std::static_pointer_cast<KPMainViewController>(shared_from_this());
  // The wait goes back to the main loop, which lets the cover be drawn before doReload begins. If
  // the controller is gone by then, nothing runs.
  plat::Timer::scheduled(0.1, false, [weak](plat::Timer&) {
    if (const auto self = weak.lock()) self->doReload();
  });
}

void KPMainViewController::reloadWillStart() {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Reloading..."), true);
}

void KPMainViewController::exportPopupClosed() {
  ViewAnimator::animateWithDuration(0.15, [this] { imageView_->setAlpha(1); });
}

// ---- Rotation and size transitions

void KPMainViewController::fadeCanvasBackIn() {
  // The second half of rebuildCanvasForSize. After a 0.2 s wait the fade takes 0.2 s, and only
  // then is the interface unfrozen. The completion ignores whether the animation finished, since
  // an interrupted fade must still release the freeze.
  plat::ui::AnimationOptions options;
  options.delay = 0.2;
  options.curve = plat::ui::AnimationCurve::EaseIn;
  const auto page = currentFrontPage();
  const auto pageView = page ? page->pageView() : nullptr;
  ViewAnimator::animateWithDurationDelayOptions(
      0.2, options,
      [this, pageView] {
        imageView_->setHidden(false);
        imageView_->setAlpha(1);
        if (pageView) {
          pageView->setHidden(false);
          pageView->setAlpha(1);
        }
      },
      [](bool) { oZAppCoverView::unfreezeUI(); });
}

void KPMainViewController::viewWillTransitionToSize(Size size) {
  KPCommonViewController::viewWillTransitionToSize(size);
  // The view may not have its new bounds yet. In that case followRootSize sees no change here and
  // the root view's layout sets off the rebuild.
  followRootSize();
}

// The platform's size transition and the root view's layout both report a
// new size; the canvas is rebuilt once for each size, on the first report.
void KPMainViewController::followRootSize() {
  if (!isViewLoaded()) return;
  const Size size = view()->bounds().size;
  if (size == lastRootSize_) return;
  // Stored before the rebuild, so a layout it sets off returns at the check above. Going from 390
  // by 844 to 844 by 390, the first report rebuilds and the second finds the sizes equal. With no
  // pages yet there is nothing to rebuild, and the size is simply remembered.
  lastRootSize_ = size;
  if (frontPages_.empty()) return;
  if (plat::ui::ViewController::topMostController().get() != this) rotatePending_ = true;
  rebuildCanvasForSize(size);
}

void KPMainViewController::rebuildCanvasForSize(Size size) {
  // The pages hear of the new size before the canvas changes and again once the buttons, the layer
  // panel, the visualizer and the zoom fit it. The views are made transparent as well as hidden,
  // so that fadeCanvasBackIn has an alpha of 0 to start from. The freezeUI here is matched by the
  // unfreezeUI at the end of that fade, so an early return between them would leave the interface
  // frozen.
  layerVisualizer_.reset();
  for (const auto& page : frontPages_) page->viewWillTransitionToSize(size);
  oZAppCoverView::freezeUI();
  const auto page = currentFrontPage();
  const auto pageView = page ? page->pageView() : nullptr;
  for (const auto& view : {std::static_pointer_cast<View>(imageView_), pageView}) {
    if (!view) continue;
    view->setHidden(true);
    view->setAlpha(0);
  }
  // The platform resizes at once: the transition completes here.
  setButtonLocationForOrientation(oZAppData::getAppData()->currentOrientation());
  placeLayerPanel();
  installNewVisualizer();
  scrollView_->resetZoomAnimated(false);
  if (oZAppData::getAppData()->layerStack().numberOfLayers() > 0) resetZoomForCurrentLayer();
  for (const auto& each : frontPages_) each->viewDidTransitionToSize(size);
  redrawPageView();
  fadeCanvasBackIn();
}

void KPMainViewController::changeOrientationTo(int64_t orientation) {
  // Turns the container in stages: the canvas is hidden now, the turn starts 0.05 s later and the
  // picture returns when the turn has ended. Only 1 counts as portrait; any other value turns the
  // container sideways.
  layerVisualizer_.reset();
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setHidden(true);
  imageView_->setAlpha(0);
  std::weak_ptr<KPMainViewController> weak =
      std::static_pointer_cast<KPMainViewController>(shared_from_this());
  plat::DispatchQueue::main().after(0.05, [weak, orientation] {
    const auto self = weak.lock();
    if (!self) return;
    const Rect b = self->view()->bounds();
    const Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    const bool portrait = orientation == 1;
    // Pages are given 1 for portrait, 4 for orientation 3 and 3 for anything else, so the two
    // landscape numbers arrive swapped.
    for (const auto& page : self->frontPages_) {
      page->willRotateToInterfaceOrientationDuration(portrait ? 1 : (orientation == 3 ? 4 : 3), 0.3);
    }
    // A frame is only well defined without a transform, so a turn left from before is cleared
    // before the new frame is set.
    if (!portrait) self->containerView_->setTransform(plat::AffineTransform{});
    ViewAnimator::animateWithDuration(
        0.3,
        [self, b, centre, portrait, orientation] {
          const auto& container = self->containerView_;
          if (portrait) {
            container->setFrame(b);
            container->setTransform(plat::AffineTransform{});
          } else {
            // The sides are swapped because the quarter turn swaps them back. A view of 390 by 844
            // gives a container of 844 by 390, centred at 422, 195; setCenter then moves it to
            // 195, 422, where the turned container covers the view exactly.
            container->setFrame({b.origin.y, b.origin.x, b.size.height, b.size.width});
            container->setTransform(plat::AffineTransform::rotation(turnFor(orientation)));
          }
          container->setCenter(centre);
          // Placed on the container's new bounds: placing them before the
          // container turns would lay the landscape rows out on the
          // portrait height, below the visible canvas.
          self->setToolbarItemsOrientation(orientation);
          self->setButtonLocationForOrientation(orientation);
          self->installNewVisualizer();
          self->scrollView_->resetZoomAnimated(false);
          self->initZoom();
          // Pages are told a fixed former orientation, 4 after a turn to portrait and 1 otherwise,
          // so the value does not tell which way the screen was really held before.
          for (const auto& page : self->frontPages_)
            page->didRotateFromInterfaceOrientation(portrait ? 4 : 1);
          if (const auto page = self->currentFrontPage()) {
            self->scrollView_->setEnableSingleTouchPan(page->singleTouchPan());
          }
          KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
        },
        [weak](bool) {
          // The page view returns at once and the picture fades in over 0.3 s. The completion
          // holds the controller weakly, so it does nothing once the controller is gone.
          const auto again = weak.lock();
          if (!again) return;
          if (const auto page = again->currentFrontPage(); page && page->pageView())
            page->pageView()->setHidden(false);
          ViewAnimator::animateWithDuration(0.3, [again] { again->imageView_->setAlpha(1); });
          again->redrawPageView();
        });
  });
}
