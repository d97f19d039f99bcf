/*
 * Lays out a larger icon and caption cell and adds a small hidden badge in its upper right corner,
 * once the base class has finished making itself.
 */
#include "kova/panels/KPToolChooserCell.h"

#include "platform/ui/ImageView.h"

namespace ui = plat::ui;

namespace {

constexpr double kBadgeSide = 14;

}  // namespace

KPToolChooserCell::KPToolChooserCell(plat::Rect frame) : KPIconCaptionCell(frame, 1) {}

void KPToolChooserCell::didMake() {
  KPIconCaptionCell::didMake();
  setupViews();
}

void KPToolChooserCell::setupViews() {
  buildIconCaptionViews(
      {.imageTop = 20, .imageHeightLoss = 56, .labelFromBottom = 36, .labelHeight = 16, .fontSize = 12});
  const plat::Rect area = baseView()->bounds();
  // Leaves 4 free at the top and right: in a base 100 wide the badge starts at 100 - 14 - 4 = 82.
  proIcon_ =
      ui::View::make<ui::ImageView>(plat::Rect{area.width() - kBadgeSide - 4, 4, kBadgeSide, kBadgeSide});
  // Flexible left and bottom margins pin the badge to the upper right corner when the base is
  // resized.
  proIcon_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
  proIcon_->setHidden(true);
  baseView()->addSubview(proIcon_);
}
