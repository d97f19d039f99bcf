#pragma once

// Decides, point by point, whether an oZTouchView takes a touch, and hears
// about its touches and layout.

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class Event;
}

class oZTouchView;

class oZTouchViewDelegate {
 public:
  virtual ~oZTouchViewDelegate() = default;
  virtual void touchViewTouched(oZTouchView& view) = 0;
  // Every point the hit test asks about, and whether it lies inside.
  virtual void viewTouchedPointWithEvent(bool inside, plat::Point point, const plat::ui::Event* event) = 0;
  virtual void didLayoutSubviews(oZTouchView&) {}
  // A delegate that answers true here decides the hit test alone through
  // shouldCaptureEventAtPoint, and viewTouchedPointWithEvent is not called.
  virtual bool handlesShouldCaptureEventAtPoint() const { return false; }
  virtual bool shouldCaptureEventAtPoint(const plat::ui::Event*, plat::Point) { return false; }
};
