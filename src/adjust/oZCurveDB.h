#pragma once

// The preset colour effects, as the compositor and the Effect adjustment read
// them. The preset table (oZCurvePresetDB) is installed at start-up; until
// then there are no presets. Effect number n is preset n - 1, 0 meaning none.

#include <memory>

class oZImage;

class oZCurveDB {
 public:
  static constexpr int kNumberOfCurves = 64;
  // The first monochrome effect number: those effects turn the picture grey
  // before their curves tint it.
  static constexpr int kGrayCurveIndex = 51;

  virtual ~oZCurveDB() = default;
  int numberOfCurves() const { return kNumberOfCurves; }
  int grayCurveIndex() const { return kGrayCurveIndex; }
  // A 256 x 1 RGBA mapping of preset `index` (0-based), or null.
  virtual std::shared_ptr<oZImage> getMappingForIndex(int index) const = 0;

  // Null until installed.
  static std::shared_ptr<oZCurveDB> getCurveDB();
  static void setCurveDB(std::shared_ptr<oZCurveDB> database);
};
