/*
 * Builds each cell as a clear base view that holds a pattern square with the icon above it, then
 * restyles it for two independent states. In this code the deletable state touches only the
 * border, and selection only the pattern square's colour and opacity, so either can change without
 * undoing the other.
 */
#include "brushsettings/KPBrushTipCell.h"

#include "core/oZSettings.h"
#include "platform/ui/ImageView.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {
// Margins on every side: in a 50 by 50 cell the pattern square is 46 by 46 and the icon 40 by 40.
constexpr double kPatternInset = 2;
constexpr double kImageInset = 5;
}  // namespace

KPBrushTipCell::KPBrushTipCell(plat::Rect frame) : ui::CollectionViewCell(frame) {
  initialize();
}

void KPBrushTipCell::initialize() {
  const auto resizing = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
  setAutoresizingMask(resizing);
  const plat::Rect bounds = this->bounds();
  mBaseView = ui::View::make<ui::View>(bounds);
  mBaseView->setAutoresizingMask(resizing);
  mBaseView->setBackgroundColor(Color::clear());
  addSubview(mBaseView);
  patternView_ = ui::View::make<ui::View>(bounds.insetBy(kPatternInset, kPatternInset));
  patternView_->setAutoresizingMask(resizing);
  patternView_->setBackgroundColor(Color{0.5, 0.5, 0.5, 0.4});
  patternView_->setCornerRadius(2.5);
  mBaseView->addSubview(patternView_);
  imageView_ = ui::View::make<ui::ImageView>(bounds.insetBy(kImageInset, kImageInset));
  imageView_->setAutoresizingMask(resizing);
  imageView_->setTag(1);
  imageView_->setAlpha(0.85);
  imageView_->setTintColor(Color::white());
  // A template image is drawn from its alpha alone in the tint colour, so the white set above
  // replaces the icon's own colours.
  imageView_->setTemplate(true);
  mBaseView->addSubview(imageView_);
  setBorderWidth(1);
  setBorderColor(Color{0.5, 0.5, 0.5, 1});
  setCornerRadius(4);
}

void KPBrushTipCell::setCanDelete(bool canDelete) {
  canDelete_ = canDelete;
  setBorderWidth(canDelete ? 1.5 : 1.0);
  const double grey = canDelete ? 0.6 : 0.5;
  setBorderColor(Color{grey, grey, grey, 1});
}

void KPBrushTipCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  if (selected) {
    patternView_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
    patternView_->setAlpha(0.8);
  } else {
    // Must match the grey given in initialize(), so that a deselected cell looks like a new one;
    // the opacity also has to go back from 0.8 to 1.
    patternView_->setBackgroundColor(Color{0.5, 0.5, 0.5, 0.4});
    patternView_->setAlpha(1);
  }
}
