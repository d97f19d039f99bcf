/*
 * Interpolates a zoom and an offset by the clock time elapsed since construction, not by the
 * number of calls, so a late tick jumps ahead and the move still ends on time.
 */
#include "uikit/oZZoomAnimator.h"

#include "platform/foundation/RunLoop.h"

namespace {

double now() {
  return plat::RunLoop::main().clock()->now();
}

}  // namespace

oZZoomAnimator::oZZoomAnimator(float startZoom, plat::Point startOffset, float endZoom, plat::Point endOffset,
                               double animationDuration)
    : mStartZoomScale(startZoom),
      mEndZoomScale(endZoom),
      mStartOffset(startOffset),
      mEndOffset(endOffset),
      mDuration(animationDuration),
      mStartTime(now()) {}

bool oZZoomAnimator::getNextStepAndOffset(float& zoom, plat::Point& offset) {
  const double time = now();
  // When the clock reads exactly start plus duration, u is 1, which gives the end state but still
  // returns true; false comes only from a later call.
  if (time > mStartTime + mDuration) {
    getEndZoomAndOffset(zoom, offset);
    return false;
  }
  const auto u = static_cast<float>((time - mStartTime) / mDuration);
  zoom = mEndZoomScale * u + mStartZoomScale * (1 - u);
  offset = {mEndOffset.x * u + mStartOffset.x * (1 - u), mEndOffset.y * u + mStartOffset.y * (1 - u)};
  ++mCurrentStep;
  return true;
}

void oZZoomAnimator::getStartZoomAndOffset(float& zoom, plat::Point& offset) const {
  zoom = mStartZoomScale;
  offset = mStartOffset;
}

void oZZoomAnimator::getEndZoomAndOffset(float& zoom, plat::Point& offset) const {
  zoom = mEndZoomScale;
  offset = mEndOffset;
}
