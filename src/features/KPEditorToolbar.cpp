/*
 * Wires a bar of buttons to a delegate and keeps their look in step with a few flags. The setters
 * store their flag and touch a button if it exists, so they may be called before the view is
 * loaded; viewDidLoad and viewWillAppear then apply what was stored. Taps go to the delegate and
 * do nothing there once it is gone.
 */
#include "features/KPEditorToolbar.h"

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "features/KPEditorToolbarDelegate.h"
#include "features/KPTopBarButtons.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

void KPEditorToolbar::loadView() {
  auto bar = KPTopBarButtons::makeBar(true);
  // Weak, because the controller owns the view and the view its buttons: a tap handler holding the
  // controller strongly would close an ownership cycle.
  std::weak_ptr<KPEditorToolbar> self = std::static_pointer_cast<KPEditorToolbar>(shared_from_this());
  KPTopBarButtons::onTap(*bar.accept, self, &KPEditorToolbar::accept);
  KPTopBarButtons::onTap(*bar.cancel, self, &KPEditorToolbar::cancel);
  KPTopBarButtons::onTap(*bar.toggle, self, &KPEditorToolbar::toggleViewLayer);
  KPTopBarButtons::onTap(*bar.tutorial, self, &KPEditorToolbar::showTutorial);
  // The members are weak, so the local bar keeps the widgets alive until setView takes over the
  // root.
  toolNameLabel_ = bar.name;
  acceptButton_ = bar.accept;
  cancelButton_ = bar.cancel;
  viewLayerButton_ = bar.toggle;
  tutorialButton_ = bar.tutorial;
  setView(bar.root);
}

void KPEditorToolbar::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(Color{0.1, 0.1, 0.1, 1});
  toolNameLabel()->setTextColor(oZSettings::getLightWhiteColor());
  auto state = oZAppData::getAppData();
  // The aliasing pointer shares ownership with this controller but points at its second base
  // class, which is the type the registration takes.
  state->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(shared_from_this(), static_cast<oZAutorotateHandler*>(this)));
  changeOrientationToAnimated(state->currentOrientation(), false);
  refreshToggleButtonAnimated(true);
  auto tutorial = tutorialButton();
  tutorial->setHidden(!showTutorialButton_);
  tutorial->setAlpha(0.8);
  acceptButton()->setEnabled(!disabled_);
  // Alpha 0 leaves the cancel button's frame in place, so its x can be reused: with cancel at x =
  // 8 the tutorial button moves to 8 and keeps its width. The flexible right margin then holds it
  // at the left edge.
  if (state->isUIKova()) {
    acceptButton()->setAlpha(0);
    cancelButton()->setAlpha(0);
    Rect frame = tutorial->frame();
    frame.origin.x = cancelButton()->frame().origin.x;
    tutorial->setFrame(frame);
    tutorial->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  }
}

void KPEditorToolbar::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // viewDidLoad does not apply disableToggleButton, so a value set before loading takes effect
  // here.
  applyToggleAlpha();
}

void KPEditorToolbar::setDisabled(bool disabled) {
  disabled_ = disabled;
  if (auto button = acceptButton()) button->setEnabled(!disabled);
}

void KPEditorToolbar::setDisableToggleButton(bool disable) {
  disableToggleButton_ = disable;
  applyToggleAlpha();
}

void KPEditorToolbar::applyToggleAlpha() {
  if (auto button = viewLayerButton()) button->setAlpha(disableToggleButton_ ? 0 : 1);
}

void KPEditorToolbar::setShowTutorialButton(bool show) {
  showTutorialButton_ = show;
  if (auto button = tutorialButton()) button->setHidden(!show);
}

void KPEditorToolbar::accept() {
  if (auto host = delegate()) host->toolbarAccept();
}

void KPEditorToolbar::cancel() {
  if (auto host = delegate()) host->toolbarCancel();
}

void KPEditorToolbar::toggleViewLayer() {
  if (auto host = delegate()) host->toolbarToogleViewLayer();
  // Refreshed after the host has been told, so that the button can pick up the state the host has
  // just changed.
  refreshToggleButtonAnimated(true);
}

void KPEditorToolbar::showTutorial() {
  if (auto host = delegate()) host->toolbarOpenTutorialVideo();
}

void KPEditorToolbar::refreshToggleButtonAnimated(bool animated) {
  if (auto button = viewLayerButton()) KPTopBarButtons::refreshToggle(*button, animated);
}

void KPEditorToolbar::changeOrientationToAnimated(int64_t orientation, bool animated) {
  KPTopBarButtons::turn({acceptButton(), cancelButton(), viewLayerButton()}, orientation, animated);
}
