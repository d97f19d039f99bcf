#pragma once

// What the compositor needs of the preset colour effects and tone curves of
// the adjustment-layer subsystem, which installs its implementations. Without
// them there are no presets and every curve is the identity.

#include <memory>

#include "gpu/oZCurve.h"

class oZImage;

class oZCurveDB {
 public:
  virtual ~oZCurveDB() = default;
  // A 256 x 1 RGBA mapping of preset `index` (0-based), or null.
  virtual std::shared_ptr<oZImage> getMappingForIndex(int index) const = 0;
  // A new empty tone curve.
  virtual std::unique_ptr<oZCurve> newCurve() const = 0;

  // Null until installed.
  static std::shared_ptr<oZCurveDB> getCurveDB();
  static void setCurveDB(std::shared_ptr<oZCurveDB> database);
};
