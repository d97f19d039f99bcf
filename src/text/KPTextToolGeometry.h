#pragma once

// The text tool's arithmetic that does not depend on the view: snapping a
// box to the canvas edges and centre lines, and the quarter turn of the
// corner handle. Distances are view points, angles radians (clockwise on
// screen). Both are computed in single precision, so that a point exactly 3
// points from a line is at 3, not at 2.9999.

#include <array>

#include "platform/graphics/Geometry.h"

class KPTextToolGeometry {
 public:
  // A point within this distance of a line is "on" it (flags, haptic); a
  // displacement up to and including it is applied.
  static constexpr float kSnapDistance = 3;
  // Guide lines are drawn for points this close to a line.
  static constexpr float kGuideDistance = 0.1f;
  // The four box corners (top-left, top-right, bottom-right, bottom-left),
  // then the centre.
  static constexpr int kSnapPoints = 5;
  using Points = std::array<plat::Point, kSnapPoints>;
  using Flags = std::array<bool, 2 * kSnapPoints>;

  struct Snap {
    // The move to apply (0 on an axis where nothing is in range).
    plat::Size displacement;
    // Per point, x then y: within kSnapDistance of a line.
    Flags flags{};
    // A flag came on that was off before.
    bool haptic = false;
  };

  // The signed displacement putting `p` on the nearest of the rectangle's
  // three lines per axis (near edge, centre, far edge); an exact tie between
  // the edges goes to the far one, between an edge and the centre to the edge.
  static plat::Size getSnapDistanceFromInRect(plat::Point p, const plat::Rect& rect);
  // The five points' distances.
  static std::array<plat::Size, kSnapPoints> snapDistances(const Points& points, const plat::Rect& rect);
  // The smallest displacement per axis (the earlier point on a tie), cut to 0
  // beyond kSnapDistance, with the flags compared to `previous`.
  static Snap snapPointsInRect(const Points& points, const plat::Rect& rect, const Flags& previous);

  // |a - b| < 0.01.
  static bool isNumberIsAbout(float a, float b);
  // The corner handle's turn of a view angle: from a quarter position to the
  // next, otherwise to the nearest (ties going down).
  static double rotateOrthogonal(double angle);
};
