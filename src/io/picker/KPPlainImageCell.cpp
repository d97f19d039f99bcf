/*
 * Centres a square picture in a collection cell and shows selection through the colour of a border
 * whose width never changes, so selecting moves nothing.
 */
#include "io/picker/KPPlainImageCell.h"

#include <algorithm>

#include "core/oZSettings.h"
#include "platform/ui/ImageView.h"

using namespace plat::ui;

KPPlainImageCell::KPPlainImageCell(plat::Rect frame) : CollectionViewCell(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  const plat::Rect b = bounds();
  // The square takes the shorter side less kInset: a 100 by 80 cell gives 70, placed at (15, 5). A
  // cell smaller than the inset gives 0, not a negative size.
  const double side = std::max(0.0, std::min(b.width(), b.height()) - kInset);
  imageView_ = View::make<ImageView>(plat::Rect{b.midX() - side / 2, b.midY() - side / 2, side, side});
  imageView_->setContentMode(ContentMode::ScaleToFill);
  imageView_->setCornerRadius(4);
  imageView_->setBorderWidth(kBorderWidth);
  imageView_->setBorderColor(plat::graphics::Color::clear());
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
  addSubview(imageView_);
}

void KPPlainImageCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  imageView_->setBorderColor(selected ? oZSettings::getSettings().getSchemeColorPrimary()
                                      : plat::graphics::Color::clear());
}
