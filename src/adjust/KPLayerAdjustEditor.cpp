/*
 * Runs one adjustment editing session at a time over either the classic or the Kova screen. The
 * class operations refuse while a session is open and otherwise hand over to beginAdd or beginEdit
 * on a shared instance, which mark the session active and present the panel. Panel changes pass
 * through updateLayerFromPanel into the current layer and request a render. applyEdit saves the
 * layer and records a history step, while cancelEdit removes or restores it; both clear the active
 * flag before closing. The delegate hears of the closing when its animation has finished.
 */
#include "adjust/KPLayerAdjustEditor.h"

#include "adjust/KPAdjustBalanceSettings.h"
#include "adjust/KPAdjustBrightnessSettings.h"
#include "adjust/KPAdjustColorMapSettings.h"
#include "adjust/KPAdjustColorSettings.h"
#include "adjust/KPAdjustCurveSettings.h"
#include "adjust/KPAdjustEffectSettings.h"
#include "adjust/KPAdjustExposureSettings.h"
#include "adjust/KPAdjustGradientLSettings.h"
#include "adjust/KPAdjustGradientLView.h"
#include "adjust/KPAdjustGrainSettings.h"
#include "adjust/KPAdjustInvertSettings.h"
#include "adjust/KPAdjustLevelsSettings.h"
#include "adjust/KPAdjustMixerSettings.h"
#include "adjust/KPAdjustPosterizeSettings.h"
#include "adjust/KPAdjustSaturationSettings.h"
#include "adjust/KPAdjustSelectiveSettings.h"
#include "adjust/KPAdjustThresholdSettings.h"
#include "adjust/KPAdjustVignetteSettings.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "classic/KPMainViewController.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLayerAdjust.h"
#include "document/KPAddLayerAction.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPEditorToolbar.h"
#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorPicker.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;

namespace {

// Every event bit is set, so removing actions with this mask covers whichever events they were
// added for.
constexpr uint32_t kAllEvents = ~0u;

// Tells the screen that asked for an adjustment layer when the editor has gone.
class ClosedNotice : public KPLayerAdjustEditorDelegate {
 public:
  explicit ClosedNotice(std::function<void()> closed) : closed_(std::move(closed)) {}
  void adjustEditorClosed() override {
    if (closed_) closed_();
  }

 private:
  std::function<void()> closed_;
};

// The instance outlives a session and is used again for the next one, so whether a panel is open
// is kept in a flag of its own.
struct EditorState {
  std::shared_ptr<KPLayerAdjustEditor> instance;
  bool active = false;
  // The editor holds its delegate weakly; a notice made for a link lives here.
  std::shared_ptr<KPLayerAdjustEditorDelegate> linkNotice;
};

EditorState& state() {
  static plat::ProcessCache<EditorState> shared;
  return *shared;
}

template <class Panel>
std::shared_ptr<KPToolSettings> panel() {
  return ui::ViewController::make<Panel>();
}

// The plain panel of kinds without a panel of their own here.
class KPPlainToolSettings : public KPToolSettings {
 protected:
  KPPlainToolSettings() = default;
};

class KPPlainToolView : public KPToolView {
 protected:
  KPPlainToolView() { setBackgroundColor(plat::graphics::Color::clear()); }
};

// Gives null when the current screen is not the classic one, so callers must check the result.
std::shared_ptr<KPMainViewController> classicController() {
  return std::dynamic_pointer_cast<KPMainViewController>(
      KPDataUIInterface::getDataUIInterface()->viewController());
}

std::shared_ptr<KPKovaViewController> kovaController() {
  return std::dynamic_pointer_cast<KPKovaViewController>(
      KPDataUIInterface::getDataUIInterface()->viewController());
}

bool kovaInterface() {
  return oZSettings::getSettings().useKovaUI();
}

// An index of -1, or one equal to the number of pages, gives null instead of reading outside the
// list.
std::shared_ptr<KPFrontPage> currentPage(const KPMainViewController& controller) {
  const auto& pages = controller.frontPages();
  const int index = controller.currentPage();
  return index >= 0 && size_t(index) < pages.size() ? pages[size_t(index)] : nullptr;
}

}  // namespace

// ---- Class operations

void KPLayerAdjustEditor::addWithTypeDelegate(uint64_t type,
                                              const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate) {
  // One instance holds the saved parameters, button states and delegate of the open session.
  // Starting a second session would overwrite what the first needs to restore the screen.
  if (isEditorActive()) {
    plat::logWarning("An adjustment panel is open; adding another adjustment layer is refused");
    return;
  }
  // Must be owned by a shared pointer, because opening a panel calls shared_from_this.
  if (!state().instance) state().instance = std::make_shared<KPLayerAdjustEditor>();
  state().instance->beginAdd(type, delegate);
}

// The layer given must also be the current layer of the app data: panel updates, apply, cancel and
// compare all look up the current layer and not this one.
void KPLayerAdjustEditor::editWithLayerDelegate(
    const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate) {
  if (isEditorActive()) {
    plat::logWarning("An adjustment panel is open; editing another adjustment layer is refused");
    return;
  }
  // beginEdit uses the adjustment without checking it again, so a layer without one has to be
  // turned away here.
  if (!layer || !layer->getAdjustment()) {
    plat::logWarning("Only an adjustment layer can be edited in the adjustment editor");
    return;
  }
  if (!state().instance) state().instance = std::make_shared<KPLayerAdjustEditor>();
  state().instance->beginEdit(layer, delegate);
}

bool KPLayerAdjustEditor::isEditorActive() {
  return state().active;
}

std::shared_ptr<KPLayerAdjustEditor> KPLayerAdjustEditor::shared() {
  return state().instance;
}

// Drops the instance, the active flag and the link notice together. It does not close an open
// panel or put the screen's settings back.
void KPLayerAdjustEditor::releaseShared() {
  state() = EditorState{};
}

void KPLayerAdjustEditor::installLinks() {
  KPLayerNeighbours::setAdjustSelectorPresenter([](std::weak_ptr<KPLayerAdjustSelectorDelegate> delegate) {
    KPLayerAdjustSelector::slideInDelegateCompletion(delegate.lock(), {});
  });
  KPLayerNeighbours::setAdjustLayerAdder([](uint64_t type, std::function<void()> closed) {
    // Leaves before linkNotice is replaced. The open session may hold the present notice weakly,
    // and replacing it would destroy the notice and lose that session's closing call.
    if (isEditorActive()) return addWithTypeDelegate(type, nullptr);
    // Stored before the call because the editor keeps just a weak reference; a notice held by
    // nobody else would be gone before the panel closes.
    state().linkNotice = std::make_shared<ClosedNotice>(std::move(closed));
    addWithTypeDelegate(type, state().linkNotice);
  });
  KPLayerNeighbours::setAdjustEditorOpener(
      [](const std::shared_ptr<KPLayer>& layer) { editWithLayerDelegate(layer, nullptr); });
  KPLayerNeighbours::setAdjustEditorActive([] { return isEditorActive(); });
}

// Makes a fresh panel and tool view on each call. A kind outside 1 to 17 gets the plain panel, so
// settings and view are both filled in for whatever kind is asked for.
KPLayerAdjustEditor::UIInfo KPLayerAdjustEditor::settingsPanelFor(uint64_t type) {
  UIInfo info;
  switch (type) {
    case 1:
      info.settings = panel<KPAdjustBrightnessSettings>();
      break;
    case 2:
      info.settings = panel<KPAdjustExposureSettings>();
      break;
    case 3:
      info.settings = panel<KPAdjustSaturationSettings>();
      break;
    case 4:
      info.settings = panel<KPAdjustCurveSettings>();
      break;
    case 5:
      info.settings = panel<KPAdjustLevelsSettings>();
      break;
    case 6:
      info.settings = panel<KPAdjustBalanceSettings>();
      break;
    case 7:
      info.settings = panel<KPAdjustMixerSettings>();
      break;
    case 8:
      info.settings = panel<KPAdjustEffectSettings>();
      break;
    case 9:
      info.settings = panel<KPAdjustPosterizeSettings>();
      break;
    case 10:
      info.settings = panel<KPAdjustThresholdSettings>();
      break;
    case 11:
      info.settings = panel<KPAdjustInvertSettings>();
      break;
    case 12:
      info.settings = panel<KPAdjustColorMapSettings>();
      break;
    case 13:
      info.settings = panel<KPAdjustGrainSettings>();
      break;
    case 14:
      info.settings = panel<KPAdjustVignetteSettings>();
      break;
    case 15:
      info.settings = panel<KPAdjustColorSettings>();
      break;
    case 16:
      info.settings = panel<KPAdjustGradientLSettings>();
      break;
    case 17:
      info.settings = panel<KPAdjustSelectiveSettings>();
      break;
    default:
      info.settings = panel<KPPlainToolSettings>();
      break;
  }
  // Kind 16 is the one with a tool view of its own over the canvas; the others get an empty, clear
  // one so that the presenting code can treat them alike.
  if (type == 16) {
    info.view = ui::View::make<KPAdjustGradientLView>();
  } else {
    info.view = ui::View::make<KPPlainToolView>();
  }
  return info;
}

// ---- Opening

void KPLayerAdjustEditor::beginAdd(uint64_t type,
                                   const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate) {
  std::shared_ptr<ui::View> canvas;
  std::shared_ptr<oZVirtualScrollView> scroll;
  if (kovaInterface()) {
    if (const auto kova = kovaController()) {
      canvas = kova->imageView();
      scroll = kova->scrollView();
    }
  } else if (const auto classic = classicController()) {
    canvas = classic->imageView();
    scroll = classic->scrollView();
  }
  // Checked before the layer is made, so a refusal leaves the layer stack untouched.
  if (!canvas || !scroll) {
    plat::logWarning("No editor screen with a canvas: the adjustment layer is not added");
    return;
  }
  const auto appData = oZAppData::getAppData();
  // The new layer needs a free place: with a maximum of 10, a stack that already holds 10 is
  // refused and the user is told.
  if (appData->getLayerStack()->numberOfLayers() >= appData->maxNumLayerSupported()) {
    oZInfoView::showMessage(L(kMaximumLayersMessage));
    return;
  }
  const auto layer = addAdjustmentLayer(type, *canvas, *scroll);
  if (!layer) return;
  // Set after the layer exists, since a failed add must not leave the editor marked as open and
  // block later sessions.
  state().active = true;
  isAddingLayer_ = true;
  delegate_ = delegate;
  // Paired with leaveEditMode, which applyEdit and cancelEdit call when the session ends.
  layer->getAdjustment()->enterEditMode();
  openPanel(layer);
}

// Unlike beginAdd, this leaves the layer stack alone. Clearing isAddingLayer_ makes cancel restore
// the old attributes instead of removing the layer, and makes apply record a change instead of an
// addition.
void KPLayerAdjustEditor::beginEdit(const std::shared_ptr<KPLayer>& layer,
                                    const std::shared_ptr<KPLayerAdjustEditorDelegate>& delegate) {
  state().active = true;
  isAddingLayer_ = false;
  delegate_ = delegate;
  layer->getAdjustment()->enterEditMode();
  openPanel(layer);
}

std::shared_ptr<KPLayer> KPLayerAdjustEditor::addAdjustmentLayer(uint64_t type, const ui::View& canvasView,
                                                                 const oZVirtualScrollView& scrollView) {
  const auto stack = oZAppData::getAppData()->getLayerStack();
  auto layer = KPLayer::initWithAdjustmentTypeBaseSize(type, stack->baseSize());
  if (!layer) {
    plat::logError("No adjustment layer of kind {} can be made", type);
    return nullptr;
  }
  layer->activateAdjustParams();
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.alpha = 1;
  placement.blendMode = 0;
  layer->setBlendInfo(placement);
  stack->addLayer(layer);
  // Selects the last layer, index 4 in a stack of 5. The rest of the session relies on this,
  // because it works on the current layer.
  stack->setCurrentLayerIndex(stack->numberOfLayers() - 1);
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  if (const auto visualizer = canvas->layerVisualizer()) {
    // A Metal canvas reports its size through viewBounds; another kind of view falls back to its
    // ordinary bounds.
    const auto* metalView = dynamic_cast<const KPMetalImageView*>(&canvasView);
    const plat::Size frame = metalView ? metalView->viewBounds().size : canvasView.bounds().size;
    visualizer->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(
        stack->baseSize(), frame, scrollView.zoomScale(), scrollView.contentOffset());
  }
  canvas->setNeedsRender(true);
  return layer;
}

void KPLayerAdjustEditor::openPanel(const std::shared_ptr<KPLayer>& layer) {
  if (kovaInterface()) {
    presentKovaPanel(layer);
  } else {
    presentClassicPanel(layer);
  }
}

// The toolbar, the panel and the tool view for the layer's kind, wired to
// this editor.
void KPLayerAdjustEditor::makePanel(const std::shared_ptr<KPLayer>& layer) {
  const auto adjust = layer->getAdjustment();
  // The toolbar, panel and tool view each take the editor as their delegate, under a different
  // interface.
  const auto self = shared_from_this();
  currentUIInfo_ = settingsPanelFor(adjust->type());
  toolbar_ = ui::ViewController::make<KPEditorToolbar>();
  toolbar_->setDelegate(std::static_pointer_cast<KPEditorToolbarDelegate>(self));
  toolbar_->setDisableToggleButton(true);
  bottomBar_ = currentUIInfo_->settings;
  bottomBar_->setDelegate(std::static_pointer_cast<KPToolSettingsDelegate>(self));
  // updateLayerFromPanel later fetches the adjustment back from the panel, so it has to be set
  // before the panel can report a change.
  bottomBar_->setAdjust(adjust);
  currentUIInfo_->view->setDelegate(std::static_pointer_cast<KPToolViewDelegate>(self));
}

void KPLayerAdjustEditor::presentClassicPanel(const std::shared_ptr<KPLayer>& layer) {
  const auto controller = classicController();
  if (!controller || !layer->getAdjustment()) return;
  // Taken before the panel can change anything. cancelEdit puts these attributes back, and
  // applyEdit stores them as the earlier state of the history step.
  originalParams_ = layer->attributes();
  // The buttons' look must be recorded before the animation below alters it. A missing button gets
  // placeholder values, which closing skips because it checks for the button again.
  for (int i = 0; i < 6; ++i) {
    const auto button = controller->rowButton(i);
    originalButtonsAlphas_[size_t(i)] = button ? button->alpha() : 0;
    originalButtonsEnabled_[size_t(i)] = button ? button->isEnabled() : true;
  }
  ui::ViewAnimator::animateWithDuration(kChromeAnimation, [self = shared_from_this(), controller] {
    self->setUpClassicCompareButton(*controller);
  });
  makePanel(layer);
  originalContextMenuEnabled_ = controller->enableContextMenu();
  controller->setEnableContextMenu(false);
  if (oZAppData::getAppData()->viewOnlyLayer()) controller->toggleViewStack();
  if (const auto page = currentPage(*controller); page && page->pageView()) {
    // Kept so that closing can put back the page's own setting, which need not have been true.
    originalUserInteractionEnabled_ = page->pageView()->isUserInteractionEnabled();
    page->pageView()->setAlpha(0);
    page->pageView()->setUserInteractionEnabled(false);
  }
  const auto& toolView = currentUIInfo_->view;
  toolView->setFrame(controller->containerView()->bounds());
  controller->containerView()->addSubview(toolView);
  // The tool view takes no touches itself; it is handed to the scroll view as the target view
  // instead.
  toolView->setUserInteractionEnabled(false);
  const auto& scroll = controller->scrollView();
  originalUserSingleTouchPanEnabled_ = scroll->enableSingleTouchPan();
  // The old target must be read before setTargetView replaces it, as closeClassicPanel hands it
  // back.
  originalTargetView_ = scroll->targetView();
  scroll->setTargetView(toolView);
  scroll->setEnableSingleTouchPan(layer->getAdjustment()->allowSingleTouchPan());
  // The completion holds the panel itself and not the editor's member, so the panel stays alive
  // until the bars are in place.
  controller->showCustomTopAndBottomBarCompletion(
      toolbar_->view(), bottomBar_->view(),
      [settings = bottomBar_](bool) { settings->showExtendedSettingsIfRequired(); });
  showToolName(layer->getAdjustment()->type());
}

void KPLayerAdjustEditor::setUpClassicCompareButton(KPMainViewController& controller) {
  // Buttons 0 to 2 are hidden and disabled, 3 and 4 are just hidden, and 5 is shown with the
  // compare picture.
  for (int i = 0; i < 6; ++i) {
    const auto button = controller.rowButton(i);
    if (!button) continue;
    if (i < 3) {
      button->setAlpha(0);
      button->setEnabled(false);
    } else if (i < 5) {
      button->setAlpha(0);
    } else {
      button->setAlpha(1);
      button->setEnabled(true);
      button->setImageForState(oZUtility::imageNamed("compareImage"), 0);
    }
    // Takes off the actions the button had before, so that pressing compare does not also trigger
    // its usual function.
    button->removeTargetActionForControlEvents(nullptr, kAllEvents);
  }
  const auto compare = controller.rowButton(kCompareButton);
  if (!compare) return;
  // The button keeps the actions below, so they hold the editor weakly and do not prolong its
  // life.
  std::weak_ptr<KPLayerAdjustEditor> weakSelf = shared_from_this();
  compare->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->hideCurrentLayer();
      },
      ui::ControlEventTouchDown);
  // Release is handled both inside and outside the button; otherwise sliding the finger off would
  // leave the layer hidden.
  compare->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->showCurrentLayer();
      },
      ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
  if (const auto& label = controller.rightButtonLabel(2)) {
    label->setText(L("Compare"));
    label->setAlpha(1);
  }
}

void KPLayerAdjustEditor::presentKovaPanel(const std::shared_ptr<KPLayer>& layer) {
  const auto controller = kovaController();
  if (!controller || !layer->getAdjustment()) return;
  const auto scroll = controller->scrollView();
  // Without a scroll view a placeholder is stored, which closeKovaPanel never applies unless a
  // scroll view is there by then.
  originalUserSingleTouchPanEnabled_ = scroll ? scroll->enableSingleTouchPan() : true;
  originalParams_ = layer->attributes();
  makePanel(layer);
  controller->setEnableContextMenu(false);
  const auto& toolView = currentUIInfo_->view;
  if (scroll) {
    scroll->setTargetView(toolView);
    scroll->setEnableSingleTouchPan(layer->getAdjustment()->allowSingleTouchPan());
  }
  if (oZAppData::getAppData()->viewOnlyLayer()) controller->toggleViewStack();
  toolView->setUserInteractionEnabled(false);
  KPContextButtonSet buttons;
  // The handlers compare this number, so presses from another button set do not hide or show the
  // layer.
  buttons.ID = kContextButtonSetID;
  buttons.delegate = std::static_pointer_cast<KPContextButtonDelegate>(shared_from_this());
  buttons.right[2] = {"compareImage", L("Compare"), std::nullopt};
  // This push and the one of the screen layer below are each matched by a pop in closeKovaPanel; a
  // new push here needs its own pop there.
  controller->pushContextButtonsAnimated(std::move(buttons), true);
  KPScreenUILayer chrome{toolbar_, toolView, bottomBar_, true, true, false};
  controller->pushUILayerAnimatedCompletion(
      std::move(chrome), true, [settings = bottomBar_] { settings->showExtendedSettingsIfRequired(); });
  showToolName(layer->getAdjustment()->type());
}

void KPLayerAdjustEditor::showToolName(uint64_t type) {
  // The bar's views load with its view, which the screen may not have asked for yet.
  toolbar_->view();
  if (const auto label = toolbar_->toolNameLabel()) label->setText(KPLayerAdjust::nameForType(type));
}

// ---- While open

void KPLayerAdjustEditor::updateLayerFromPanel() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // The bar is missing until makePanel has run, and there may be no current layer; in either case
  // there is nothing to update.
  if (!layer || !bottomBar_ || !bottomBar_->adjust()) return;
  // The layer takes over the panel's adjustment before the render is requested, so the canvas
  // shows the new values.
  layer->updateAdjust(*bottomBar_->adjust());
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// Comparing works by hiding the layer while the button is held, which shows the picture without
// the adjustment. showCurrentLayer is the counterpart on release.
void KPLayerAdjustEditor::hideCurrentLayer() {
  if (const auto layer = oZAppData::getAppData()->getCurrentLayer()) layer->setHidden(true);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

void KPLayerAdjustEditor::showCurrentLayer() {
  if (const auto layer = oZAppData::getAppData()->getCurrentLayer()) layer->setHidden(false);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// The Kova screen reports presses through these three handlers, where the classic button has
// actions; both lead to the same hide and show calls.
void KPLayerAdjustEditor::contextButtonTouchedDown(int64_t button, int64_t setID) {
  if (button == kCompareButton && setID == kContextButtonSetID) hideCurrentLayer();
}

void KPLayerAdjustEditor::contextButtonTapped(int64_t button, int64_t setID) {
  if (button == kCompareButton && setID == kContextButtonSetID) showCurrentLayer();
}

// Needed as well as the tap handler, so that a finger lifted elsewhere brings the layer back.
void KPLayerAdjustEditor::contextButtonReleasedOutside(int64_t button, int64_t setID) {
  if (button == kCompareButton && setID == kContextButtonSetID) showCurrentLayer();
}

// ---- Apply and cancel

void KPLayerAdjustEditor::applyEdit() {
  // Makes a repeated apply harmless, as the flag is already cleared while the panel is still
  // animating away.
  if (!isEditorActive()) return;
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  const auto layer = appData->getCurrentLayer();
  if (!layer) return;
  // The layer is written before the stack, and the stack is written just when that worked, so this
  // call does not save a stack naming a layer that failed to write.
  const bool written = layer->serialize();
  // Read straight away, before another file operation on this thread can replace the message.
  const std::string failure = written ? std::string() : plat::AtomicFile::lastFailureOnThisThread();
  if (written) stack->serialize();
  if (!layer->getAdjustment()) return;
  std::shared_ptr<KPAction> action;
  // An added layer is recorded as an addition; an edited one as a pair of attribute sets, before
  // and after.
  if (isAddingLayer_) {
    action = std::make_shared<KPAddLayerAction>(*layer);
  } else {
    action = std::make_shared<KPActionLayerAdjust>(*layer, originalParams_, layer->attributes());
  }
  // Only a written layer enters the history here. After a failure the same action goes to
  // takeBackUnwrittenStep once closing has begun.
  if (written) {
    appData->markIfCurrentSesionNotInternal();
    appData->history()->addAction(action);
  }
  layer->getAdjustment()->leaveEditMode();
  // Cleared before the panel is told and closed, so a delegate that hears of the closing can open
  // a new session.
  state().active = false;
  tellPanelHiding(true);
  close();
  // A layer whose files are not there must not stay on screen to be lost
  // unseen at the next start.
  if (!written) appData->history()->takeBackUnwrittenStep(action, failure);
}

void KPLayerAdjustEditor::cancelEdit() {
  if (!isEditorActive()) return;
  const auto appData = oZAppData::getAppData();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const auto layer = appData->getCurrentLayer();
  // An added layer is still the current one, so removing the current layer undoes the addition. It
  // leaves edit mode first.
  if (isAddingLayer_) {
    if (layer && layer->getAdjustment()) layer->getAdjustment()->leaveEditMode();
    appData->getLayerStack()->removeCurrentLayer();
    canvas->setNeedsRender(true);
  } else if (originalParams_ && layer) {
    // The saved attributes go back first, then the parameters are activated from them. The
    // adjustment is fetched again afterwards, so leaveEditMode reaches the one the layer has now.
    layer->setAttributes(*originalParams_);
    layer->activateAdjustParams();
    canvas->setNeedsRender(true);
    if (const auto adjust = layer->getAdjustment()) adjust->leaveEditMode();
  }
  state().active = false;
  tellPanelHiding(false);
  close();
}

// A panel may have opened something of its own (a colour picker) that must
// not outlive it.
void KPLayerAdjustEditor::tellPanelHiding(bool applied) {
  if (currentUIInfo_ && currentUIInfo_->settings) currentUIInfo_->settings->settingWillHideWithApply(applied);
}

void KPLayerAdjustEditor::close() {
  if (kovaInterface()) {
    closeKovaPanel();
  } else {
    closeClassicPanel();
  }
}

// The delegate is held weakly; if it has gone in the meantime, nobody is told.
void KPLayerAdjustEditor::tellClosed() {
  if (const auto delegate = delegate_.lock()) delegate->adjustEditorClosed();
}

void KPLayerAdjustEditor::closeClassicPanel() {
  const auto controller = classicController();
  if (!controller) return;
  if (currentUIInfo_) currentUIInfo_->view->removeFromSuperview();
  const auto& scroll = controller->scrollView();
  // Hands back what presentClassicPanel recorded on opening, so a value changed there needs its
  // line here too.
  scroll->setTargetView(originalTargetView_);
  scroll->setEnableSingleTouchPan(originalUserSingleTouchPanEnabled_);
  controller->setEnableContextMenu(originalContextMenuEnabled_);
  // Copied so that the animation does not depend on members that a later session overwrites.
  const auto alphas = originalButtonsAlphas_;
  const auto enabled = originalButtonsEnabled_;
  ui::ViewAnimator::animateWithDuration(
      kChromeAnimation,
      [controller, alphas, enabled] {
        for (int i = 0; i < 6; ++i) {
          if (const auto button = controller->rowButton(i)) {
            button->setAlpha(alphas[size_t(i)]);
            button->setEnabled(enabled[size_t(i)]);
          }
        }
      },
      [self = shared_from_this()](bool) { self->tellClosed(); });
  // The page is looked up anew and may be missing, in which case the page steps below are skipped
  // and the bars are still hidden.
  const auto page = currentPage(*controller);
  if (page && page->pageView()) {
    page->pageView()->setAlpha(1);
    page->pageView()->setUserInteractionEnabled(originalUserInteractionEnabled_);
  }
  currentUIInfo_.reset();
  if (page) {
    // Runs after apply and cancel alike, because cancelling an addition changes the stack as well.
    page->layerStackModified();
    if (page->pageView()) page->pageView()->setNeedsDisplay();
    page->setupButtons();
  }
  controller->updateLayerStackView();
  controller->hideCustomTopAndBottomBars([](bool) {});
}

void KPLayerAdjustEditor::closeKovaPanel() {
  const auto controller = kovaController();
  if (!controller) return;
  // The layer lists are refreshed before the editor's buttons and panel slide away, so the screen
  // beneath already reflects the applied or cancelled edit.
  controller->updateLayerStackView();
  controller->loLayerStackModified();
  if (const auto scroll = controller->scrollView())
    scroll->setEnableSingleTouchPan(originalUserSingleTouchPanEnabled_);
  controller->popContextButtonsAnimated(true);
  // The completion holds the editor strongly, so it lives until the panel has gone and the
  // delegate has been told.
  controller->popUILayerAnimatedCompletion(true, [self = shared_from_this()] { self->tellClosed(); });
}
