/*
 * Builds and recolours a cell made of an icon over a caption. A subclass passes its measurements
 * to buildIconCaptionViews, which has to run before setOrientation, since that turns the icon
 * without checking that it exists. setSelected can come earlier, because it returns while there is
 * no label.
 */
#include "kova/panels/KPIconCaptionCell.h"

#include <numbers>

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kCornerRadius = 3;
constexpr double kImageAlpha = 0.85;

}  // namespace

// Stores the orientation without turning anything, as the icon does not exist yet; setOrientation
// applies the rotation.
KPIconCaptionCell::KPIconCaptionCell(Rect frame, int64_t orientation)
    : CollectionViewCell(frame), orientation_(orientation) {}

void KPIconCaptionCell::buildIconCaptionViews(const Metrics& metrics) {
  setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  baseView_ = ui::View::make<ui::View>(bounds());
  baseView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  baseView_->setBackgroundColor(Color{0.5, 0.5, 0.5, 0});
  baseView_->setCornerRadius(kCornerRadius);
  baseView_->setClipsToBounds(true);
  addSubview(baseView_);

  const Rect area = baseView_->bounds();
  // For a base 64 high, an imageTop of 8 and an imageHeightLoss of 28 give an icon from y 8 to 44;
  // a labelFromBottom of 20 then starts the caption at 44.
  imageView_ = ui::View::make<ui::ImageView>(
      Rect{area.origin.x, metrics.imageTop, area.width(), area.height() - metrics.imageHeightLoss});
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageView_->setAlpha(kImageAlpha);
  // As a template the icon is drawn in its tint colour, which is how setSelected recolours it.
  imageView_->setTemplate(true);
  imageView_->setTintColor(Color::white());
  baseView_->addSubview(imageView_);

  label_ = ui::View::make<ui::Label>(
      Rect{area.origin.x, area.height() - metrics.labelFromBottom, area.width(), metrics.labelHeight});
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white());
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", metrics.fontSize));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  // A long caption shrinks to fit its width, down to a tenth of the font size.
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumScaleFactor(0.1);
  // The flexible top margin keeps the caption at its distance from the bottom when the base grows.
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  baseView_->addSubview(label_);
}

void KPIconCaptionCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (!label_) return;
  if (selected) {
    // Read at each selection, so a changed scheme colour shows the next time a cell is selected.
    const Color light = oZSettings::getSettings().getSchemeColorLight();
    label_->setTextColor(light);
    imageView_->setTintColor(light);
    return;
  }
  setBackgroundColor(Color::clear());
  imageView_->setTintColor(Color::white());
  label_->setTextColor(Color::white());
}

void KPIconCaptionCell::setOrientation(int64_t orientation) {
  orientation_ = orientation;
  const double angle = orientation == 1 ? 0 : orientation == 3 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  // The rotation is absolute and replaces the previous one, so repeated calls do not add up.
  imageView_->setTransform(plat::AffineTransform::rotation(angle));
}
