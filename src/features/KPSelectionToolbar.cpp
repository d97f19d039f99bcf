/*
 * Builds the bar from the shared top-bar parts and passes its taps to a weakly held delegate.
 * loadView creates the views and wires the buttons; viewDidLoad then sets the title, registers for
 * rotation and applies the first orientation and toggle look.
 */
#include "features/KPSelectionToolbar.h"

#include "core/oZAppData.h"
#include "features/KPSelectionToolbarDelegate.h"
#include "features/KPTopBarButtons.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"

namespace ui = plat::ui;

void KPSelectionToolbar::loadView() {
  auto bar = KPTopBarButtons::makeBar(false);
  // Weak, because the controller owns the view and so the buttons: a strong capture in a tap
  // handler would be a cycle that keeps all of them alive.
  std::weak_ptr<KPSelectionToolbar> self = std::static_pointer_cast<KPSelectionToolbar>(shared_from_this());
  KPTopBarButtons::onTap(*bar.accept, self, &KPSelectionToolbar::accept);
  KPTopBarButtons::onTap(*bar.cancel, self, &KPSelectionToolbar::cancel);
  KPTopBarButtons::onTap(*bar.toggle, self, &KPSelectionToolbar::toggleViewLayer);
  acceptButton_ = bar.accept;
  cancelButton_ = bar.cancel;
  viewLayerButton_ = bar.toggle;
  toolbarNameLabel_ = bar.name;
  setView(bar.root);
}

void KPSelectionToolbar::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::clear());
  toolbarNameLabel()->setText(L("Mask"));
  auto state = oZAppData::getAppData();
  // The aliasing pointer shares ownership with the controller while pointing at its handler base.
  state->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(shared_from_this(), static_cast<oZAutorotateHandler*>(this)));
  changeOrientationToAnimated(state->currentOrientation(), false);
  refreshToggleButtonAnimated(true);
}

void KPSelectionToolbar::accept() {
  if (auto host = delegate()) host->selectionToolbarAccept();
}

void KPSelectionToolbar::cancel() {
  if (auto host = delegate()) host->selectionToolbarCancel();
}

void KPSelectionToolbar::toggleViewLayer() {
  if (auto host = delegate()) host->selectionToolbarToogleViewLayer();
  // The host acts first, so the button is refreshed from the state it left. This runs even without
  // a delegate.
  refreshToggleButtonAnimated(true);
}

void KPSelectionToolbar::refreshToggleButtonAnimated(bool animated) {
  if (auto button = viewLayerButton()) KPTopBarButtons::refreshToggle(*button, animated);
}

void KPSelectionToolbar::changeOrientationToAnimated(int64_t orientation, bool animated) {
  KPTopBarButtons::turn({acceptButton(), cancelButton(), viewLayerButton()}, orientation, animated);
}
