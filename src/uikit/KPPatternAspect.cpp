/*
 * Looks a preset up in one constant table and reads both the output size and the preview
 * proportions from the same row, so the fractions and the decimals of a row must agree.
 */
#include "uikit/KPPatternAspect.h"

#include <array>

namespace {

// Width and height as fractions (numerator, denominator) of the largest side.
struct Aspect {
  int wNum, wDen, hNum, hDen;
  double previewW, previewH;
};
constexpr std::array<Aspect, KPPatternAspect::kCount> kAspects = {{
    {1, 1, 1, 1, 1, 1},
    {1, 1, 4, 5, 1, 0.8},
    {1, 1, 3, 4, 1, 0.75},
    {1, 1, 2, 3, 1, 0.6666666666666666},
    {1, 1, 9, 16, 1, 0.5625},
    {4, 5, 1, 1, 0.8, 1},
    {3, 4, 1, 1, 0.75, 1},
    {2, 3, 1, 1, 0.6666666666666666, 1},
    {9, 16, 1, 1, 0.5625, 1},
}};

const Aspect& aspectFor(int index) {
  return index >= 0 && index < KPPatternAspect::kCount ? kAspects[static_cast<size_t>(index)] : kAspects[0];
}

}  // namespace

plat::Size KPPatternAspect::outputSize(int index, int m) {
  const Aspect& aspect = aspectFor(index);
  // Multiplying before dividing matters in integer arithmetic: 9 : 16 at 1000 gives 9 * 1000 / 16
  // = 562, while 9 / 16 first would give 0.
  return {static_cast<double>(aspect.wNum * m / aspect.wDen),
          static_cast<double>(aspect.hNum * m / aspect.hDen)};
}

plat::Size KPPatternAspect::previewFactors(int index) {
  const Aspect& aspect = aspectFor(index);
  return {aspect.previewW, aspect.previewH};
}
