#pragma once

// Level (kind 5): input low, mid and high and output low and high per red,
// green, blue and value channel; the value channel applies after each
// colour channel. Stored as "levelsArray", 20 numbers.

#include <array>
#include <vector>

#include "adjust/KPLayerAdjustLookup.h"
#include "adjust/KPLevelsPair.h"
#include "adjust/KPLevelsTriplate.h"
#include "adjust/oZCurve.h"

class KPLayerAdjustLevels : public KPLayerAdjustLookup {
 public:
  static constexpr size_t kArrayCount = 20;

  KPLayerAdjustLevels() { resetParams(); }
  uint64_t type() const override { return 5; }
  std::string getAdjustFunctionName() const override { return "adjustPixelLevels"; }
  bool looksUpEachChannel() const override { return true; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillLookupImage(oZImage& image) const override;

  std::vector<double> packParamsIntoArray() const;
  // Anything but 20 numbers reads as all zeros.
  void unpackParamsFromArray(const std::vector<double>& values);
  // Input low equal to input high has no middle point: the table's
  // thresholds then decide every entry.
  static oZCurve createCurveWithLevelsLimits(const KPLevelsTriplate& levels, const KPLevelsPair& limits);
  // One channel's output level per input level: the output low up to the
  // input low, the output high from the input high, the curve between.
  static std::array<uint8_t, 256> levelsTable(const KPLevelsTriplate& levels, const KPLevelsPair& limits);

  // Red, green, blue, value.
  std::array<KPLevelsTriplate, 4> inLevels;
  std::array<KPLevelsPair, 4> outLevels;
  int64_t currentChannel = 0;
};
