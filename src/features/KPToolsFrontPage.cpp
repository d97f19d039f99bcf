/*
 * Runs the tools page of the photo editor: it starts an edit feature picked in the bottom strip,
 * feeds its parameters to the filter, and ends it by applying or cancelling. Starting creates the
 * filter, tool view, toolbar and settings panel in turn, then switches on a timer loop that hands
 * parameter sets from the tool view to the filter. Accept and cancel both stop that loop, drop the
 * tool view and meet in finishFeature, which puts the idle page back. The filter lives in the
 * shared app data and the tool view here, and a feature counts as running only while both exist.
 * The row buttons and undo change meaning with that state and with mask mode.
 */
#include "features/KPToolsFrontPage.h"

#include <algorithm>
#include <cmath>

#include "classic/KPFilterView.h"
#include "classic/KPMainViewController.h"
#include "classic/layers/KPAlphaScan.h"
#include "classic/pages/KPLayerTapSelection.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "core/oZWeakTimer.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionShapeEdit.h"
#include "document/KPActionTextEdit.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "document/KPUndoRedoManager.h"
#include "features/KPEditorToolbar.h"
#include "features/KPFeatureLoop.h"
#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "features/KPToolsBottomStrip.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;

namespace {

// Timers here carry no user info.
const plat::Value kNoUserInfo;
// Positions of the six row buttons. The right button labels are numbered on their own from 0, so
// kRight1 (3) goes with label 0, kRight2 (4) with label 1 and kRight3 (5) with label 2.
constexpr int kLeft1 = 0, kLeft2 = 1, kLeft3 = 2, kRight1 = 3, kRight2 = 4, kRight3 = 5;

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

// Without `enabled` only the alpha changes and the button keeps its enabled state. A null button
// is skipped.
void setButton(const std::shared_ptr<YBBlurButton>& button, double alpha, std::optional<bool> enabled = {}) {
  if (!button) return;
  button->setAlpha(alpha);
  if (enabled) button->setEnabled(*enabled);
}

void setButtonImage(const std::shared_ptr<YBBlurButton>& button, const std::string& name) {
  if (button) button->setImageForState(oZUtility::imageNamed(name), ui::ControlStateNormal);
}

}  // namespace

// Set-up is a separate step because it calls shared_from_this, which needs a shared_ptr that
// already owns the page; a constructor has none yet.
std::shared_ptr<KPToolsFrontPage> KPToolsFrontPage::create() {
  auto page = KPFrontPage::make<KPToolsFrontPage>();
  page->setUp();
  return page;
}

// Covers a page destroyed without pageWillDisappear having run, which would otherwise leave the
// repeating timer scheduled.
KPToolsFrontPage::~KPToolsFrontPage() {
  if (mParamPickTimer) mParamPickTimer->invalidate();
}

void KPToolsFrontPage::setUp() {
  const auto self = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  mBottomStrip = ui::ViewController::make<KPToolsBottomStrip>();
  // The strip keeps its delegate as a weak_ptr, so the page owning the strip makes no ownership
  // cycle.
  mBottomStrip->setDelegate(std::static_pointer_cast<KPToolsBottomStripDelegate>(self));
  filterView_ = ui::View::make<KPFilterView>();
  filterView_->setDelegate(std::static_pointer_cast<KPFilterViewDelegate>(self));
  filterView_->setBackgroundColor(plat::graphics::Color{1, 0, 0, 0});
  filterView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  filterView_->setUserInteractionEnabled(false);
}

std::shared_ptr<ui::View> KPToolsFrontPage::pageView() const {
  return filterView_;
}

std::shared_ptr<KPPageBottomStrip> KPToolsFrontPage::bottomStrip() const {
  return mBottomStrip;
}

// False as soon as either half is missing. During a start the filter is set before the tool view
// exists, and during an accept the tool view goes first while the filter is still needed for the
// apply; neither phase counts as running.
bool KPToolsFrontPage::isRunning() const {
  return mToolView && appData()->currentFilter();
}

void KPToolsFrontPage::requestRender() const {
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// ---- Page hooks

void KPToolsFrontPage::pageDidAppear() {
  KPFrontPage::pageDidAppear();
  filterView_->setNeedsDisplay();
  // A second appearance without a disappearance in between must not leave two loops ticking.
  if (mParamPickTimer) mParamPickTimer->invalidate();
  mParamPickTimer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      kLoopInterval, std::static_pointer_cast<KPToolsFrontPage>(shared_from_this()),
      &KPToolsFrontPage::paramsProcessLoop, kNoUserInfo, true);
}

void KPToolsFrontPage::pageWillDisappear() {
  const auto data = appData();
  // In the classic version index 0 is the background and 1 the foreground. Leaving the page
  // selects the foreground, so a background choice made here does not carry over; with a single
  // layer there is nothing to switch.
  if (data->isClassicVersion()) {
    if (const auto stack = data->getLayerStack(); stack && stack->numberOfLayers() > 1)
      stack->setCurrentLayerIndex(1);
  }
  if (mParamPickTimer) mParamPickTimer->invalidate();
  mParamPickTimer.reset();
}

void KPToolsFrontPage::scrollViewIsZooming() {
  // The overlay is hidden for the length of the zoom, and scrollViewDidZoom asks for a redraw
  // before showing it again. The check skips the write on the repeated calls of one gesture.
  if (filterView_->alpha() > 0) filterView_->setAlpha(0);
  if (mToolView) mToolView->scrollViewZooming();
}

void KPToolsFrontPage::scrollViewDidZoom() {
  filterView_->setNeedsDisplay();
  filterView_->setAlpha(1);
  if (mToolView) mToolView->scrollViewZoomed();
}

bool KPToolsFrontPage::singleTouchPan() {
  // With no tool open one finger may pan, the same setting finishFeature restores on the scroll
  // view.
  return mToolView ? mToolView->enableSingleTouchPan() : true;
}

void KPToolsFrontPage::didRotateFromInterfaceOrientation(int64_t /*orientation*/) {
  const auto controller = viewController();
  if (!isRunning() || !controller) return;
  // The tool view is made the scroll view's target again after a rotation, together with its own
  // pan setting; an idle page needs neither.
  controller->scrollView()->setTargetView(mToolView);
  controller->scrollView()->setEnableSingleTouchPan(mToolView->enableSingleTouchPan());
  mToolView->setNeedsDisplay();
}

void KPToolsFrontPage::layerStackModified() {
  filterView_->setNeedsDisplay();
  requestRender();
}

void KPToolsFrontPage::showLayerFrame() {
  filterView_->setNeedsDisplay();
}

// ---- Buttons

void KPToolsFrontPage::setupButtons() {
  const auto controller = viewController();
  if (!controller) return;
  setButton(controller->rowButton(kLeft1), 1, true);
  setButton(controller->rowButton(kLeft2), 1, true);
  setButton(controller->rowButton(kLeft3), 0, false);
  // Only the alpha is cleared here. setupFGBGButton, called at the end, decides whether the first
  // right button comes back.
  for (int index : {kRight1, kRight2, kRight3}) setButton(controller->rowButton(index), 0);
  setButtonImage(controller->rowButton(kLeft1), "undo");
  setButtonImage(controller->rowButton(kLeft2), "redo");
  controller->setHistoryButtonRoles();
  setButtonImage(controller->rowButton(kRight3), "compareImage");
  connectButtons();
  // Has to precede setupFGBGButton, which writes the first label; clearing afterwards would wipe
  // "Background" or "Foreground".
  for (int label = 0; label < 3; ++label) controller->rightButtonLabel(label)->setText("");
  setupFGBGButton();
}

void KPToolsFrontPage::connectButtons() {
  const auto controller = viewController();
  // The handlers hold the page weakly, so a button that outlives the page calls nothing and does
  // not keep it alive.
  const std::weak_ptr<KPToolsFrontPage> weak = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  const auto connect = [&](int index, void (KPToolsFrontPage::*action)(), uint32_t events) {
    const auto button = controller->rowButton(index);
    button->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        events);
  };
  // Clears the handlers of all targets and events before connecting, so that running the set-up
  // again does not make one tap act twice. It must finish before the connects below, since the
  // last button gets two handlers.
  for (int index = 0; index < 6; ++index)
    controller->rowButton(index)->removeTargetActionForControlEvents(nullptr, ~0U);
  connect(kLeft1, &KPToolsFrontPage::undo, ui::ControlEventTouchUpInside);
  connect(kLeft2, &KPToolsFrontPage::redo, ui::ControlEventTouchUpInside);
  connect(kLeft3, &KPToolsFrontPage::leftButton3Tapped, ui::ControlEventTouchUpInside);
  connect(kRight1, &KPToolsFrontPage::rightButton1Tapped, ui::ControlEventTouchUpInside);
  connect(kRight2, &KPToolsFrontPage::rightButton2Tapped, ui::ControlEventTouchUpInside);
  // Compare works while held: touching down shows the original and letting go shows the edit. The
  // release outside is connected too, or a finger sliding off the button would leave the filter
  // disabled.
  connect(kRight3, &KPToolsFrontPage::showOriginal, ui::ControlEventTouchDown);
  connect(kRight3, &KPToolsFrontPage::showEdited,
          ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
}

void KPToolsFrontPage::setupFGBGButton() {
  const auto controller = viewController();
  const auto data = appData();
  // While a feature runs this button belongs to its filter. The check also covers the late call
  // from the completion of animateToIdleButtons, when a new feature may already have started.
  if (!controller || !data->isClassicVersion() || isRunning()) return;
  const auto stack = data->getLayerStack();
  const auto button = controller->rowButton(kRight1);
  const auto label = controller->rightButtonLabel(0);
  // The switch makes sense only with two layers or more; otherwise button and label are hidden and
  // the button no longer takes taps.
  if (stack && stack->numberOfLayers() > 1) {
    const bool background = stack->currentLayerIndex() == 0;
    setButton(button, 1, true);
    label->setAlpha(1);
    setButtonImage(button, background ? "bgButton" : "fgButton");
    label->setText(background ? L("Background") : L("Foreground"));
  } else {
    setButton(button, 0, false);
    label->setAlpha(0);
  }
}

void KPToolsFrontPage::rightButton1Tapped() {
  if (isRunning()) {
    // The filter is asked first and the tool view only if the filter did not take the press. The
    // numbers passed, 2, 3 and 4 in the three handlers, equal the row positions kLeft3, kRight1
    // and kRight2.
    if (appData()->currentFilter()->customButtonPressed(3) || mToolView->customButtonPressed(3))
      updateCustomButtons();
    return;
  }
  const auto data = appData();
  const auto stack = data->getLayerStack();
  const auto controller = viewController();
  if (!data->isClassicVersion() || !stack || stack->numberOfLayers() < 2 || !controller) return;
  // Swaps the two layers: 1 - 0 = 1 goes from background to foreground, 1 - 1 = 0 goes back. The
  // index must be 0 or 1 here.
  stack->setCurrentLayerIndex(1 - stack->currentLayerIndex());
  // Runs after the swap because it takes the image and text from the stack's current index.
  setupFGBGButton();
  oZInfoView::showMessage(stack->currentLayerIndex() != 0 ? L("Foreground selected")
                                                          : L("Background selected"));
  ui::ViewAnimator::transitionWithView(*controller->rowButton(kRight1), 0.25,
                                       ui::ViewTransition::FlipFromLeft, [] {}, {},
                                       {0, ui::AnimationCurve::EaseIn});
  filterView_->setNeedsDisplay();
  requestRender();
}

void KPToolsFrontPage::leftButton3Tapped() {
  const auto filter = appData()->currentFilter();
  if (!filter || !mToolView) return;
  if (filter->customButtonPressed(2) || mToolView->customButtonPressed(2)) updateCustomButtons();
}

void KPToolsFrontPage::rightButton2Tapped() {
  const auto filter = appData()->currentFilter();
  const auto controller = viewController();
  if (!filter || !mToolView || !controller) return;
  // One button with three uses, tried in order: a custom action of the filter or tool view, then
  // the paint and erase switch if masking is already on, and last the entry into mask mode.
  if (filter->customButtonPressed(4) || mToolView->customButtonPressed(4)) {
    updateCustomButtons();
    return;
  }
  if (isInMaskMode_) {
    appData()->setIsSelectionModeRemove(!appData()->isSelectionModeRemove());
    setMaskButtonImage();
    return;
  }
  // From here until maskViewRemoved, undo and redo go to the mask selection instead of the tool.
  isInMaskMode_ = true;
  mToolView->maskToolsWillStart();
  controller->showSelectionTools();
  ui::ViewAnimator::animateWithDuration(kButtonDuration, [this, controller] {
    // Undo and redo are shown even for a filter without undo support, because in mask mode they
    // step through the selection. maskViewRemoved hides them again for such a filter.
    setButton(controller->rowButton(kLeft1), 1);
    setButton(controller->rowButton(kLeft2), 1);
    setMaskButtonImage();
  });
}

void KPToolsFrontPage::setMaskButtonImage() {
  // Callers must have checked that the controller exists, as rightButton2Tapped does; it is used
  // here unchecked.
  const auto controller = viewController();
  const bool removing = appData()->isSelectionModeRemove();
  setButtonImage(controller->rowButton(kRight2), removing ? "maskingModeRemove" : "maskingModeAdd");
  controller->rightButtonLabel(1)->setText(removing ? L("Erase") : L("Paint"));
}

void KPToolsFrontPage::maskViewRemoved() {
  const auto controller = viewController();
  // Cleared before the early return, so that undo and redo leave the mask selection even when the
  // controller or the tool view is already gone.
  isInMaskMode_ = false;
  if (!controller || !mToolView) return;
  controller->scrollView()->setTargetView(mToolView);
  mToolView->maskToolsDone();
  if (mEditorToolbar) mEditorToolbar->refreshToggleButtonAnimated(false);
  const auto filter = appData()->currentFilter();
  // A filter without undo support had its buttons hidden at the start, and only mask mode brought
  // them back.
  const bool hideUndo = filter && !filter->supportsUndoRedo();
  ui::ViewAnimator::animateWithDuration(kButtonDuration, [controller, hideUndo] {
    setButtonImage(controller->rowButton(kRight2), "editSectionMask");
    controller->rightButtonLabel(1)->setText(L("Mask"));
    if (hideUndo) {
      setButton(controller->rowButton(kLeft1), 0);
      setButton(controller->rowButton(kLeft2), 0);
    }
  });
}

void KPToolsFrontPage::updateCustomButtons() {
  const auto controller = viewController();
  const auto filter = appData()->currentFilter();
  if (!controller || !filter) return;
  // A missing image means the filter has no use for that button, which is then both hidden and
  // disabled.
  const auto show = [&](int index, const std::optional<std::string>& image) {
    const auto button = controller->rowButton(index);
    setButton(button, image ? 1 : 0, image.has_value());
    if (image) setButtonImage(button, *image);
  };
  show(kLeft3, filter->customLeftButton3());
  const auto right1 = filter->customRightButton1();
  show(kRight1, right1);
  controller->rightButtonLabel(0)->setAlpha(right1 ? 1 : 0);
  // With mask support the second right button is the mask button, so the filter's custom image
  // must not replace it. The return also leaves both label texts as they are.
  if (filter->supportsMask()) return;
  show(kRight2, filter->customRightButton2());
  if (const auto label = filter->customRightButton1Label()) controller->rightButtonLabel(0)->setText(*label);
  if (const auto label = filter->customRightButton2Label()) controller->rightButtonLabel(1)->setText(*label);
}

void KPToolsFrontPage::showOriginal() {
  // The current filter stays set and is only bypassed, so showEdited can bring the result back by
  // clearing the flag.
  appData()->setDisableFilter(true);
  requestRender();
}

void KPToolsFrontPage::showEdited() {
  appData()->setDisableFilter(false);
  requestRender();
}

// ---- Undo and redo

void KPToolsFrontPage::undo() {
  const auto controller = viewController();
  // Mask mode is tested first because it is entered while a feature runs, so both conditions can
  // hold at once. Document history is reached only when no feature is running, and only that case
  // needs the page refreshed by afterHistoryStep.
  if (isInMaskMode_ && controller) {
    controller->selectionUndo();
  } else if (isRunning()) {
    mToolView->undo();
  } else if (const auto history = appData()->history()) {
    history->undo();
    afterHistoryStep();
  }
}

void KPToolsFrontPage::redo() {
  const auto controller = viewController();
  if (isInMaskMode_ && controller) {
    controller->selectionRedo();
  } else if (isRunning()) {
    mToolView->redo();
  } else if (const auto history = appData()->history()) {
    history->redo();
    afterHistoryStep();
  }
}

void KPToolsFrontPage::afterHistoryStep() {
  // A history step can change the layers, so the picture, the overlay, the layer list and the
  // foreground button are all brought up to date from the stack.
  requestRender();
  filterView_->setNeedsDisplay();
  if (const auto controller = viewController()) controller->updateLayerStackView();
  setupFGBGButton();
}

// ---- The parameter loop

void KPToolsFrontPage::paramsProcessLoop() {
  // The timer keeps ticking while the page is visible; this flag decides whether a tick does
  // anything. It is set once a feature is fully built and cleared before its apply or cancel.
  if (!loopEnabled_ || !mToolView) return;
  const auto filter = appData()->currentFilter();
  // When nothing is handed over the tick ends here, so the buttons and the toolbar are refreshed
  // only after a successful hand-over.
  if (!filter || !KPFeatureLoop::handOverParams(*mToolView, *filter, mLastRenderTime)) return;
  if (filter->needsUpdateButtons()) {
    // Reset before the update is queued, so that one request leads to one update and a request
    // made later is not lost.
    filter->setNeedsUpdateButtons(false);
    const std::weak_ptr<KPToolsFrontPage> weak =
        std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
    plat::DispatchQueue::main().async([weak] {
      if (const auto self = weak.lock()) self->updateCustomButtons();
    });
  }
  // The toolbar stays disabled until the filter reports a change.
  if (mEditorToolbar) mEditorToolbar->setDisabled(!filter->isDirty());
}

void KPToolsFrontPage::toolSettingsParamsChanging() {
  if (!mToolView) return;
  // The tool view reacts first and publishes last, so what it publishes already includes this
  // change. toolSettingsParamsChanged keeps the same order.
  mToolView->paramsChanging();
  mToolView->setNeedsDisplay();
  mToolView->publishParams();
}

void KPToolsFrontPage::toolSettingsParamsChanged() {
  if (!mToolView) return;
  mToolView->paramsChanged();
  mToolView->setNeedsDisplay();
  mToolView->publishParams();
}

void KPToolsFrontPage::toolSettingsNeedsSync() {
  if (toolSettings_) toolSettings_->syncControls();
}

// ---- Starting a feature

void KPToolsFrontPage::refuseStart(const std::string& toast) {
  // An empty toast means a refusal without a message, used when the caller has already shown one
  // or has none to show.
  if (!toast.empty()) oZInfoView::showMessage(toast);
  const std::weak_ptr<KPToolsBottomStrip> strip = mBottomStrip;
  // The tap selected the feature's cell in the strip; after the delay the selection goes back to
  // the expanded category. The strip is held weakly because it may be gone by then.
  plat::DispatchQueue::main().after(kRefusalReselectDelay, [strip] {
    if (const auto s = strip.lock()) s->selectExpandingCell();
  });
}

bool KPToolsFrontPage::startRefusal(const oZEditFeature& feature) {
  // Returns true when the start is refused, after refuseStart has dealt with the message and the
  // strip. The null check must stay first, since the next two conditions dereference the layer.
  const auto layer = appData()->getCurrentLayer();
  // Without a layer every later check passes and apply would run on nothing.
  if (!layer) {
    refuseStart(L("No image loaded"));
  } else if (layer->hidden()) {
    refuseStart(L("Current layer is hidden"));
  } else if (layer->isAdjustment()) {
    refuseStart(L("Current layer is adjustment"));
  } else if (!KPFeatureLoop::classesRegistered(feature)) {
    refuseStart("");
  } else {
    return false;
  }
  return true;
}

void KPToolsFrontPage::bottomStripFeatureSelected(const oZEditFeature& feature) {
  const auto controller = viewController();
  // The running check comes first, so a tap during a running feature is ignored without a toast;
  // startRefusal has visible effects and must not be called then.
  if (isRunning() || startRefusal(feature)) return;
  // The context menu is off for as long as the feature lives. Each way out has to turn it on
  // again: the missing mask below, and finishFeature for accept and cancel.
  if (controller) controller->setEnableContextMenu(false);
  const auto data = appData();
  const auto filter = feature.createFilter();
  data->setCurrentFilter(filter);
  if (filter->needsMask() && !KPFeatureLoop::layerHasMask(data->getCurrentLayer())) {
    oZInfoView::showMessage(L("Current layer has no mask"));
    // Undoes the steps taken so far, so that no filter stays current without a tool view. The
    // toast is already shown, hence the empty text passed to refuseStart.
    data->setCurrentFilter(nullptr);
    if (controller) controller->setEnableContextMenu(true);
    refuseStart("");
    return;
  }
  tutorialLink_ = feature.tutorialLink();
  const auto self = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  mToolView = feature.createView(filterView_->bounds());
  mToolView->setDelegate(std::static_pointer_cast<KPToolViewDelegate>(self));
  mToolView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mToolView->setBackgroundColor(plat::graphics::Color::clear());
  mToolView->setUserInteractionEnabled(false);
  filterView_->addSubview(mToolView);
  if (controller) {
    controller->scrollView()->setTargetView(mToolView);
    controller->scrollView()->setEnableSingleTouchPan(mToolView->enableSingleTouchPan());
  }
  mEditorToolbar = ui::ViewController::make<KPEditorToolbar>();
  mEditorToolbar->setDelegate(std::static_pointer_cast<KPEditorToolbarDelegate>(self));
  mEditorToolbar->setShowTutorialButton(tutorialLink_.has_value());
  toolSettings_ = feature.createSettings();
  // Defaults are set before the delegate, so any change reported by the reset does not reach this
  // page as if the user had made it.
  toolSettings_->resetDefaultParams();
  toolSettings_->setDelegate(std::static_pointer_cast<KPToolSettingsDelegate>(self));
  filterView_->setDisabledDrawLayerBoundary(true);
  // Kept for the toolbar title, the usage event and the name passed to applyFilter.
  mEditName = feature.displayName();
  showStartedFeature(filter);
}

void KPToolsFrontPage::showStartedFeature(const std::shared_ptr<KPFilterProjector>& filter) {
  const auto controller = viewController();
  if (controller) {
    // The bars may finish sliding in after the feature has ended, so the completion must not keep
    // the panel alive.
    const std::weak_ptr<KPToolSettings> panel = toolSettings_;
    controller->showCustomTopAndBottomBarCompletion(mEditorToolbar->view(), toolSettings_->view(),
                                                    [panel](bool) {
                                                      if (const auto p = panel.lock())
                                                        p->showExtendedSettingsIfRequired();
                                                    });
  }
  // Switched on only now, when filter, tool view, toolbar and panel all exist; a tick uses the
  // first three.
  loopEnabled_ = true;
  if (controller) {
    ui::ViewAnimator::animateWithDuration(kButtonDuration, [this, controller, filter] {
      if (!filter->supportsUndoRedo()) {
        setButton(controller->rowButton(kLeft1), 0);
        setButton(controller->rowButton(kLeft2), 0);
      }
      // The mask button is prepared before updateCustomButtons, which leaves it alone for a filter
      // with mask support.
      if (filter->supportsMask()) {
        setButton(controller->rowButton(kRight2), 1, true);
        setButtonImage(controller->rowButton(kRight2), "editSectionMask");
        controller->rightButtonLabel(1)->setText(L("Mask"));
      }
      updateCustomButtons();
      setButton(controller->rowButton(kRight3), 1, true);
      controller->rightButtonLabel(2)->setText(L("Compare"));
    });
  }
  if (const auto label = mEditorToolbar->toolNameLabel()) label->setText(mEditName);
}

// ---- Ending a feature

bool KPToolsFrontPage::busy() const {
  const auto filter = appData()->currentFilter();
  // Work counts as pending both while the filter is running and while parameter sets still wait in
  // the tool view's queue.
  return (filter && filter->isFilterRunning()) || (mToolView && mToolView->hasParamInQueue());
}

void KPToolsFrontPage::dropToolView() {
  if (mToolView) mToolView->removeFromSuperview();
  // From here on isRunning is false, so callers must read what they need from the tool view first.
  mToolView.reset();
  filterView_->setUserInteractionEnabled(false);
}

void KPToolsFrontPage::toolbarAccept() {
  // A tap while parameters are still being worked off is ignored, not remembered; the user has to
  // tap again.
  if (!isRunning() || busy()) return;
  plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", mEditName}}));
  mToolView->finalizeParams();
  // Stopped after the parameters are finalized and before the apply, so no tick hands over another
  // set in the middle of it.
  loopEnabled_ = false;
  if (const auto controller = viewController()) controller->scrollView()->setTargetView(filterView_);
  // Text and shape editors commit items to the layer instead of running the filter. They drop the
  // tool view and finish the feature on their own path.
  if (mToolView->isTextEditor()) return applyTextEdit();
  if (mToolView->isShapeEditor()) return applyShapeEdit();
  // Held until the apply has run: a tool view's release may reset store
  // values that its filter reads.
  const auto toolView = mToolView;
  dropToolView();
  if (const auto undo = appData()->featureUndoRedoManager()) undo->removeAllUndoRedo();

  const auto filter = appData()->currentFilter();
  const auto layer = appData()->getCurrentLayer();
  bool applied = false;
  // Without an image nothing is applied, but finishFeature still runs, so the user is not left in
  // a half-closed tool.
  if (!layer || !layer->image()) {
    plat::reportInvariant("KPToolsFrontPage::toolbarAccept", "a feature ran without a current layer");
  } else {
    applied = KPFeatureApply::applyFilter(layer, filter, mEditName);
  }
  finishFeature(applied);
}

void KPToolsFrontPage::finishFeature(bool applied) {
  const auto data = appData();
  const auto controller = viewController();
  data->setSelectionTarget(nullptr);
  // Must follow the apply, which still needs the filter, and precede the button reset, because
  // setupFGBGButton does nothing while a feature is running.
  data->setCurrentFilter(nullptr);
  requestRender();
  if (controller) {
    controller->scrollView()->setEnableSingleTouchPan(true);
    // The Tools page is a page with the canvas context menu.
    controller->setEnableContextMenu(true);
  }
  mBottomStrip->selectExpandingCell();
  if (toolSettings_) toolSettings_->settingWillHideWithApply(applied);
  const std::weak_ptr<KPToolsFrontPage> weak = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  // The callback shares ownership of the panel, so settingDidHide can still be called if the page
  // goes away during the animation.
  const auto panel = toolSettings_;
  const auto hidden = [weak, panel](bool) {
    if (panel) panel->settingDidHide();
    // The member is cleared only if it still holds the panel that was hidden. A feature started
    // during the animation has put its own panel there, which must survive.
    if (const auto self = weak.lock(); self && self->toolSettings_ == panel) self->toolSettings_.reset();
  };
  if (controller) {
    controller->hideCustomTopAndBottomBars(hidden);
  } else {
    // With no controller there is no animation to wait for, so the panel's closing steps run at
    // once.
    hidden(true);
  }
  mEditorToolbar.reset();
  // Covers cancel and a failed apply; toolbarAccept and applyItemsEdit empty the feature's undo
  // list themselves.
  if (!applied) {
    if (const auto undo = data->featureUndoRedoManager()) undo->removeAllUndoRedo();
  }
  filterView_->setDisabledDrawLayerBoundary(false);
  animateToIdleButtons();
}

void KPToolsFrontPage::animateToIdleButtons() {
  const auto controller = viewController();
  if (!controller) return;
  const std::weak_ptr<KPToolsFrontPage> weak = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kButtonDuration,
      [controller] {
        setButton(controller->rowButton(kLeft1), 1);
        setButton(controller->rowButton(kLeft2), 1);
        setButton(controller->rowButton(kLeft3), 0, false);
        // Only faded here; whether the button returns as the layer switch is settled in the
        // completion, once the animation is over.
        setButton(controller->rowButton(kRight1), 0);
        setButton(controller->rowButton(kRight2), 0, false);
        setButton(controller->rowButton(kRight3), 0, false);
        // A label a feature showed does not outlive it.
        for (int label = 0; label < 3; ++label) controller->rightButtonLabel(label)->setText("");
      },
      [weak](bool) {
        if (const auto self = weak.lock()) self->setupFGBGButton();
      });
}

void KPToolsFrontPage::toolbarCancel() {
  if (!isRunning()) return;
  const auto filter = appData()->currentFilter();
  // Only a running filter blocks cancelling. Queued parameters do not, unlike in toolbarAccept,
  // since they are about to be thrown away.
  if (filter && filter->isFilterRunning()) return;
  // Cancelling throws the tool's work away: dictionaries still waiting for
  // the loop go with it, so that a loop that stopped handing them over
  // cannot keep the tool open.
  if (const size_t dropped = mToolView->dropQueuedParams())
    plat::logInfo("KPToolsFrontPage: cancel drops {} queued parameter sets of \"{}\"", dropped, mEditName);
  loopEnabled_ = false;
  // The layer gets its items back while the tool view still exists; cleanup and dropToolView
  // follow.
  if (mToolView->isTextEditor()) cancelTextEdits();
  if (mToolView->isShapeEditor()) cancelShapeEdits();
  mToolView->cleanup();
  if (const auto controller = viewController()) controller->scrollView()->setTargetView(filterView_);
  dropToolView();
  finishFeature(false);
}

void KPToolsFrontPage::toolbarToogleViewLayer() {
  const auto controller = viewController();
  if (!controller) return;
  controller->toggleViewStack();
  // Read after the toggle, so the message names the view now shown.
  oZInfoView::showMessage(appData()->viewOnlyLayer() ? L("View current layer") : L("View blended image"));
  if (mToolView) mToolView->setNeedsDisplay();
  filterView_->setNeedsDisplay();
  if (mEditorToolbar) mEditorToolbar->refreshToggleButtonAnimated(true);
}

void KPToolsFrontPage::toolbarOpenTutorialVideo() {
  if (tutorialLink_) oZUtility::openYouTubeURL(*tutorialLink_);
}

// ---- Text and shape paths

void KPToolsFrontPage::applyTextEdit() {
  applyItemsEdit(KPFeatureApply::Items::Text);
}

void KPToolsFrontPage::applyShapeEdit() {
  applyItemsEdit(KPFeatureApply::Items::Shape);
}

void KPToolsFrontPage::applyItemsEdit(KPFeatureApply::Items kind) {
  const auto data = appData();
  const auto layer = data->getCurrentLayer();
  if (!layer || !layer->image()) {
    plat::reportInvariant("KPToolsFrontPage::applyItemsEdit", "an item editor ran without a current layer");
  } else {
    // The edited items come from the tool view, so this has to happen before dropToolView releases
    // it.
    KPFeatureApply::commitItems(
        kind, layer,
        kind == KPFeatureApply::Items::Text ? mToolView->getEditedText() : mToolView->getEditedShapes());
  }
  dropToolView();
  if (const auto undo = data->featureUndoRedoManager()) undo->removeAllUndoRedo();
  finishFeature(true);
}

void KPToolsFrontPage::cancelTextEdits() {
  cancelItemsEdit(KPFeatureApply::Items::Text);
}

void KPToolsFrontPage::cancelShapeEdits() {
  cancelItemsEdit(KPFeatureApply::Items::Shape);
}

void KPToolsFrontPage::cancelItemsEdit(KPFeatureApply::Items kind) {
  const auto layer = appData()->getCurrentLayer();
  if (!layer || !layer->image()) {
    plat::reportInvariant("KPToolsFrontPage::cancelItemsEdit", "an item editor ran without a current layer");
    // Skips only the restoring; toolbarCancel goes on to close the tool.
    return;
  }
  KPFeatureApply::restoreItems(kind, layer);
}

// ---- Layer selection by tap

void KPToolsFrontPage::filterViewTappedWithEvent(const ui::TouchList& touches, const ui::Event& /*event*/) {
  const auto controller = viewController();
  // While a feature runs, taps must not change the layer it is working on.
  if (isRunning() || !controller) return;
  const std::weak_ptr<KPToolsFrontPage> weak = std::static_pointer_cast<KPToolsFrontPage>(shared_from_this());
  KPLayerTapSelection::findLayer(*controller, touches, [weak](int index) {
    const auto self = weak.lock();
    // The result comes through a callback, by which time the page may be gone.
    if (!self) return;
    KPLayerTapSelection::apply(index, self->viewController());
    self->showLayerFrame();
  });
}
