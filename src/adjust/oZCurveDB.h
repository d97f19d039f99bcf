#pragma once

// The preset colour effects, as the compositor reads them. The preset table
// installs itself here; until it does there are no presets.

#include <memory>

class oZImage;

class oZCurveDB {
 public:
  virtual ~oZCurveDB() = default;
  // A 256 x 1 RGBA mapping of preset `index` (0-based), or null.
  virtual std::shared_ptr<oZImage> getMappingForIndex(int index) const = 0;

  // Null until installed.
  static std::shared_ptr<oZCurveDB> getCurveDB();
  static void setCurveDB(std::shared_ptr<oZCurveDB> database);
};
