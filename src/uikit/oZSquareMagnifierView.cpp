/*
 * Keeps a square loupe with sharp corners in a corner of the screen and hands it snapshots as
 * plain subviews. Each new touch point is clamped first, then turned into a corner by
 * oZLoupePlacement; showingBelow_ carries the current side from one touch to the next.
 */
#include "uikit/oZSquareMagnifierView.h"

#include "uikit/oZLoupePlacement.h"

std::shared_ptr<oZSquareMagnifierView> oZSquareMagnifierView::createWithSize(int size) {
  return plat::ui::View::make<oZSquareMagnifierView>(size);
}

oZSquareMagnifierView::oZSquareMagnifierView(int size) : oZMagnifierView(static_cast<float>(size)) {
  setBorderColor(plat::graphics::Color{0.5, 0.5, 0.5, 1});
  setCornerRadius(0);
  showingBelow_ = false;
  liftBy_ = 0;
}

void oZSquareMagnifierView::setTouchPoint(plat::Point point) {
  const auto bounds = oZLoupePlacement::current(true);
  // Clamped, so that a snapshot never shows beyond the screen's edge.
  touchPoint_ = oZLoupePlacement::clampedTouchPoint(point, glassSize_, bounds.host);
  // Saved before squareCorner can change showingBelow_, so that placeAt learns whether this touch
  // switched corners.
  const bool wasBelow = showingBelow_;
  const plat::Point corner = oZLoupePlacement::squareCorner(touchPoint_, glassSize_, bounds, showingBelow_);
  oZLoupePlacement::placeAt(*this, {corner.x, corner.y, glassSize_, glassSize_}, wasBelow != showingBelow_,
                            kCornerChangeDuration);
}

void oZSquareMagnifierView::insertSnapshot(const std::shared_ptr<plat::ui::View>& snapshot) {
  addSubview(snapshot);
}
