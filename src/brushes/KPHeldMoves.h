#pragma once

// The moves a brush's touch view held back under its publish throttle. The
// next dictionary the view publishes carries them ("heldPoints", oldest
// first, before the dictionary's own point), so that a stroke passes every
// point the pointer was at; the brush pass reads them back with
// pointsFromParams. A began touch starts a new stroke with none held.
// Main thread only (the view's side).

#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class KPHeldMoves {
 public:
  static constexpr const char* kKey = "heldPoints";

  // Sets "heldPoints" in a dictionary about to be published for a touch of
  // `type` (0 began, 1 moved, 2 ended, 3 cancelled).
  void addToDictionary(plat::Value::Dictionary& params, int type);
  // After the publish: a pushed dictionary took the held moves along; a
  // move the throttle refused waits for the next one.
  void published(bool pushed, int type, plat::Point point);

  const std::vector<plat::Point>& points() const { return mPoints; }

  // The held moves a dictionary carries, oldest first (none when absent).
  static std::vector<plat::Point> pointsFromParams(const plat::Value& params);

 private:
  std::vector<plat::Point> mPoints;
};
