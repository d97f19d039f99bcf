/*
 * Builds the cell's two image views once, at construction; afterwards autoresizing masks alone
 * adapt them to a new size.
 */
#include "io/photos/YBGridViewCell.h"

#include "core/oZUtility.h"
#include "platform/ui/ImageView.h"

using namespace plat::ui;

YBGridViewCell::YBGridViewCell(plat::Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
  // The width serves for both sides, so the picture starts square whatever the frame's height. A
  // content width of 90 gives a 90 by 90 picture and a 30 by 30 badge at x 60.
  const double width = contentView()->bounds().width();
  imageView_ = View::make<ImageView>(plat::Rect{0, 0, width, width});
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addSubview(imageView_);

  // The cloud badge stays hidden: nothing decides yet when it should show.
  cloudIcon_ = View::make<ImageView>(plat::Rect{width * 2 / 3, 0, width / 3, width / 3});
  if (auto cloud = oZUtility::imageNamed("YBCloud")) cloudIcon_->setImage(*cloud);
  cloudIcon_->setContentMode(ContentMode::ScaleAspectFit);
  cloudIcon_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleBottomMargin);
  cloudIcon_->setHidden(true);
  addSubview(cloudIcon_);
}
