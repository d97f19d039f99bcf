/*
 * Prepares both angles once at construction, which also starts the clock, and then derives each
 * placement from elapsed time alone, so late or skipped calls to getNextStep don't alter the path.
 */
#include "transform/oZBlendInfoAnimator.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/RunLoop.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// One wrap each way, compared in double and stored in single precision.
float wrapOnce(float angle) {
  double a = angle;
  if (a > kTwoPi) a -= kTwoPi;
  if (a < -kTwoPi) a += kTwoPi;
  return static_cast<float>(a);
}

double nowSeconds() {
  return plat::RunLoop::main().clock()->now();
}

}  // namespace

bool oZBlendInfoAnimator::isNumberIsAbout(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

oZBlendInfoAnimator::oZBlendInfoAnimator(const oZBlendInfo& start, const oZBlendInfo& end, double duration)
    : mStartBlendInfo(start), mEndBlendInfo(end), mDuration(duration), mStartTime(nowSeconds()) {
  const float startDegrees = start.angle * 180.0f / std::numbers::pi_v<float>;
  // Within 0.01 degrees of a full turn the start counts as 0, which wrapOnce alone would miss just
  // below the limit.
  if (isNumberIsAbout(startDegrees, 360)) mStartBlendInfo.angle = 0;
  mStartBlendInfo.angle = wrapOnce(mStartBlendInfo.angle);
  mEndBlendInfo.angle = wrapOnce(mEndBlendInfo.angle);
  float& a = mStartBlendInfo.angle;
  float& b = mEndBlendInfo.angle;
  // More than half a turn apart, the smaller angle gains a full turn: 350 to 10 degrees runs as
  // 350 to 370, and the final placement then carries 370.
  if (std::fabs(static_cast<double>(a) - b) > std::numbers::pi) {
    float& smaller = a < b ? a : b;
    smaller = static_cast<float>(smaller + kTwoPi);
  }
}

bool oZBlendInfoAnimator::getNextStep(oZBlendInfo& info) {
  const double now = nowSeconds();
  // The comparison is strict: exactly at the end time t is 1 and the answer is still true.
  if (now > mStartTime + mDuration) {
    info = mEndBlendInfo;
    return false;
  }
  const auto t = static_cast<float>((now - mStartTime) / mDuration);
  const float u = 1 - t;
  const auto td = static_cast<double>(t), ud = static_cast<double>(u);
  const oZBlendInfo& s = mStartBlendInfo;
  const oZBlendInfo& e = mEndBlendInfo;
  info.angle = e.angle * t + s.angle * u;
  info.alpha = e.alpha * t + s.alpha * u;
  info.scale = {e.scale.width * td + s.scale.width * ud, e.scale.height * td + s.scale.height * ud};
  info.offset = {e.offset.x * td + s.offset.x * ud, e.offset.y * td + s.offset.y * ud};
  info.blendMode = s.blendMode;
  ++mCurrentStep;
  return true;
}
