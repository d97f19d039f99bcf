/*
 * Hosts the light-wrap tool in the editor: it embeds the settings panel, installs the filter as
 * the app's current one, and gives the row buttons their mask, undo, redo and compare roles. Much
 * of its state is shared through the app data, namely the current filter, the selection flags and
 * the stored settings, so leaving has to put these back. Accepting first renders the filter into
 * the layer and commits the edit, then restores the editor, and saves only if the commit
 * succeeded. Closing restores the editor without rendering.
 */
#include "effects/light/KPLightWrapBottomBar.h"

#include "classic/KPMainViewController.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPLightWrapFilter.h"
#include "effects/light/KPLightWrapSettings.h"
#include "effects/light/KPLightWrapToolView.h"
#include "effects/stylise/KPLayerEditCommit.h"
#include "features/KPSelectionSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;

namespace {

// Row buttons: 0..2 left 1..3, 3..5 right 1..3.
constexpr int kLeft1 = 0;
// Labels on the right are counted from 0 on their own, so button 4 goes with rightButtonLabel(1)
// and button 5 with rightButtonLabel(2).
constexpr int kLeft2 = 1;
constexpr int kRight2 = 4;
constexpr int kRight3 = 5;

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

void setImage(const std::shared_ptr<YBBlurButton>& button, const char* image) {
  if (button) button->setImageForState(oZUtility::imageNamed(image), ui::ControlStateNormal);
}

// Changes alpha and the enabled state together, so a button that cannot be seen cannot be pressed
// either.
void showButton(const std::shared_ptr<YBBlurButton>& button, bool show) {
  if (!button) return;
  button->setAlpha(show ? 1 : 0);
  button->setEnabled(show);
}

}  // namespace

// Also lifts the selection size limit and resets the light-wrap settings, which restoreEditorState
// leaves alone.
KPLightWrapBottomBar::~KPLightWrapBottomBar() {
  if (const auto app = oZAppData::getAppData()) {
    app->setSelectionTarget(nullptr);
    app->setDoNotShowSelection(false);
    app->setSelectionMaxResolution(0);
    app->featureSettings()->resetLightWrap();
  }
}

void KPLightWrapBottomBar::requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

void KPLightWrapBottomBar::viewDidLoad() {
  KPHomeToolsBottomBar::viewDidLoad();
  // toolView creates the view on first use, so this call may be what makes it.
  if (const auto tool = std::dynamic_pointer_cast<KPLightWrapToolView>(toolView())) tool->syncWithLayer();
  mLightWrapSettings = ui::ViewController::make<KPLightWrapSettings>();
  const auto panel = mLightWrapSettings->view();
  // The bar takes the panel's size until the host places it; the panel then
  // follows the bar, so that it keeps taking touches.
  if (view()->bounds().size.height <= 0)
    view()->setFrame({0, 0, panel->frame().size.width, panel->frame().size.height});
  view()->setAutoresizesSubviews(true);
  panel->setFrame(view()->bounds());
  panel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  const auto self = std::static_pointer_cast<KPLightWrapBottomBar>(shared_from_this());
  // Shares ownership with the bar while pointing at its delegate base, so no second ownership
  // count is created.
  mLightWrapSettings->setDelegate(
      std::shared_ptr<KPToolSettingsDelegate>(self, static_cast<KPToolSettingsDelegate*>(this)));
  view()->addSubview(panel);
  // Kept in a member as well as in the app data, because showOriginal removes it from there and
  // showEdited has to put the same filter back.
  mLightWrapFilter = KPFilterProjector::create<KPLightWrapFilter>();
  const auto app = appData();
  app->setCurrentFilter(mLightWrapFilter);
  app->setSelectionMaxResolution(kSelectionMaxResolution);
  app->setDoNotShowSelection(true);
  // Asked for last, when the filter and the selection flags are in place.
  requestRender();
}

void KPLightWrapBottomBar::setupButtons(const std::shared_ptr<KPMainViewController>& controller) {
  KPHomeToolsBottomBar::setupButtons(controller);
  if (!controller) return;
  // The button actions hold the bar weakly, so they neither keep it alive nor run once it is gone.
  const std::weak_ptr<KPLightWrapBottomBar> weak =
      std::static_pointer_cast<KPLightWrapBottomBar>(shared_from_this());
  const auto connect = [&](int index, void (KPLightWrapBottomBar::*action)(), uint32_t events) {
    controller->rowButton(index)->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto bar = weak.lock()) ((*bar).*action)();
        },
        events);
  };
  connect(kLeft1, &KPLightWrapBottomBar::undo, ui::ControlEventTouchUpInside);
  connect(kLeft2, &KPLightWrapBottomBar::redo, ui::ControlEventTouchUpInside);
  connect(kRight2, &KPLightWrapBottomBar::rightButton2Tapped, ui::ControlEventTouchUpInside);
  // The compare button uses two events: pressing takes the filter away, and releasing inside the
  // button brings it back.
  connect(kRight3, &KPLightWrapBottomBar::showOriginal, ui::ControlEventTouchDown);
  connect(kRight3, &KPLightWrapBottomBar::showEdited, ui::ControlEventTouchUpInside);
  setImage(controller->rowButton(kRight2), "editSectionMask");
  controller->rightButtonLabel(1)->setText(L("Mask"));
  setImage(controller->rowButton(kRight3), "compareImage");
  controller->rightButtonLabel(2)->setText(L("Compare"));
  showButton(controller->rowButton(kRight2), true);
  showButton(controller->rowButton(kRight3), true);
}

std::shared_ptr<KPHomeToolToolbar> KPLightWrapBottomBar::toolbar() {
  auto bar = KPHomeToolsBottomBar::toolbar();
  bar->setEnableToggleViewLayerButton(true);
  return bar;
}

// Creates the view once and returns the same one afterwards, so viewDidLoad and the host work with
// a single tool view.
std::shared_ptr<KPHomeToolView> KPLightWrapBottomBar::toolView() {
  if (!toolView_) {
    toolView_ = ui::View::make<KPLightWrapToolView>();
    toolView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    toolView_->setBackgroundColor(plat::graphics::Color::clear());
  }
  return toolView_;
}

std::optional<std::string> KPLightWrapBottomBar::homeToolToolbarGetTutorialURL() {
  return std::string("https://vorandel.example/tutorials/light-wrap");
}

// The closure keeps the two character pointers, not copies of the text, so callers must pass
// string literals or other text that outlives the animation.
void KPLightWrapBottomBar::showMaskButton(const char* image, const char* label) {
  const auto controller = viewController();
  if (!controller) return;
  const auto button = controller->rowButton(kRight2);
  const auto caption = controller->rightButtonLabel(1);
  ui::ViewAnimator::animateWithDuration(kButtonAnimation, [button, caption, image, label] {
    setImage(button, image);
    caption->setText(L(label));
  });
}

// The first tap enters mask mode and shows the present brush mode without changing it. Later taps
// flip it: if the first shows Paint, the second shows Erase and the third Paint again. The state
// persists until maskViewRemoved is called.
void KPLightWrapBottomBar::rightButton2Tapped() {
  const auto app = appData();
  if (const auto current = app->currentFilter()) current->customButtonPressed(4);
  const auto controller = viewController();
  if (!controller) return;
  // Turned off so that a single finger no longer pans the canvas during masking; maskViewRemoved
  // and accepting turn it on again.
  controller->scrollView()->setEnableSingleTouchPan(false);
  if (isInMaskMode_) {
    const bool remove = !app->isSelectionModeRemove();
    app->setIsSelectionModeRemove(remove);
    showMaskButton(remove ? "maskingModeRemove" : "maskingModeAdd", remove ? "Erase" : "Paint");
    return;
  }
  // Where fast blur is not supported, the brush is made soft for the time of masking, and
  // maskViewRemoved sets it back to 0.
  if (!oZCommon::isFastBlurSupported())
    if (const auto selection = app->selectionSettings()) selection->setPaintBrushIsSoft(1.0f);
  isInMaskMode_ = true;
  controller->showSelectionTools();
  setImage(controller->rowButton(kLeft1), "undo");
  setImage(controller->rowButton(kLeft2), "redo");
  showButton(controller->rowButton(kLeft1), true);
  showButton(controller->rowButton(kLeft2), true);
  const bool remove = app->isSelectionModeRemove();
  showMaskButton(remove ? "maskingModeRemove" : "maskingModeAdd", remove ? "Erase" : "Paint");
}

// Undoes what entering mask mode set up. The brush and the flag are handled before the controller
// is looked up, so they are reset even when there is none; the next tap on the mask button then
// enters the mode afresh.
void KPLightWrapBottomBar::maskViewRemoved() {
  if (!oZCommon::isFastBlurSupported())
    if (const auto selection = appData()->selectionSettings()) selection->setPaintBrushIsSoft(0.0f);
  isInMaskMode_ = false;
  const auto controller = viewController();
  if (!controller) return;
  controller->scrollView()->setEnableSingleTouchPan(true);
  showButton(controller->rowButton(kLeft1), false);
  showButton(controller->rowButton(kLeft2), false);
  // The qualified call goes straight to the base version and skips this class's override.
  KPHomeToolsBottomBar::toolbar()->refreshToggleButtonAnimated(false);
  showMaskButton("editSectionMask", "Mask");
}

// Undo and redo act on the selection's history and do nothing outside mask mode, where their
// buttons are hidden.
void KPLightWrapBottomBar::undo() {
  if (const auto controller = viewController(); controller && isInMaskMode_) controller->selectionUndo();
}

void KPLightWrapBottomBar::redo() {
  if (const auto controller = viewController(); controller && isInMaskMode_) controller->selectionRedo();
}

// Only detaches the filter from the app data. Its settings stay, so showEdited returns to the same
// result.
void KPLightWrapBottomBar::showOriginal() {
  appData()->setCurrentFilter(nullptr);
  requestRender();
}

void KPLightWrapBottomBar::showEdited() {
  appData()->setCurrentFilter(mLightWrapFilter);
  requestRender();
}

// Shared by closing and accepting. When accepting, it must come after acceptCurrentTool so that
// the edit is rendered while the tool's state is still in place.
void KPLightWrapBottomBar::restoreEditorState() {
  const auto app = appData();
  app->setSelectionTarget(nullptr);
  app->setDoNotShowSelection(false);
  app->setCurrentFilter(nullptr);
  requestRender();
}

void KPLightWrapBottomBar::homeToolToolbarClose() {
  restoreEditorState();
  KPHomeToolsBottomBar::homeToolToolbarClose();
}

// Renders the filter into the layer's own image and records the change. Returns false without
// touching anything if there is no layer or filter, and otherwise the result of the commit.
bool KPLightWrapBottomBar::acceptCurrentTool() {
  const auto app = appData();
  const auto layer = app->getCurrentLayer();
  if (!layer || !mLightWrapFilter) return false;
  // Placement and attributes are read before rendering, because the commit needs the state from
  // before the edit.
  const oZBlendInfo oldPlacement = layer->blendInfo();
  const plat::Value oldAttributes = layer->attributes();
  // The filter writes into the layer's image, so it reads from a duplicate; otherwise it would be
  // sampling pixels it is overwriting.
  const auto source = layer->image()->createDuplicate();
  const auto target = layer->image();
  mLightWrapFilter->setApplying(true);
  // Default placement, zero offset, zoom 1 and the target's size for both base and view make this
  // a render in the image's own pixels, independent of how the canvas is zoomed.
  mLightWrapFilter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      source, oZBlendInfoMakeDefault(), target->size(), target->size(), {0, 0}, 1, target);
  return KPLayerEditCommit::commit(*layer, oldAttributes, oldPlacement, L(kName));
}

void KPLightWrapBottomBar::homeToolToolbarAccept() {
  const bool accepted = acceptCurrentTool();
  // The tool may be accepted while still in mask mode, where single-finger panning is off.
  if (const auto controller = viewController()) controller->scrollView()->setEnableSingleTouchPan(true);
  restoreEditorState();
  const auto app = appData();
  // Saving comes after the commit and the restored editor state, so the project and its snapshot
  // contain the finished edit. A failed commit skips saving and logging, but the base class still
  // handles the accept.
  if (accepted) {
    app->getLayerStack()->serialize();
    app->saveProjectSnapshotImage();
    plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", kName}}));
  }
  KPHomeToolsBottomBar::homeToolToolbarAccept();
}
