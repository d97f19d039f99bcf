/*
 * Builds a section header from a label and a thin line and places both from the current bounds.
 * didMake creates the two views and runs the first layout; later passes through layoutSubviews
 * move them as the size changes.
 */
#include "kova/panels/KPCollecttionSectionView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kLabelHeight = 20;
constexpr double kLabelBottom = 4;
constexpr double kLabelLeft = 10;
constexpr double kLineAlpha = 0.1;

}  // namespace

KPCollecttionSectionView::KPCollecttionSectionView(plat::Rect frame) : CollectionReusableView() {
  setFrame(frame);
}

std::shared_ptr<ui::Label> KPCollecttionSectionView::makeLabel() {
  auto label = ui::View::make<ui::Label>();
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Left);
  label->setFont(plat::graphics::Font::namedOrSystem("Avenir-Medium", 14));
  label->setBackgroundColor(Color::clear());
  label->setCornerRadius(8);
  label->sizeToFit();
  return label;
}

void KPCollecttionSectionView::didMake() {
  CollectionReusableView::didMake();
  label_ = makeLabel();
  line_ = ui::View::make<ui::View>();
  line_->setBackgroundColor(Color::white(kLineAlpha));
  addSubview(label_);
  addSubview(line_);
  layoutSubviews();
}

// The title and the line keep to the header's edges whatever its size.
void KPCollecttionSectionView::layoutSubviews() {
  CollectionReusableView::layoutSubviews();
  // A layout pass that comes before didMake has no label or line to place yet.
  if (!label_) return;
  const plat::Rect area = bounds();
  // In a header 40 high and 300 wide, the label sits at y 16 with width 290, and the line at y 39.
  label_->setFrame(
      {kLabelLeft, area.height() - kLabelBottom - kLabelHeight, area.width() - kLabelLeft, kLabelHeight});
  line_->setFrame({0, area.height() - 1, area.width(), 1});
}
