#pragma once

// Whether each group of a layer's saved colour filter differs from neutral,
// worked out from the filter's values: brightness, contrast and exposure;
// the red, green and blue gains; the inversions; the effect; the blur; the
// four curves. Values count as neutral within 0.001; a curve is neutral
// when every point lies on the diagonal.

class KPActiveFilter;

bool isBECFilterActive(const KPActiveFilter& filter);
bool isRGBFilterActive(const KPActiveFilter& filter);
bool isInvertFilterActive(const KPActiveFilter& filter);
bool isEffectFilterActive(const KPActiveFilter& filter);
bool isBlurFilterActive(const KPActiveFilter& filter);
bool isCurveFilterActive(const KPActiveFilter& filter);
