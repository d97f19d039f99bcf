/*
 * Shows one colour as a disc made once at construction; later calls only restyle it. The colour
 * and the selection are independent: one sets the fill, the other the rim.
 */
#include "adjust/KPColorCircleCell.h"

#include <algorithm>

#include "core/oZSettings.h"

using plat::graphics::Color;
namespace ui = plat::ui;

KPColorCircleCell::KPColorCircleCell(plat::Rect frame) : CollectionViewCell(frame) {
  initialize();
}

void KPColorCircleCell::initialize() {
  setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  setBackgroundColor(Color::clear());
  const plat::Size size = bounds().size;
  // A 50 x 50 cell gives r = 20, so a 40 x 40 disc at (5, 5).
  const double r = std::min(size.width, size.height) / 2 - 5;
  circleView_ = ui::View::make<ui::View>(plat::Rect{size.width / 2 - r, size.height / 2 - r, 2 * r, 2 * r});
  circleView_->setCornerRadius(r);
  circleView_->setBorderWidth(1);
  circleView_->setBorderColor(Color::white(0.7));
  circleView_->setBackgroundColor(color_);
  // Only the side margins stretch, so the disc keeps its size when the cell grows wider.
  circleView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
  addSubview(circleView_);
}

void KPColorCircleCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  circleView_->setBorderWidth(selected ? 2 : 1);
  // The scheme colour is read at each selection, so a changed scheme shows from the next call on.
  circleView_->setBorderColor(selected ? oZSettings::getSettings().getSchemeColorPrimary()
                                       : Color::white(0.7));
}

void KPColorCircleCell::setColor(const Color& color) {
  color_ = color;
  circleView_->setBackgroundColor(color);
}
