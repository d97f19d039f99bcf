/*
 * Reports layout, touches and hit-tested points to a weakly held delegate, locked anew in each
 * call; once the delegate is gone, the view falls back on its own bounds.
 */
#include "uikit/oZTouchView.h"

#include "uikit/oZTouchViewDelegate.h"

oZTouchView::oZTouchView(plat::Rect frame) : View(frame) {}

void oZTouchView::layoutSubviews() {
  View::layoutSubviews();
  if (auto listener = delegate()) listener->didLayoutSubviews(*this);
}

void oZTouchView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  View::touchesBeganWithEvent(touches, event);
  if (auto listener = delegate()) listener->touchViewTouched(*this);
}

bool oZTouchView::pointInsideWithEvent(plat::Point point, const plat::ui::Event* event) const {
  const auto listener = delegate();
  // Returns before the bounds test, so such a delegate can also claim points outside the view, and
  // passOnTouchEvent_ has no say.
  if (listener && listener->handlesShouldCaptureEventAtPoint())
    return listener->shouldCaptureEventAtPoint(event, point);
  const bool inside = bounds().contains(point);
  if (listener) listener->viewTouchedPointWithEvent(inside, point, event);
  return inside && !passOnTouchEvent_;
}
