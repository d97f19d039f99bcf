// The classic screen's layer panel (slid in from the right edge), the
// reports of the panel and of the layer operations, and the selection brush
// that tools open over the canvas in place of their own bars.

#include <algorithm>
#include <cmath>

#include "classic/ViewController.h"
#include "classic/layers/KPAlphaScan.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/layers/KPLayerOperations.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "classic/layers/KPSelectionBrushView.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayerStack.h"
#include "features/KPSelectionBottomBar.h"
#include "features/KPSelectionToolbar.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Rect;
using plat::Size;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The level an alpha value has to rise above to count as painted, so that a nearly transparent
// remnant does not pass for a selection.
constexpr uint8_t kSelectionAlphaFloor = 2;

// Takes the rectangle by value, so the caller's stays unchanged. A negative dy moves it up: the
// top bars leave with -kBarSlide and the bottom ones with +kBarSlide.
Rect shifted(Rect rect, double dy) {
  rect.origin.y += dy;
  return rect;
}

// Runs on the main thread: at once there, else queued.
void onMain(const std::shared_ptr<ViewController>& screen, void (ViewController::*work)()) {
  // A caller on the main thread has the work done when this returns; from another thread it is
  // merely queued. The queued form holds the screen weakly and is dropped if the screen has gone.
  if (plat::DispatchQueue::main().isCurrent()) {
    ((*screen).*work)();
    return;
  }
  std::weak_ptr<ViewController> weak = screen;
  plat::DispatchQueue::main().async([weak, work] {
    if (const auto self = weak.lock()) ((*self).*work)();
  });
}

}  // namespace

// ---- Layer panel

Rect ViewController::layerPanelFrame(int width, Size root, double firstRightButtonTop, bool onScreen) {
  // Centres the panel vertically and shrinks it until it clears the buttons. With width 60, height
  // 800 and buttons at 700, h is 408 and the lower edge 400 + 204 = 604, which fits. With buttons
  // at 580 it does not, so h becomes 300 and the edge 550. With height 400 and buttons at 300,
  // even 300 is too tall (edge 350), so h becomes 2 * (300 - 200) = 200, ending exactly at 300.
  const double w = width;
  double h = 7 * w - 12;
  if (root.height / 2 + std::trunc(h / 2) > firstRightButtonTop) h = 5 * w;
  // A window shorter than any device's screen: the panel, centred, ends on
  // the buttons' top edge (its list scrolls), and keeps at least one row.
  if (root.height / 2 + std::trunc(h / 2) > firstRightButtonTop)
    h = std::max(w, 2 * std::floor(firstRightButtonTop - root.height / 2));
  // Off screen, the panel sits just past the right edge at the same height, so the slide is purely
  // horizontal.
  const double x = onScreen ? root.width - w : root.width;
  return {x, root.height / 2 - std::trunc(h / 2), w, h};
}

// Reads the live window size and button position, so it needs the right-hand buttons to exist and
// be laid out. A result kept across a resize is out of date.
Rect ViewController::layerPanelFrameNow(bool onScreen) {
  return layerPanelFrame(KPLayerStackViewer::getWidth(), view()->bounds().size,
                         rightButtons_[0]->frame().origin.y, onScreen);
}

void ViewController::addButtonAction(plat::ui::Button& button, void (ViewController::*action)()) {
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  // The bare pointer names the target, while the handler holds the screen weakly; a shared pointer
  // in it would let a button keep its own screen alive.
  button.addTargetActionForControlEvents(
      this,
      [weak, action](plat::ui::Control&) {
        if (const auto self = weak.lock()) ((*self).*action)();
      },
      plat::ui::ControlEventTouchUpInside);
}

void ViewController::installLayerPanelButton() {
  addButtonAction(*layerStackButton_, &ViewController::showLayerStack);
}

void ViewController::setLayerStackButtonImage(bool shown) {
  if (!oZUtility::imageNamed("layerStackViewer")) return;
  const auto colour =
      shown ? oZSettings::getSettings().getSchemeColorPrimary() : oZSettings::getLightWhiteColor();
  layerStackButton_->setImageForState(oZUtility::imageNamedImageWithColor("layerStackViewer", colour),
                                      plat::ui::ControlStateNormal);
}

// Makes sure the panel is open, and never closes it, although showHideLayers is a toggle: that is
// called just when the panel has no superview. A panel still sliding out counts as on screen and
// is not reopened. The check is made after the delay, on the state found then.
void ViewController::showLayers() {
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  plat::Timer::scheduled(kShowLayersDelay, false, [weak](plat::Timer&) {
    const auto self = weak.lock();
    if (!self) return;
    if (!self->layerStackViewer_ || !self->layerStackViewer_->view()->superview()) self->showHideLayers();
    if (self->layerStackViewer_) self->layerStackViewer_->updateStack();
  });
}

void ViewController::showHideLayers() {
  // A second tap during a slide is ignored. Both completions clear the flag; if one did not, the
  // panel could no longer be opened or closed.
  if (layerStackViewerAnimating_) return;
  layerStackViewerAnimating_ = true;
  const auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  if (!layerStackViewer_) {
    layerStackViewer_ = plat::ui::ViewController::make<KPLayerStackViewer>();
    layerStackViewer_->setDelegate(std::static_pointer_cast<KPLayerStackViewerDelegate>(self));
  }
  const auto panel = layerStackViewer_;
  const auto panelView = panel->view();
  const auto page = currentFrontPage();
  // Whether the view has a superview decides the direction. layerStackVisible_ and the button's
  // colour change as the slide starts, so other code sees the new state before the panel has
  // arrived.
  if (!panelView->superview()) {
    layerStackVisible_ = true;
    setLayerStackButtonImage(true);
    if (page) page->willShowLayerStack();
    // The order matters: the panel is placed past the edge, added and filled with rows, and then
    // moved. Added before it had this frame, it could flash up in a wrong place.
    panelView->setFrame(layerPanelFrameNow(false));
    view()->addSubview(panelView);
    panel->updateStack();
    const Rect shown = layerPanelFrameNow(true);
    ViewAnimator::animateWithDuration(
        kLayerPanelSlide, [panelView, shown] { panelView->setFrame(shown); },
        [self](bool) {
          // The flag has to be cleared before placeLayerPanel, which returns at once while a slide
          // is marked as running. The shared pointer keeps the screen alive until the slide has
          // ended.
          self->layerStackViewerAnimating_ = false;
          // The window may have changed size during the slide.
          self->placeLayerPanel();
        });
    return;
  }
  layerStackVisible_ = false;
  setLayerStackButtonImage(false);
  panel->willClose();
  if (page) page->willHideLayerStack();
  const Rect hidden = layerPanelFrameNow(false);
  ViewAnimator::animateWithDuration(
      kLayerPanelSlide, [panelView, hidden] { panelView->setFrame(hidden); },
      [self, panelView](bool) {
        panelView->removeFromSuperview();
        // The viewer is dropped with its view, so the next opening builds a new one and sets its
        // delegate again. Code elsewhere must allow for layerStackViewer_ being null.
        self->layerStackViewer_.reset();
        self->layerStackViewerAnimating_ = false;
      });
}

// Puts an open panel where the present window size wants it. During a slide it leaves the frame to
// the animation; the completion of the opening slide calls it again to catch up.
void ViewController::placeLayerPanel() {
  if (!layerStackViewer_ || layerStackViewerAnimating_) return;
  const auto panelView = layerStackViewer_->view();
  if (panelView->superview()) panelView->setFrame(layerPanelFrameNow(true));
}

const std::shared_ptr<KPLayerOperations>& ViewController::layerOperations() {
  // Created on first use and kept for the life of the screen, so that every caller gets the same
  // object with this screen as its delegate.
  if (!layerOperations_) {
    layerOperations_ = KPLayerOperations::create();
    layerOperations_->setDelegate(std::static_pointer_cast<KPLayerOperationDelegate>(
        std::static_pointer_cast<ViewController>(shared_from_this())));
  }
  return layerOperations_;
}

void ViewController::reloadLayerPanel() {
  if (layerStackViewer_) layerStackViewer_->updateStack();
}

void ViewController::refreshLayerPanelCurrentRow() {
  if (layerStackViewer_) layerStackViewer_->updateCurrentLayer();
}

void ViewController::updateLayerStackView() {
  onMain(std::static_pointer_cast<ViewController>(shared_from_this()), &ViewController::reloadLayerPanel);
}

void ViewController::stepTakenBack() {
  // Later, on the main loop: the take-back may come from inside a page's own
  // touch handling.
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  plat::DispatchQueue::main().async([weak] {
    const auto self = weak.lock();
    if (!self) return;
    if (const auto page = self->currentFrontPage()) page->stepTakenBack();
  });
}

void ViewController::updateCurrentLayerInStackView() {
  onMain(std::static_pointer_cast<ViewController>(shared_from_this()),
         &ViewController::refreshLayerPanelCurrentRow);
}

void ViewController::selectCurrentLayerInStackView() {
  onMain(std::static_pointer_cast<ViewController>(shared_from_this()),
         &ViewController::refreshLayerPanelCurrentRow);
}

// ---- Reports of the panel and of the layer operations

void ViewController::lsViewLayerStackWillModify() {
  if (const auto page = currentFrontPage()) page->layerStackWillModify();
}

void ViewController::lsViewLayerStackModified() {
  layerStackModified();
}

void ViewController::lsViewCurrentLayerChanged() {
  // With just the current layer in view, the zoom belongs to that layer and has to be fitted again
  // when another is chosen. The page is told afterwards, once the new zoom is in place.
  if (oZAppData::getAppData()->viewOnlyLayer()) resetZoomForCurrentLayer();
  if (const auto page = currentFrontPage()) page->layerStackModified();
}

void ViewController::lsViewLayerStackEditAdjustmentLayer() {
  // The page hears of the change before the view mode switches. The whole stack is brought back
  // before the editor opens, and the current layer is read after that switch.
  if (const auto page = currentFrontPage()) page->layerStackWillModify();
  const auto appData = oZAppData::getAppData();
  if (appData->viewOnlyLayer()) toggleViewStack();
  KPLayerNeighbours::editAdjustmentLayer(appData->getCurrentLayer());
}

void ViewController::lsViewLayerStackWillShowMenu() {
  if (const auto page = currentFrontPage()) page->willShowLayerStackMenu();
}

void ViewController::lsViewLayerStackWillEditLayer() {
  if (const auto page = currentFrontPage()) page->willEditCurrentLayer();
}

void ViewController::loLayerStackWillModify() {
  // The operations change the stack from outside the panel, so the panel has to be told as well as
  // the page. The lsView reports come from the panel itself and skip this step;
  // loLayerStackModified follows the same rule.
  if (layerStackViewer_) layerStackViewer_->layerStackWillModifyOutside();
  if (const auto page = currentFrontPage()) page->layerStackWillModify();
}

void ViewController::loLayerStackModified() {
  if (layerStackViewer_) layerStackViewer_->layerStackModifiedOutside();
  layerStackModified();
}

// ---- Selection brush

void ViewController::showSelectionTools() {
  auto brush = KPLayerNeighbours::makeSelectionView(imageView_->frame());
  // Without a usable brush the method leaves before it has touched anything, so the page and its
  // bars stay as they were.
  if (!brush || !brush->view()) return;
  const auto page = currentFrontPage();
  // The page's view gives up its place above the image to the brush but is not destroyed;
  // removeSelectionTools puts it back.
  if (page && page->pageView()) page->pageView()->removeFromSuperview();
  selectionView_ = std::move(brush);
  const auto brushView = selectionView_->view();
  brushView->setFrame(imageView_->frame());
  brushView->setUserInteractionEnabled(false);
  scrollView_->setTargetView(brushView);
  // One finger paints; two move the canvas.
  scrollView_->setEnableSingleTouchPan(false);
  containerView_->insertSubviewAboveSubview(brushView, imageView_);

  const auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  selectionToolbar_ = plat::ui::ViewController::make<KPSelectionToolbar>();
  selectionToolbar_->setDelegate(std::static_pointer_cast<KPSelectionToolbarDelegate>(self));
  selectionBottomBar_ = plat::ui::ViewController::make<KPSelectionBottomBar>();
  selectionBottomBar_->setSelectionView(selectionView_);

  const auto top = selectionToolbar_->view();
  const auto bottom = selectionBottomBar_->view();
  // The new bar takes the exact place of the tool's bar when there is one, and otherwise fills its
  // container. The container's bounds are used, not its frame, because the bar becomes its
  // subview.
  const Rect topPlace = tmpTopBar_ ? tmpTopBar_->frame() : topAnimatingContainer_->bounds();
  const Rect bottomPlace = bottomContainer_->bounds();
  // Both bars start one slide's distance outside their place and transparent, so the animation has
  // somewhere to bring them in from.
  top->setFrame(shifted(topPlace, -kBarSlide));
  top->setAlpha(0);
  topAnimatingContainer_->addSubview(top);
  bottom->setFrame(shifted(bottomPlace, kBarSlide));
  bottom->setAlpha(0);
  bottomContainer_->addSubview(bottom);
  const auto oldTop = tmpTopBar_;
  const auto oldBottom = tmpBottomBar_;
  ViewAnimator::animateWithDurationDelayOptions(kBarDuration, {0, plat::ui::AnimationCurve::EaseIn}, [=] {
    // The tool's own bars are moved out and faded but stay in the view tree, so hideSelectionTools
    // can bring the same ones back with their state.
    if (oldTop) {
      oldTop->setFrame(shifted(oldTop->frame(), -kBarSlide));
      oldTop->setAlpha(0);
    }
    if (oldBottom) {
      oldBottom->setFrame(shifted(oldBottom->frame(), kBarSlide));
      oldBottom->setAlpha(0);
    }
    top->setFrame(topPlace);
    top->setAlpha(1);
    bottom->setFrame(bottomPlace);
    bottom->setAlpha(1);
  });
}

void ViewController::hideSelectionTools() {
  // Does nothing unless both bars are there, so a cancel or accept that arrives after removal is
  // harmless.
  if (!selectionToolbar_ || !selectionBottomBar_) return;
  const auto top = selectionToolbar_->view();
  const auto bottom = selectionBottomBar_->view();
  const auto oldTop = tmpTopBar_;
  const auto oldBottom = tmpBottomBar_;
  const auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  ViewAnimator::animateWithDurationDelayOptions(
      kBarDuration, {0, plat::ui::AnimationCurve::EaseIn},
      [=] {
        if (oldTop) {
          // The old bar takes over the selection bar's frame, so this has to come before that bar
          // is shifted away. In the opposite order the old top bar would end up kBarSlide too
          // high.
          oldTop->setFrame(top->frame());
          oldTop->setAlpha(1);
        }
        if (oldBottom) {
          oldBottom->setFrame(bottom->frame());
          oldBottom->setAlpha(1);
        }
        top->setFrame(shifted(top->frame(), -kBarSlide));
        top->setAlpha(0);
        bottom->setFrame(shifted(bottom->frame(), kBarSlide));
        bottom->setAlpha(0);
      },
      [self](bool) { self->removeSelectionTools(); });
}

// Takes the brush and its bars off the screen, then gives the canvas back to the page. Each field
// is tested by itself, so a partly built set of tools can be removed too.
void ViewController::removeSelectionTools() {
  if (selectionToolbar_) selectionToolbar_->view()->removeFromSuperview();
  if (selectionBottomBar_) selectionBottomBar_->view()->removeFromSuperview();
  if (selectionView_) selectionView_->view()->removeFromSuperview();
  selectionToolbar_.reset();
  selectionBottomBar_.reset();
  selectionView_.reset();
  const auto page = currentFrontPage();
  if (!page) return;
  if (const auto pageView = page->pageView()) {
    // The page's view returns to its place directly above the image and becomes the scroll view's
    // target again in place of the brush.
    containerView_->insertSubviewAboveSubview(pageView, imageView_);
    scrollView_->setTargetView(pageView);
  }
  // Painting had turned one-finger panning off. It is not simply turned on again: the page
  // decides. The page is told last, when its view and touch settings are back.
  scrollView_->setEnableSingleTouchPan(page->singleTouchPan());
  page->maskViewRemoved();
}

void ViewController::selectionToolbarCancel() {
  // Reverting comes first because the brush view, which holds the earlier selection, is dropped
  // when the slide that follows ends.
  if (selectionView_) selectionView_->revertToOldTarget();
  hideSelectionTools();
}

void ViewController::selectionToolbarAccept() {
  const auto appData = oZAppData::getAppData();
  // A selection with nothing painted in it would select nothing at all.
  if (!KPAlphaScan::anyAlphaAbove(appData->selectionTarget(), kSelectionScanDim, kSelectionAlphaFloor))
    appData->setSelectionTarget(nullptr);
  hideSelectionTools();
}

// Undo and redo may still be tapped while the bars slide away; once the brush has been removed
// they do nothing.
void ViewController::selectionUndo() {
  if (selectionView_) selectionView_->undo();
}

void ViewController::selectionRedo() {
  if (selectionView_) selectionView_->redo();
}
