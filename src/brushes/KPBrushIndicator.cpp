/*
 * Keeps one outline view for reuse: showInAtWithDiameter attaches it to the host when it has no
 * superview and then moves its frame, and hide detaches it without destroying it.
 */
#include "brushes/KPBrushIndicator.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/View.h"

KPBrushIndicator::KPBrushIndicator()
    : mView(plat::ui::View::make<plat::ui::View>(plat::Rect{0, 0, kInitialSide, kInitialSide})) {
  mView->setBackgroundColor(plat::graphics::Color::clear());
  mView->setBorderColor(plat::graphics::Color{0.8, 0.8, 0.8, 0.9});
  mView->setBorderWidth(kBorderWidth);
  mView->setCornerRadius(kInitialCornerRadius);
  mView->setUserInteractionEnabled(false);
}

KPBrushIndicator::~KPBrushIndicator() {
  // view() shares ownership, so the view can outlive this object and has to leave its host here.
  hide();
}

void KPBrushIndicator::showInAtWithDiameter(plat::ui::View& host, plat::Point point, double diameter) {
  if (!oZAppData::getAppData()->featureSettings()->paintBrushShowOutline()) return;
  const double d = std::max(diameter, 0.0);
  const double r = d / 2;
  if (!mView->superview()) {
    host.addSubview(mView);
    mView->setCornerRadius(r);
  }
  // Centre to top-left corner: diameter 40 at (100, 60) gives r = 20 and the frame (80, 40, 40,
  // 40).
  mView->setFrame({point.x - r, point.y - r, d, d});
}

void KPBrushIndicator::hide() {
  if (mView->superview()) mView->removeFromSuperview();
}
