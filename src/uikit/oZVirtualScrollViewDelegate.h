#pragma once

// What the canvas gesture layer tells the screen that renders the canvas.

#include "platform/graphics/Geometry.h"

class oZVirtualScrollView;

class oZVirtualScrollViewDelegate {
 public:
  virtual ~oZVirtualScrollViewDelegate() = default;
  // A gesture sequence ended: no recogniser is active any more.
  virtual void zoomChanged(oZVirtualScrollView& view) = 0;
  // A step of a running gesture, at most one per report interval.
  virtual void zoomChanging(oZVirtualScrollView& view) = 0;
  // A second touch end came soon after the previous one: may the zoom toggle?
  virtual bool shouldDoubleTapZoom(oZVirtualScrollView& view) = 0;
  // The zoom jumped (double tap, animated reset).
  virtual void animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
      oZVirtualScrollView& view, float fromZoomScale, plat::Point fromContentOffset, float toZoomScale,
      plat::Point toContentOffset) = 0;
};
