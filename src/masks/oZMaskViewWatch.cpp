/*
 * Returns at the first difference and records only that one, so two simultaneous changes take two
 * calls.
 */
#include "masks/oZMaskViewWatch.h"

bool oZMaskViewWatch::changed(float zoom, bool zooming, bool viewOnly, plat::Size canvas) {
  // A zoom seen while zooming is not recorded, so it still counts as a change afterwards.
  if (zoom != zoom_ && !zooming) {
    zoom_ = zoom;
    return true;
  }
  if (viewOnly != viewOnly_) {
    viewOnly_ = viewOnly;
    return true;
  }
  if (canvas != canvas_) {
    canvas_ = canvas;
    return true;
  }
  return false;
}
