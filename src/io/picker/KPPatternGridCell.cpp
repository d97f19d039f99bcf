/*
 * Shows one picture under a translucent cover that marks selection. The constructor stacks the two
 * views, the owner fills the image view through its accessor, and setSelected only shows or hides
 * the cover.
 */
#include "io/picker/KPPatternGridCell.h"

#include "platform/ui/ImageView.h"

using namespace plat::ui;

KPPatternGridCell::KPPatternGridCell(plat::Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
  contentView()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  // The width serves for both sides, so the picture starts out square whatever the height of the
  // frame.
  const double side = bounds().width();
  imageView_ = View::make<ImageView>(plat::Rect{0, 0, side, side});
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  contentView()->addSubview(imageView_);
  coverView_ = View::make<View>(bounds());
  coverView_->setBackgroundColor(plat::graphics::Color{0.24, 0.47, 0.85, 0.6});
  coverView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  coverView_->setHidden(true);
  // Added after the picture so that it lies on top; its alpha of 0.6 lets the texture show
  // through.
  contentView()->addSubview(coverView_);
}

void KPPatternGridCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  coverView_->setHidden(!selected);
}
