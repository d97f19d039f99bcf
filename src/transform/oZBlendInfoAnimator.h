#pragma once

// Moves a placement linearly from a start to an end over a duration on the
// main run loop's clock. The owner asks for the placement of the present
// moment on each of its own ticks and drops the animator once it answers
// that the end is reached; the animator owns no timer and touches no layer.
// Angles are prepared so the turn goes the short way round; the blend mode
// changes only with the final placement. Main thread only.

#include <cstdint>

#include "document/oZBlendInfo.h"

class oZBlendInfoAnimator {
 public:
  oZBlendInfoAnimator(const oZBlendInfo& start, const oZBlendInfo& end, double duration);

  // True with an intermediate placement while the animation runs; false
  // with the whole end placement once the duration is over.
  bool getNextStep(oZBlendInfo& info);
  const oZBlendInfo& getStartInfo() const { return mStartBlendInfo; }
  const oZBlendInfo& getEndInfo() const { return mEndBlendInfo; }
  int32_t currentStep() const { return mCurrentStep; }
  static bool isNumberIsAbout(float a, float b);

 private:
  oZBlendInfo mStartBlendInfo;
  oZBlendInfo mEndBlendInfo;
  double mDuration;
  double mStartTime;
  int32_t mCurrentStep = 0;
};
