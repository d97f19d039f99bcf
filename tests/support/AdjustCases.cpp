/*
 * Builds a fixed list of parameter dictionaries, one for each objectType from 1 to 17, for tests
 * that need settings with visible effect. Scalars are written directly as single-precision values,
 * and two small helpers turn number lists into arrays of the matching element type. Every call
 * builds the list anew, so a test may change its copy without touching another's.
 */
#include "support/AdjustCases.h"

namespace adjustcases {

namespace {

using plat::Value;

// Builds an array of single-precision numbers. The list is taken as double so that entries can be
// written without a suffix and whole numbers can stand among fractions.
Value floats(std::initializer_list<double> values) {
  Value array = Value::array();
  // The narrowing matters for exact comparison: 0.1 becomes about 0.1000000015, which is not equal
  // to the double 0.1. Scalars in the records carry an f suffix for the same reason.
  for (double v : values) array.push_back(float(v));
  return array;
}

// Keeps the elements as int, unlike floats above, so curve points are stored as whole numbers and
// not as fractions.
Value integers(std::initializer_list<int> values) {
  Value array = Value::array();
  for (int v : values) array.push_back(v);
  return array;
}

}  // namespace

// Records stand in ascending objectType, so the record for type n is at index n - 1; keep that
// order when adding one. Array lengths differ by key: levelsArray has 20 numbers, colorMapColor
// has 16 beside 2 positions, and gradientLPosition is an empty array, so that the key is present
// without any entries. The keys are matched as text, so their spelling has to be kept exactly as
// it stands.
std::vector<Value> changedRecords() {
  return {
      Value::dictionary({{"objectType", 1}, {"brightnessValue", 0.8f}, {"contrastValue", 0.65f}}),
      Value::dictionary({{"objectType", 2}, {"exposureValue", 0.7f}}),
      Value::dictionary({{"objectType", 3}, {"saturationValue", 0.15f}}),
      Value::dictionary({{"objectType", 4},
                         {"curveRedPoints", integers({0, 20, 128, 160, 255, 240})},
                         {"curveGreenPoints", integers({0, 0, 255, 255})},
                         {"curveBluePoints", integers({0, 40, 255, 200})},
                         {"curveValuePoints", integers({0, 0, 100, 130, 255, 255})}}),
      Value::dictionary(
          {{"objectType", 5}, {"levelsArray", floats({0.1, 0.4, 0.9, 0, 0.5, 1,   0.2, 0.5, 0.8, 0.05,
                                                      0.5, 1,   0,   1, 0.1, 0.9, 0,   1,   0,   0.95})}}),
      Value::dictionary({{"objectType", 6},
                         {"balanceShadowRed", 0.8f},
                         {"balanceShadowGreen", 0.5f},
                         {"balanceShadowBlue", 0.2f},
                         {"balanceMidRed", 0.5f},
                         {"balanceMidGreen", 0.7f},
                         {"balanceMidBlue", 0.5f},
                         {"balanceHighRed", 0.3f},
                         {"balanceHighGreen", 0.5f},
                         {"balanceHighBlue", 0.9f}}),
      Value::dictionary({{"objectType", 7},
                         {"mixerRedWeightRed", 0.6f},
                         {"mixerGreenWeightRed", 0.55f},
                         {"mixerBlueWeightRed", 0.5f},
                         {"mixerRedWeightGreen", 0.45f},
                         {"mixerGreenWeightGreen", 0.75f},
                         {"mixerBlueWeightGreen", 0.5f},
                         {"mixerRedWeightBlue", 0.5f},
                         {"mixerGreenWeightBlue", 0.6f},
                         {"mixerBlueWeightBlue", 0.7f},
                         {"mixerIsGray", false}}),
      Value::dictionary({{"objectType", 8}, {"effectIndex", 1}, {"effectStrength", 0.7f}}),
      Value::dictionary({{"objectType", 9}, {"posterizeValue", 0.8f}}),
      Value::dictionary({{"objectType", 10}, {"thresholdValue", 0.35f}}),
      Value::dictionary(
          {{"objectType", 11}, {"invertRed", false}, {"invertGreen", true}, {"invertBlue", false}}),
      Value::dictionary(
          {{"objectType", 12},
           {"colorMapColor", floats({0, 0, 0.5, 1, 1, 0.2, 0.1, 1, 0.9, 0.9, 0.3, 1, 1, 1, 1, 1})},
           {"colorMapPosition", floats({0.3, 0.7})},
           {"colorMapLevel", 0.6f}}),
      Value::dictionary({{"objectType", 13}, {"grainDensity", 0.61f}, {"grainStrength", 0.3f}}),
      Value::dictionary({{"objectType", 14},
                         {"vignetteBrightness", 0.8f},
                         {"vignetteFadeRadius", 0.2f},
                         {"vignetteFadeScale", 0.3f}}),
      Value::dictionary(
          {{"objectType", 15}, {"solidColorRed", 0.9f}, {"solidColorGreen", 0.3f}, {"solidColorNlue", 0.1f}}),
      Value::dictionary({{"objectType", 16},
                         {"gradientLColor", floats({0.1, 0.2, 0.9, 1, 0.9, 0.8, 0.1, 1})},
                         {"gradientLPosition", Value::array()},
                         {"gradientLPoint1X", 0.1f},
                         {"gradientLPoint1Y", 0.3f},
                         {"gradientLPoint2X", 0.9f},
                         {"gradientLPoint2Y", 0.6f}}),
      Value::dictionary({{"objectType", 17},
                         {"selectiveAngle", 0.3333f},
                         {"selectiveRange", 0.2f},
                         {"selectiveHue", 0.7f},
                         {"selectiveSaturation", 0.8f},
                         {"selectiveIntensity", 0.6f},
                         {"selectiveInvert", false}}),
  };
}

}  // namespace adjustcases
