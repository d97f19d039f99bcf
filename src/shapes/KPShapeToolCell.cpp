/*
 * Stacks a shape preview and a caption in a rounded base view, and recolours both as the selection
 * changes. A record given to setShapeData is kept as it is beside a duplicate, and showStroke
 * changes and draws only the duplicate. New data and selection changes both end in showStroke, so
 * the two may come in either order.
 */
#include "shapes/KPShapeToolCell.h"

#include <numbers>

#include "core/oZSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePreview.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
constexpr int64_t kTurnedLeft = 3;
constexpr int64_t kUpright = 1;

}  // namespace

KPShapeToolCell::KPShapeToolCell(Rect frame) : CollectionViewCell(frame) {
  initialize();
}

// Meant for the one call from the constructor: another call would add a second base view on top of
// the first.
void KPShapeToolCell::initialize() {
  setAutoresizingMask(kFollowSize);
  mBaseView = View::make<View>(bounds());
  mBaseView->setAutoresizingMask(kFollowSize);
  mBaseView->setBackgroundColor(Color::white(0.5).withAlpha(0));
  mBaseView->setCornerRadius(3);
  mBaseView->setClipsToBounds(true);
  addSubview(mBaseView);
  const Rect base = mBaseView->bounds();

  // At the nominal height of 59 this leaves 59 - 13 - 3 - 3 = 40 points for the preview, from 3 to
  // 43, where the caption begins.
  shapeView_ = View::make<KPShapePreview>(
      Rect{0, kPreviewTop, base.size.width, base.size.height - kLabelHeight - kLabelBottomGap - kPreviewTop});
  shapeView_->setAutoresizingMask(kFollowSize);
  shapeView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  shapeView_->setTag(1);
  shapeView_->setAlpha(kPreviewAlpha);
  mBaseView->addSubview(shapeView_);

  label_ = View::make<ui::Label>(
      Rect{0, base.size.height - kLabelHeight - kLabelBottomGap, base.size.width, kLabelHeight});
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white());
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 10));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumScaleFactor(0.1);
  // The flexible top margin keeps the caption's height and its distance from the bottom, so extra
  // height goes to the preview.
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  mBaseView->addSubview(label_);
  mOriginalBaseRect = mBaseView->frame();
}

// Null clears both records, and showStroke then returns without drawing.
void KPShapeToolCell::setShapeData(const std::shared_ptr<KPShapeData>& data) {
  shapeData_ = data;
  dataInternal_ = data ? data->duplicate() : nullptr;
  showStroke();
}

void KPShapeToolCell::showStroke() {
  if (!dataInternal_) return;
  dataInternal_->setStrokeColor(isSelected() ? oZSettings::getSettings().getSchemeColorPrimary()
                                             : Color::white());
  shapeView_->drawWithShapeData(*dataInternal_);
}

void KPShapeToolCell::setSelected(bool selected) {
  // The base must take the new state first, because showStroke reads it back through isSelected().
  CollectionViewCell::setSelected(selected);
  if (!selected) setBackgroundColor(Color::clear());
  label_->setTextColor(selected ? oZSettings::getSettings().getSchemeColorPrimary() : Color::white());
  showStroke();
}

void KPShapeToolCell::setOrientation(int64_t orientation) {
  orientation_ = orientation;
  // The angle is absolute and replaces the former transform, so repeated calls do not add up.
  // Values other than 1 and 3 give the turn by -π/2. The caption stays level.
  const double turn = orientation == kTurnedLeft ? std::numbers::pi / 2
                      : orientation == kUpright  ? 0.0
                                                 : -std::numbers::pi / 2;
  shapeView_->setTransform(plat::AffineTransform::rotation(turn));
}

void KPShapeToolCell::setExpandedCell(bool expanded) {
  expandedCell_ = expanded;
  if (expanded) {
    mBaseView->setBackgroundColor(oZSettings::getSettings().getSchemeColorButtonHighlight().withAlpha(0.08));
    return;
  }
  mBaseView->setBackgroundColor(Color::clear());
  label_->setTextColor(isSelected() ? oZSettings::getSettings().getSchemeColorPrimary() : Color::white());
}
