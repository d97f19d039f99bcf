/*
 * Works out how far a box must move to put one of its corners or its centre on an edge or middle
 * line of a rectangle. Five points each get a signed distance per axis, and the smallest per axis
 * makes one move for the whole box. Nothing is remembered here, so the caller passes in the
 * previous flags.
 */
#include "text/KPTextToolGeometry.h"

#include <cmath>
#include <limits>

#include "transform/YBTransformView.h"

namespace {

// The displacement of one axis: d is the point's distance from the near
// edge, w the rectangle's extent.
float axisSnap(float d, float w) {
  // With w 100, a point at d 98 gives edge 2 and middle -48, so it moves by 2; at d 52 the
  // middle's -2 beats the edge's 48.
  const float edge = std::fabs(w - d) > std::fabs(d) ? -d : w - d;
  const float middle = w / 2 - d;
  return std::fabs(edge) > std::fabs(middle) ? middle : edge;
}

// The smallest magnitude of one axis, the earlier on a tie.
float smallest(const std::array<plat::Size, KPTextToolGeometry::kSnapPoints>& distances, bool xAxis) {
  // Starts huge so that a real distance replaces it; the sign is kept because it is the direction
  // of the move.
  float kept = float(std::numeric_limits<int32_t>::max());
  for (const auto& d : distances) {
    const float value = float(xAxis ? d.width : d.height);
    if (std::fabs(value) < std::fabs(kept)) kept = value;
  }
  return kept;
}

}  // namespace

plat::Size KPTextToolGeometry::getSnapDistanceFromInRect(plat::Point p, const plat::Rect& rect) {
  const float dx = float(p.x - rect.origin.x);
  const float dy = float(p.y - rect.origin.y);
  return {axisSnap(dx, float(rect.size.width)), axisSnap(dy, float(rect.size.height))};
}

std::array<plat::Size, KPTextToolGeometry::kSnapPoints> KPTextToolGeometry::snapDistances(
    const Points& points, const plat::Rect& rect) {
  std::array<plat::Size, kSnapPoints> distances;
  for (int k = 0; k < kSnapPoints; ++k)
    distances[size_t(k)] = getSnapDistanceFromInRect(points[size_t(k)], rect);
  return distances;
}

KPTextToolGeometry::Snap KPTextToolGeometry::snapPointsInRect(const Points& points, const plat::Rect& rect,
                                                              const Flags& previous) {
  const auto distances = snapDistances(points, rect);
  Snap snap;
  for (int k = 0; k < kSnapPoints; ++k) {
    const auto& d = distances[size_t(k)];
    for (int axis = 0; axis < 2; ++axis) {
      const size_t flag = size_t(2 * k + axis);
      snap.flags[flag] = std::fabs(float(axis == 0 ? d.width : d.height)) < kSnapDistance;
      // Fires only as a point comes onto a line; one that stays there is already set in previous.
      if (snap.flags[flag] && !previous[flag]) snap.haptic = true;
    }
  }
  float bx = smallest(distances, true);
  float by = smallest(distances, false);
  // The comparison is strict here and in the flags, so exactly 3 still moves the box yet sets no
  // flag.
  if (std::fabs(bx) > kSnapDistance) bx = 0;
  if (std::fabs(by) > kSnapDistance) by = 0;
  snap.displacement = {bx, by};
  return snap;
}

bool KPTextToolGeometry::isNumberIsAbout(float a, float b) {
  return YBTransformView::isNumberIsAbout(a, b);
}

// The same quarter turn as the placement gizmo's corner.
double KPTextToolGeometry::rotateOrthogonal(double angle) {
  return double(YBTransformView::rightAngleTarget(float(angle)));
}
