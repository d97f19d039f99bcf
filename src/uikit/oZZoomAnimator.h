#pragma once

// A straight-line move from one canvas zoom state to another over a fixed
// time, measured on the main run loop's clock from the moment of creation.
// The hosts step it on each render tick until it reports the end.

#include "platform/graphics/Geometry.h"

class oZZoomAnimator {
 public:
  oZZoomAnimator(float startZoom, plat::Point startOffset, float endZoom, plat::Point endOffset,
                 double animationDuration);

  // The state for the current time and true while the animation runs; the
  // end state and false once its time is over.
  bool getNextStepAndOffset(float& zoom, plat::Point& offset);
  void getStartZoomAndOffset(float& zoom, plat::Point& offset) const;
  void getEndZoomAndOffset(float& zoom, plat::Point& offset) const;
  int currentStep() const { return mCurrentStep; }

 private:
  float mStartZoomScale;
  float mEndZoomScale;
  plat::Point mStartOffset;
  plat::Point mEndOffset;
  double mDuration;
  double mStartTime;
  int mCurrentStep = 0;
};
