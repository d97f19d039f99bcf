#include "maskscreens/KPMaskGridCell.h"

#include "core/oZUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZPatternView.h"

using namespace plat::ui;
using plat::Rect;
using plat::graphics::Color;

namespace {

// Main thread only, as the cells are.
bool tickOnSelectedCell = false;

constexpr uint32_t kFollowCell = AutoresizingFlexibleWidth | AutoresizingFlexibleHeight |
                                 AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                 AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin;

}  // namespace

KPMaskGridCell::KPMaskGridCell(Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
}

void KPMaskGridCell::didMake() {
  CollectionViewCell::didMake();
  const auto content = contentView();
  const double width = bounds().size.width;
  const Rect square{0, 0, width, width};

  checkboard_ = View::make<oZPatternView>(square);
  checkboard_->setPattern(oZUtility::imageNamed("checkboard"));
  checkboard_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(checkboard_);

  imageView_ = View::make<ImageView>(square);
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(imageView_);

  coverView_ = View::make<View>(bounds());
  coverView_->setBackgroundColor(Color{0.24, 0.47, 0.85, 0.6});
  coverView_->setHidden(true);
  coverView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  content->addSubview(coverView_);

  const double third = width / 3;
  selectedButton_ = View::make<Button>(ButtonType::Custom, Rect{2 * third, 2 * third, third, third});
  selectedButton_->setImageForState(oZUtility::imageNamed("YBSelected"), ControlStateSelected);
  selectedButton_->setContentMode(ContentMode::TopRight);
  selectedButton_->setUserInteractionEnabled(false);
  selectedButton_->setAutoresizingMask(kFollowCell);
  content->addSubview(selectedButton_);
}

void KPMaskGridCell::showTickMaskOnSelectedCell(bool show) {
  tickOnSelectedCell = show;
}

bool KPMaskGridCell::showsTickOnSelectedCell() {
  return tickOnSelectedCell;
}

void KPMaskGridCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  coverView_->setHidden(!selected);
  selectedButton_->setSelected(selected && tickOnSelectedCell);
}
