/*
 * Shows a plain dark screen and keeps one flag, shared by all pickers, for whether one is showing.
 */
#include "io/KPPhotoBrowserViewController.h"

#include <atomic>

#include "platform/ui/View.h"

namespace {
// Only markHidden clears this, so it must be called when the picker goes away.
std::atomic<bool> pickerShown{false};
}  // namespace

void KPPhotoBrowserViewController::updatePasteboard() {}

void KPPhotoBrowserViewController::updateMaskLibrary() {}

bool KPPhotoBrowserViewController::isShown() {
  return pickerShown;
}

void KPPhotoBrowserViewController::markHidden() {
  pickerShown = false;
}

void KPPhotoBrowserViewController::loadView() {
  auto view = plat::ui::View::make<plat::ui::View>();
  view->setBackgroundColor(plat::graphics::Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  setView(view);
  setTitle("Photos");
}

void KPPhotoBrowserViewController::viewDidAppear(bool) {
  // A preheating picker must not count as shown.
  if (!modePreheat_) pickerShown = true;
}
