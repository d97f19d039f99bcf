/*
 * Connects the placement gizmo, the bottom strip, the nudge popup and the history buttons to one
 * KPPlacementEditor, to which it hands the placing, the animation and the recording. setUp builds
 * the gizmo, editor and strip once, while the settings panel and the popup are made on first use.
 * Changes of the stack, tap selections and history steps meet in currentLayerChanged, which
 * reloads the handles, saves the stack and updates the selection. pauseUpdates_ is shared by these
 * paths and holds doRunRenderLoop2 still while the gizmo and the current layer may disagree.
 */
#include "transform/KPTransformFrontPage.h"


#include "classic/KPMainViewController.h"
#include "classic/pages/KPLayerTapSelection.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "transform/KPStepMoveController.h"
#include "transform/KPTransformBottomStrip.h"
#include "transform/YBTransformView.h"
#include "transform/oZTransformSettingsViewController.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;
using plat::Point;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

KPLayerStack& layers() {
  return appData()->layerStack();
}

void setButton(const std::shared_ptr<YBBlurButton>& button, double alpha, bool enabled,
               const char* image = nullptr) {
  if (!button) return;
  button->setAlpha(alpha);
  button->setEnabled(enabled);
  if (image) button->setImageForState(oZUtility::imageNamed(image), ui::ControlStateNormal);
}

}  // namespace

// Construction takes two steps because setUp calls shared_from_this, which works only once a
// shared pointer owns the page.
std::shared_ptr<KPTransformFrontPage> KPTransformFrontPage::create() {
  auto page = KPFrontPage::make<KPTransformFrontPage>();
  page->setUp();
  return page;
}

void KPTransformFrontPage::setUp() {
  const auto self = std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  mTransformView = ui::View::make<YBTransformView>();
  mTransformView->setDelegate(std::static_pointer_cast<YBTransformViewDelegate>(self));
  mTransformView->setBackgroundColor(plat::graphics::Color::clear());
  mTransformView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mTransformView->setUserInteractionEnabled(true);
  const std::weak_ptr<KPTransformFrontPage> weak = self;
  // The editor gets a function, not a scroll view, so the view is looked up through the page's
  // controller at each call and may be null. The page owns the editor, so the function holds the
  // page weakly to avoid a cycle.
  placement_ =
      std::make_shared<KPPlacementEditor>(mTransformView, [weak]() -> std::shared_ptr<oZVirtualScrollView> {
        const auto page = weak.lock();
        const auto controller = page ? page->viewController() : nullptr;
        return controller ? controller->scrollView() : nullptr;
      });
  mBottomStrip = ui::ViewController::make<KPTransformBottomStrip>();
  mBottomStrip->setDelegate(std::static_pointer_cast<KPTransformBottomStripDelegate>(self));
}

std::shared_ptr<ui::View> KPTransformFrontPage::pageView() const {
  return mTransformView;
}

std::shared_ptr<KPPageBottomStrip> KPTransformFrontPage::bottomStrip() const {
  return mBottomStrip;
}

void KPTransformFrontPage::requestRender() const {
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

void KPTransformFrontPage::redrawTransformView() {
  mTransformView->setNeedsDisplay();
}

// ---- Lifecycle

void KPTransformFrontPage::pageDidAppear() {
  if (appData()->viewOnlyLayer()) {
    if (const auto controller = viewController()) controller->toggleViewStack();
  }
  placement_->showCurrentPlacement();
  updateSettingsForCurrentLayer();
  KPFrontPage::pageDidAppear();
}

void KPTransformFrontPage::pageWillDisappear() {
  // The panel is dropped altogether, so the next bottomStripShowSettings makes a new one.
  if (mTransformSettings) {
    mTransformSettings->view()->removeFromSuperview();
    mTransformSettings.reset();
  }
  mBottomStrip->deselectAll();
  layers().serialize();
  KPFrontPage::pageWillDisappear();
}

void KPTransformFrontPage::setupButtons() {
  const auto controller = viewController();
  if (!controller) return;
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  // The row buttons belong to the controller, not to this page. A null target with all event bits
  // set removes every handler, so earlier actions don't fire beside the ones connected below, and
  // calling this twice doesn't make one tap undo two steps.
  for (int index = 0; index < 6; ++index)
    controller->rowButton(index)->removeTargetActionForControlEvents(nullptr, ~0U);
  const auto connect = [&](int index, void (KPTransformFrontPage::*action)()) {
    controller->rowButton(index)->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  setButton(controller->rowButton(0), 1, true, "undo");
  setButton(controller->rowButton(1), 1, true, "redo");
  controller->setHistoryButtonRoles();
  setButton(controller->rowButton(2), 0, false);
  // Buttons 2 to 5 have no action here; alpha 0 hides them and disabling stops their presses.
  for (int index = 3; index < 6; ++index) setButton(controller->rowButton(index), 0, false);
  connect(0, &KPTransformFrontPage::undo);
  connect(1, &KPTransformFrontPage::redo);
  for (int label = 0; label < 3; ++label) controller->rightButtonLabel(label)->setText("");
}

// The pause set here is lifted inside currentLayerChanged, once the handles show the new current
// layer.
void KPTransformFrontPage::layerStackModified() {
  pauseUpdates_ = true;
  currentLayerChanged();
  requestRender();
}

// Starts a pause that finishTurn ends. In between, the gizmo is invisible and doRunRenderLoop2
// can't take its half-turned geometry for a user's change.
void KPTransformFrontPage::prepareForTurn() {
  pauseUpdates_ = true;
  mTransformView->setAlpha(0);
  if (stepMoveController_ && stepMoveController_->isViewLoaded())
    stepMoveController_->view()->removeFromSuperview();
}

// Loads the handles first and only then lifts the pause and shows the gizmo, so stale geometry is
// neither seen nor read. Without a current layer a default oZBlendInfo is loaded. The two
// reordering methods use this too, to make the editor follow the layer's new index.
void KPTransformFrontPage::finishTurn() {
  const auto layer = layers().getCurrentLayer();
  placement_->loadTransformView(layer ? layer->blendInfo() : oZBlendInfo{});
  placement_->followCurrentLayerIndex();
  pauseUpdates_ = false;
  mTransformView->setAlpha(1);
}

void KPTransformFrontPage::stepTakenBack() {
  showCurrentPlacement();
  requestRender();
}

void KPTransformFrontPage::showCurrentPlacement() {
  placement_->showCurrentPlacement();
}

void KPTransformFrontPage::currentLayerChanged() {
  showCurrentPlacement();
  pauseUpdates_ = false;
  layers().serialize();
  if (const auto controller = viewController()) controller->selectCurrentLayerInStackView();
}

void KPTransformFrontPage::updateSettingsForCurrentLayer() {
  placement_->applyTransformSettings();
  // With the lock on but no current layer there is no shape whose ratio could be held, so the
  // ratio is set to 0. This must follow applyTransformSettings to have the last word.
  if (oZSettings::getSettings().aspectLock() && !layers().getCurrentLayer()) mTransformView->aspectRatio = 0;
}

// ---- Recording

void KPTransformFrontPage::transformChanging(YBTransformView& view) {
  placement_->transformChanging(view);
}

void KPTransformFrontPage::transformChanged(YBTransformView&) {
  placement_->transformChanged();
}

// ---- Jumps and their animation

void KPTransformFrontPage::doRunRenderLoop2() {
  // A running animation goes before a dirty gizmo, so a jump isn't mistaken for a drag while it
  // moves the handles.
  if (pauseUpdates_) return;
  if (placement_->blendInfoAnimator()) {
    placement_->runAnimationStep();
  } else if (mTransformView->isDirty) {
    transformChanging(*mTransformView);
  }
}

void KPTransformFrontPage::transformViewDoubleTapped(YBTransformView&) {
  placement_->toggleFit();
}

void KPTransformFrontPage::transformViewRotatedToAngle(YBTransformView&, float angle) {
  placement_->turnTo(angle);
}

// True means the caller must stop, and the user has been told why. A missing layer gives false, so
// callers that need a layer test for it themselves, as flip does.
bool KPTransformFrontPage::refuseHiddenLayer() {
  const auto layer = layers().getCurrentLayer();
  if (!layer || !layer->hidden()) return false;
  oZInfoView::showMessage(L("Current layer is hidden"));
  return true;
}

void KPTransformFrontPage::bottomStripScaleImage() {
  if (refuseHiddenLayer()) return;
  closePanel();
  placement_->fitToCanvas();
}

// ---- Undo and redo

void KPTransformFrontPage::undo() {
  stepUndoRedo(true);
}

void KPTransformFrontPage::redo() {
  stepUndoRedo(false);
}

// The callback may find the page gone, so it holds it weakly. The pause covers the stepHistory
// call and ends when that returns; the callback's currentLayerChanged lifts it as well, so the
// order of the two doesn't matter.
void KPTransformFrontPage::stepUndoRedo(bool undo) {
  if (placement_->isAnimating()) return;
  pauseUpdates_ = true;
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  placement_->stepHistory(undo, [weak](bool placementStep) {
    const auto self = weak.lock();
    if (!self) return;
    self->currentLayerChanged();
    if (const auto controller = self->viewController()) {
      // A placement step leaves the stack's layers as they were, so selecting the current one is
      // enough; other steps refresh the stack view.
      if (placementStep) {
        controller->selectCurrentLayerInStackView();
      } else {
        controller->updateLayerStackView();
      }
    }
  });
  pauseUpdates_ = false;
}

// ---- Nudges

void KPTransformFrontPage::stepMoveClosed() {
  // Ten presses of an arrow make ten moveBy calls of one unit each, and the placement they add up
  // to is recorded here. With no current layer nothing is recorded.
  if (const auto layer = layers().getCurrentLayer()) recordBlendInfo(layer->blendInfo());
}

void KPTransformFrontPage::transformViewLongPressedAtPoint(YBTransformView& view, Point point) {
  if (view.isOnGrip()) return;
  if (!stepMoveController_) {
    stepMoveController_ = ui::ViewController::make<KPStepMoveController>();
    // shared_from_this returns a pointer to a base class unrelated to KPStepMoveDelegate, so the
    // cast has to pass through the page's own type. The popup keeps its delegate weakly, so page
    // and popup don't hold each other.
    stepMoveController_->setDelegate(std::static_pointer_cast<KPStepMoveDelegate>(
        std::static_pointer_cast<KPTransformFrontPage>(shared_from_this())));
  }
  const auto top = oZUtility::topMostController();
  // showAt reads its point in the top-most controller's view, while the press arrives in the
  // gizmo's coordinates. Unconverted, the popup would open off the finger wherever the two origins
  // differ.
  const Point shown = top && top->view() ? view.convertPointToView(point, top->view().get()) : point;
  stepMoveController_->showAt(shown);
}

// ---- Flips

void KPTransformFrontPage::flip(bool horizontal) {
  if (refuseHiddenLayer()) return;
  const auto layer = layers().getCurrentLayer();
  // Flipping rewrites pixels, so a layer without an image is left alone, and an open panel stays
  // open.
  if (!layer || !layer->image()) return;
  closePanel();
  // Exactly one of the two flags is set: flip(true) passes true, false and flip(false) passes
  // false, true.
  KPPlacementEditor::flipCurrentLayer(horizontal, !horizontal, appData()->backgroundQueue());
}

// ---- Panel, strip toggles, taps

bool KPTransformFrontPage::panelShown() const {
  return mTransformSettings && mTransformSettings->isShown();
}

// Returns whether a panel was open and has been closed. transformViewTouched hands this answer to
// the gizmo, so it can tell a touch that dismissed the panel from one that did not.
bool KPTransformFrontPage::closePanel() {
  if (!panelShown()) return false;
  mTransformSettings->showHideSettings();
  mBottomStrip->deselectAll();
  return true;
}

void KPTransformFrontPage::bottomStripShowSettings() {
  if (refuseHiddenLayer()) {
    mBottomStrip->deselectAll();
    return;
  }
  if (!mTransformSettings) mTransformSettings = ui::ViewController::make<oZTransformSettingsViewController>();
  // showHideSettings switches the state, so isShown must be read before it: an open panel means
  // this tap is closing it, and the strip's highlight goes too.
  if (mTransformSettings->isShown()) mBottomStrip->deselectAll();
  mTransformSettings->showHideSettings();
}

bool KPTransformFrontPage::transformViewTouched(YBTransformView&) {
  return closePanel();
}

void KPTransformFrontPage::bottomStripAspectLockChanged() {
  closePanel();
  // The strip has already switched the preference, so this reads the new value and brings the
  // gizmo in line with it.
  updateSettingsForCurrentLayer();
  const bool locked = oZSettings::getSettings().aspectLock();
  oZInfoView::showMessage(L("Aspect") + " " + (locked ? L("Locked") : L("Unlocked")));
}

void KPTransformFrontPage::bottomStripSnapToEdgeChanged() {
  closePanel();
  const bool snap = oZSettings::getSettings().snapToEdge();
  mTransformView->snapToEdges = snap;
  oZInfoView::showMessage(L("Snap to edge") + " " + (snap ? L("ON") : L("OFF")));
}

void KPTransformFrontPage::transformViewTappedTouchesWithEvent(YBTransformView&, const ui::TouchList& touches,
                                                               const ui::Event&) {
  const auto controller = viewController();
  if (!controller) return;
  // The pause lasts until findLayer answers. A negative index means no layer was found: the
  // current one stays and the pause is lifted directly. Index 0 or above becomes current, and
  // currentLayerChanged lifts the pause.
  pauseUpdates_ = true;
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  KPLayerTapSelection::findLayer(*controller, touches, [weak](int index) {
    const auto self = weak.lock();
    if (!self) return;
    if (index < 0) {
      self->pauseUpdates_ = false;
      return;
    }
    // The index must be set first, because currentLayerChanged loads and saves whatever layer is
    // current.
    layers().setCurrentLayerIndex(index);
    self->currentLayerChanged();
  });
}

// ---- Entry test and reordering, which no control sends

bool KPTransformFrontPage::canMoveTo() {
  // Only the classic version needs layers beforehand: with 0 or 1 it refuses and says why, with 2
  // or more it lets the user in.
  if (!appData()->isClassicVersion()) return true;
  const int count = layers().numberOfLayers();
  if (count == 0) {
    oZInfoView::showMessage(L("No image loaded"));
    return false;
  }
  if (count == 1) {
    oZInfoView::showMessage(L("No foreground image"));
    return false;
  }
  return true;
}

void KPTransformFrontPage::bringLayerForward() {
  const int index = layers().currentLayerIndex();
  const int count = layers().numberOfLayers();
  // Layer 0 keeps its place and the top layer has nowhere to go. With four layers, index 1 moves
  // to 2 and 3 stays. With two layers, the only movable one is already on top.
  if (index == 0 || index == count - 1 || count == 2) return;
  layers().moveLayerFromTo(index, index + 1);
  layers().serialize();
  layers().setCurrentLayerIndex(index + 1);
  finishTurn();
  requestRender();
  redrawTransformView();
}

void KPTransformFrontPage::sendLayerBackward() {
  const int index = layers().currentLayerIndex();
  const int count = layers().numberOfLayers();
  // Index 1 stops here because one step lower would displace layer 0; index 2 moves to 1.
  if (index == 0 || index == 1 || count == 2) return;
  layers().moveLayerFromTo(index, index - 1);
  layers().serialize();
  // The current index follows the moved layer, so finishTurn loads the handles for that layer and
  // not for the one that took its old place.
  layers().setCurrentLayerIndex(index - 1);
  finishTurn();
  requestRender();
  redrawTransformView();
}
