/*
 * Sizes the strip's items as a share of its width and turns its visible cells with the device.
 * arrange must run first, since it stores the turner, identifier and item count that the later
 * calls use.
 */
#include "adjust/KPTurningPresetStrip.h"

#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;

void KPTurningPresetStrip::arrange(std::string reuseIdentifier, CellTurner turn, int visibleItems,
                                   double lineSpacing) {
  reuseIdentifier_ = std::move(reuseIdentifier);
  turn_ = std::move(turn);
  visibleItems_ = visibleItems;
  // A strip 320 wide with 4 items gives 80 each; visibleItems must not be 0.
  if (const auto strip = view()) setLayout(strip->bounds().size.width / visibleItems_, lineSpacing);
}

bool KPTurningPresetStrip::shows(const ui::CollectionView& view) const {
  return this->view().get() == &view;
}

void KPTurningPresetStrip::fitItems() {
  if (const auto strip = view()) setItemWidth(strip->bounds().size.width / visibleItems_);
}

void KPTurningPresetStrip::turnCellsTo(int64_t orientation, double duration) const {
  const auto strip = view();
  if (!strip) return;
  // Calling an empty std::function would throw, so this case ends before the animation starts.
  if (!turn_) {
    plat::logError("A preset strip turns its cells before it is attached");
    return;
  }
  // The block holds its own strip and turner, so it does not depend on this object.
  ui::ViewAnimator::animateWithDuration(duration, [strip, orientation, turn = turn_] {
    for (const auto& cell : strip->visibleCells())
      if (cell) turn(*cell, orientation);
  });
}

std::shared_ptr<ui::CollectionViewCell> KPTurningPresetStrip::dequeueCell(
    ui::CollectionView& view, const ui::IndexPath& indexPath) const {
  return view.dequeueReusableCellWithReuseIdentifierForIndexPath(reuseIdentifier_, indexPath);
}
