/*
 * Supplies the parts a thumbnail cell is put together from, along with a picture cache shared by
 * all cells. The constructor adds no subviews; that is left to addThumbnailViews and addCoverView.
 * Both append to the content view, so the order of the calls is the stacking order, and the cover
 * has to come after whatever it should tint.
 */
#include "uikit/KPThumbnailGridCell.h"

#include <limits>
#include <map>

#include "core/oZUtility.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "uikit/oZPatternView.h"

using namespace plat::ui;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;

KPThumbnailGridCell::KPThumbnailGridCell(Rect frame) : CollectionViewCell(frame) {
  setOpaque(false);
}

std::shared_ptr<KeyframeAnimation> KPThumbnailGridCell::wobbleAnimation() {
  constexpr float kAngle = 0.03f;
  auto wobble = KeyframeAnimation::animationWithKeyPath("transform");
  wobble->setValueFunction(ValueFunction::RotateZ);
  // Turns between 0.03 and -0.03 radians, about 1.7 degrees each way; with the reverse run, one
  // full swing takes 0.25 s.
  wobble->setValues({double{kAngle}, double{-kAngle}});
  wobble->setAutoreverses(true);
  wobble->setDuration(0.125);
  wobble->setRepeatCount(std::numeric_limits<double>::infinity());
  return wobble;
}

std::optional<Image> KPThumbnailGridCell::resourceImage(const std::string& name) {
  static std::map<std::string, std::optional<Image>> cache;
  auto found = cache.find(name);
  // A name without a picture is stored as an empty entry, so it is looked up once and not tried
  // again.
  if (found == cache.end()) found = cache.emplace(name, oZUtility::imageNamed(name)).first;
  return found->second;
}

void KPThumbnailGridCell::addThumbnailViews() {
  const double width = bounds().size.width;
  // The height is ignored: a cell 100 wide and 130 high gets a 100 by 100 picture with 30 points
  // free below.
  const Rect square{0, 0, width, width};

  checkboard_ = View::make<oZPatternView>(square);
  checkboard_->setPattern(resourceImage("checkboard"));
  checkboard_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  contentView()->addSubview(checkboard_);

  imageView_ = View::make<ImageView>(square);
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  contentView()->addSubview(imageView_);
}

void KPThumbnailGridCell::addCoverView() {
  coverView_ = View::make<View>(bounds());
  coverView_->setBackgroundColor(Color{0.24, 0.47, 0.85, 0.6});
  coverView_->setHidden(true);
  coverView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  contentView()->addSubview(coverView_);
}

Rect KPThumbnailGridCell::tickFrame() const {
  // Width is used for both axes to match the square: 90 wide gives a 30 point tick at 60, 60.
  const double third = bounds().size.width / 3;
  return {2 * third, 2 * third, third, third};
}
