/*
 * Shows one colour swatch with a selection ring around it. Both are siblings in a transparent base
 * view that fills the cell, and all of them resize with it. Selecting moves the visible border
 * from the swatch to the ring, and deselecting moves it back.
 */
#include "uikit/KPPaletteColorCell.h"

#include "core/oZNamedColors.h"

using plat::graphics::Color;

namespace {

constexpr uint32_t kFlexibleSize = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight;
constexpr Color kSwatchBorder = Color::white(0.3);

}  // namespace

KPPaletteColorCell::KPPaletteColorCell(plat::Rect frame, const Color& placeholder)
    : CollectionViewCell(frame) {
  setupViews(placeholder);
}

void KPPaletteColorCell::setupViews(const Color& placeholder) {
  setAutoresizingMask(kFlexibleSize);
  const auto content = contentView();
  baseView_ = plat::ui::View::make(content->bounds());
  baseView_->setBackgroundColor(Color::clear());
  baseView_->setAutoresizingMask(kFlexibleSize);
  content->addSubview(baseView_);

  borderView_ = plat::ui::View::make(bounds());
  borderView_->setAutoresizingMask(kFlexibleSize);
  borderView_->setBackgroundColor(Color::clear());
  borderView_->setBorderWidth(2);
  borderView_->setBorderColor(Color::clear());
  borderView_->setCornerRadius(10);
  baseView_->addSubview(borderView_);

  // Inset by 4 on each side, which leaves a gap for the ring; the corner radius of 6 is the ring's
  // 10 less that inset, so the curves run parallel.
  colorView_ = plat::ui::View::make(bounds().insetBy(4, 4));
  colorView_->setAutoresizingMask(kFlexibleSize);
  colorView_->setBackgroundColor(placeholder);
  colorView_->setCornerRadius(6);
  colorView_->setBorderWidth(1);
  colorView_->setBorderColor(kSwatchBorder);
  baseView_->addSubview(colorView_);
}

void KPPaletteColorCell::setSelected(bool selected) {
  // Has to be read before the base class call, which updates the state it is compared with.
  const bool changed = selected != isSelected();
  CollectionViewCell::setSelected(selected);
  // The strip restates the selection whenever it places a cell; only a change
  // replaces the border the filling gave the swatch.
  if (!changed) return;
  if (selected) {
    // If the named colour is not found, the ring stays invisible while the swatch still loses its
    // border.
    borderView_->setBorderColor(oZNamedColor("schemeColorDefault").value_or(Color::clear()));
    borderView_->setBorderWidth(2);
    colorView_->setBorderColor(Color::clear());
    colorView_->setBorderWidth(0);
  } else {
    borderView_->setBorderColor(Color::clear());
    borderView_->setBorderWidth(0);
    colorView_->setBorderWidth(1);
    colorView_->setBorderColor(kSwatchBorder);
  }
}
