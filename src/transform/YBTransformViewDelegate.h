#pragma once

// What the placement gizmo reports to its host. The gizmo itself never
// commits, renders or records: each message hands the decision to the host.

#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace plat::ui {
class Event;
}
class YBTransformView;

class YBTransformViewDelegate {
 public:
  virtual ~YBTransformViewDelegate() = default;
  // After every step that may have changed the box; the view's placement is
  // already updated.
  virtual void transformChanging(YBTransformView& view) = 0;
  // A drag or gesture has ended with a placement to keep.
  virtual void transformChanged(YBTransformView& view) = 0;
  virtual void transformViewDoubleTapped(YBTransformView& view) = 0;
  // Sent 0.2 s after a still touch, with the touches and event of its end.
  virtual void transformViewTappedTouchesWithEvent(YBTransformView& view, const plat::ui::TouchList& touches,
                                                   const plat::ui::Event& event) = 0;
  // Grip 0 was released: the host turns the object to `angle` (radians).
  virtual void transformViewRotatedToAngle(YBTransformView& view, float angle) = 0;
  // Asked first at every touch sequence; true makes the view ignore it.
  virtual bool transformViewTouched(YBTransformView& view) = 0;
  virtual void transformViewLongPressedAtPoint(YBTransformView& view, plat::Point point) = 0;
};
