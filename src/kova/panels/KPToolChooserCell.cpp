#include "kova/panels/KPToolChooserCell.h"

#include <numbers>

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kCornerRadius = 3;
constexpr double kImageTop = 20;
constexpr double kImageHeightLoss = 56;
constexpr double kLabelFromBottom = 36;
constexpr double kLabelHeight = 16;
constexpr double kImageAlpha = 0.85;
constexpr double kBadgeSide = 14;

}  // namespace

KPToolChooserCell::KPToolChooserCell(plat::Rect frame) : CollectionViewCell(frame) {}

void KPToolChooserCell::didMake() {
  CollectionViewCell::didMake();
  setupViews();
}

void KPToolChooserCell::setupViews() {
  setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  baseView_ = ui::View::make<ui::View>(bounds());
  baseView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  baseView_->setBackgroundColor(Color{0.5, 0.5, 0.5, 0});
  baseView_->setCornerRadius(kCornerRadius);
  baseView_->setClipsToBounds(true);
  addSubview(baseView_);

  const plat::Rect area = baseView_->bounds();
  imageView_ = ui::View::make<ui::ImageView>(
      plat::Rect{area.origin.x, kImageTop, area.width(), area.height() - kImageHeightLoss});
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageView_->setAlpha(kImageAlpha);
  imageView_->setTemplate(true);
  imageView_->setTintColor(Color::white());
  baseView_->addSubview(imageView_);

  label_ = ui::View::make<ui::Label>(
      plat::Rect{area.origin.x, area.height() - kLabelFromBottom, area.width(), kLabelHeight});
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white());
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 12));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumScaleFactor(0.1);
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  baseView_->addSubview(label_);

  proIcon_ =
      ui::View::make<ui::ImageView>(plat::Rect{area.width() - kBadgeSide - 4, 4, kBadgeSide, kBadgeSide});
  proIcon_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
  proIcon_->setHidden(true);
  baseView_->addSubview(proIcon_);
}

void KPToolChooserCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (!label_) return;
  if (selected) {
    const Color light = oZSettings::getSettings().getSchemeColorLight();
    label_->setTextColor(light);
    imageView_->setTintColor(light);
    return;
  }
  setBackgroundColor(Color::clear());
  imageView_->setTintColor(Color::white());
  label_->setTextColor(Color::white());
}

void KPToolChooserCell::setOrientation(int64_t orientation) {
  orientation_ = orientation;
  const double angle = orientation == 1 ? 0 : orientation == 3 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  imageView_->setTransform(plat::AffineTransform::rotation(angle));
}
