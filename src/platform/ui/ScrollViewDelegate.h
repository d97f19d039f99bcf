#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat::ui {

class ScrollView;
class View;

// Every method is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // `targetContentOffset` is where deceleration will stop; it may be changed.
  virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(ScrollView&, Point /*velocity*/,
                                                                        Point& /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  // After an animated setContentOffset, zoom or scroll to a rectangle.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  // The view that zooms; none means no zooming.
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZoomingWithView(ScrollView&, View*) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double /*scale*/) {}
};

}  // namespace plat::ui
