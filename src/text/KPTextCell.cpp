/*
 * Builds a cell from two centred labels stacked in a clear base view, the sample above and the
 * caption below, and recolours both when the selection changes. The constructor does all the
 * building, so the labels exist before setSelected can reach them.
 */
#include "text/KPTextCell.h"

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;

std::shared_ptr<ui::Label> centredLabel(const Rect& frame, double size) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", size));
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setTextColor(Color::white());
  label->setBackgroundColor(Color::clear());
  // Long text shrinks to fit rather than being cut, down to a tenth of the font size: 20 becomes 2
  // at the least.
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.1);
  return label;
}

}  // namespace

KPTextCell::KPTextCell(Rect frame) : CollectionViewCell(frame) {
  initialize();
}

void KPTextCell::initialize() {
  setBackgroundColor(Color::clear());
  setAutoresizingMask(kFollowSize);
  mBaseView = View::make<View>(bounds());
  mBaseView->setAutoresizingMask(kFollowSize);
  mBaseView->setBackgroundColor(Color::clear());
  addSubview(mBaseView);
  const Rect base = mBaseView->bounds();
  // In the nominal 62 by 44 frame the sample takes the top 32 and the caption the 12 below, from y
  // = 32.
  textLabel_ = centredLabel({0, 0, base.size.width, base.size.height - kNameHeight}, 20);
  textLabel_->setAutoresizingMask(kFollowSize);
  nameLabel_ = centredLabel({0, base.size.height - kNameHeight, base.size.width, kNameHeight}, 12);
  // Only the top margin gives way, so the caption keeps its height and stays at the bottom edge as
  // the cell grows.
  nameLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  mBaseView->addSubview(textLabel_);
  mBaseView->addSubview(nameLabel_);
}

void KPTextCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  const Color colour = selected ? oZSettings::getSettings().getSchemeColorPrimary() : Color::white();
  textLabel_->setTextColor(colour);
  nameLabel_->setTextColor(colour);
}
