/*
 * Builds a picture with a caption inside a rounded base view and recolours the caption on
 * selection. The subviews are made in didMake, not in the constructor, so the accessors give null
 * until then and setOrientation must not be called earlier.
 */
#include "effects/stylise/KPEffectCell.h"

#include <numbers>

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::graphics::Color;

namespace {

constexpr double kLabelHeight = 13;
constexpr double kCornerRadius = 2;
constexpr double kImageAlpha = 0.9;
constexpr Color kCaptionBackground{0, 0, 0, 0.7};

}  // namespace

KPEffectCell::KPEffectCell(plat::Rect frame) : CollectionViewCell(frame) {}

void KPEffectCell::didMake() {
  CollectionViewCell::didMake();
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  const plat::Rect area = bounds();
  mBaseView = plat::ui::View::make<plat::ui::View>(area);
  mBaseView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  mBaseView->setBackgroundColor(Color::clear());
  mBaseView->setCornerRadius(kCornerRadius);
  // Clipping cuts the picture to the rounded corners and hides what aspect fill pushes over the
  // edges.
  mBaseView->setClipsToBounds(true);
  mBaseView->setOpaque(false);
  addSubview(mBaseView);

  imageView_ = plat::ui::View::make<plat::ui::ImageView>(plat::Rect{{0, 0}, area.size});
  imageView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  imageView_->setContentMode(plat::ui::ContentMode::ScaleAspectFill);
  imageView_->setTag(1);
  imageView_->setAlpha(kImageAlpha);
  mBaseView->addSubview(imageView_);

  // Sits on the bottom edge: in a cell 80 high the caption starts at 67 and is 13 high. The
  // flexible top margin keeps it there when the cell grows.
  label_ = plat::ui::View::make<plat::ui::Label>(
      plat::Rect{0, area.height() - kLabelHeight, area.width(), kLabelHeight});
  label_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleTopMargin);
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 10));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumScaleFactor(0.1);
  mBaseView->addSubview(label_);
  // Runs last because it needs label_; it gives the caption its first colours.
  setSelected(false);
}

void KPEffectCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  // Selection may be set before didMake has made the label; the state still reaches the base
  // class.
  if (!label_) return;
  label_->setBackgroundColor(selected ? oZSettings::getSettings().getSchemeColorPrimary()
                                      : kCaptionBackground);
  label_->setTextColor(Color::white());
}

void KPEffectCell::setOrientation(int64_t orientation) {
  // In radians: 1 gives 0, 3 gives pi / 2, and any other value, such as 4, gives -pi / 2. Only the
  // base view is turned, so the cell's own frame stays as the layout set it.
  const double angle = orientation == 1 ? 0 : orientation == 3 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  mBaseView->setTransform(plat::AffineTransform::rotation(angle));
}
