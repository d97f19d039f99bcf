/*
 * Compares a filter's values group by group with their neutral settings, without changing the
 * filter.
 */
#include "kova/panels/FilterCategoryTests.h"

#include <cmath>
#include <vector>

#include "gpu/KPActiveFilter.h"

namespace {

constexpr float kNeutralTolerance = 0.001F;

bool about(float value, float neutral) {
  return std::fabs(value - neutral) < kNeutralTolerance;
}

// The curve is a flat list of x, y pairs: 0, 0, 128, 128 is straight, 0, 0, 128, 140 is not. An
// empty list counts as straight, and an odd last value is ignored.
bool isStraight(const std::vector<int>& curve) {
  for (size_t i = 0; i + 1 < curve.size(); i += 2) {
    if (curve[i] != curve[i + 1]) return false;
  }
  return true;
}

}  // namespace

bool isBECFilterActive(const KPActiveFilter& filter) {
  return !(about(filter.brightness(), 0) && about(filter.contrast(), 0) && about(filter.exposure(), 1));
}

bool isRGBFilterActive(const KPActiveFilter& filter) {
  return !(about(filter.red(), 1) && about(filter.green(), 1) && about(filter.blue(), 1));
}

bool isInvertFilterActive(const KPActiveFilter& filter) {
  return filter.invertRed() || filter.invertGreen() || filter.invertBlue();
}

// Both are needed: a chosen effect at strength 0 counts as inactive.
bool isEffectFilterActive(const KPActiveFilter& filter) {
  return filter.effectIndex() != 0 && filter.effectStrenght() > 0;
}

bool isBlurFilterActive(const KPActiveFilter& filter) {
  return !about(filter.blurRadius(), 0);
}

bool isCurveFilterActive(const KPActiveFilter& filter) {
  return !(isStraight(filter.valueCurve()) && isStraight(filter.redCurve()) &&
           isStraight(filter.greenCurve()) && isStraight(filter.blueCurve()));
}
