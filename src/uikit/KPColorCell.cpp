/*
 * Builds a hidden bar along the cell's bottom edge and shows or hides it as the cell's selection
 * changes.
 */
#include "uikit/KPColorCell.h"

#include "core/oZSettings.h"

KPColorCell::KPColorCell(plat::Rect frame) : CollectionViewCell(frame) {
  initialize();
}

void KPColorCell::initialize() {
  const plat::Size size = bounds().size;
  selectionIndicator_ =
      View::make<View>(plat::Rect{0, size.height - kIndicatorHeight, size.width, kIndicatorHeight});
  selectionIndicator_->setBackgroundColor(oZSettings::getSettings().getSchemeColorLight());
  // Height and top margin both flex, so when the cell grows taller the bar takes a share of the
  // increase rather than staying at kIndicatorHeight.
  selectionIndicator_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                           plat::ui::AutoresizingFlexibleHeight |
                                           plat::ui::AutoresizingFlexibleTopMargin);
  selectionIndicator_->setHidden(true);
  addSubview(selectionIndicator_);
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
}

void KPColorCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  selectionIndicator_->setHidden(!selected);
}
