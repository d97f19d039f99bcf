/*
 * Keeps throttled touch moves between publishes: addToDictionary copies them into the outgoing
 * dictionary, and published must follow with the outcome, since only a successful push empties the
 * list.
 */
#include "brushes/KPHeldMoves.h"

#include "core/KPFormatUtil.h"

namespace {
constexpr int kBegan = 0;
constexpr int kMoved = 1;
}  // namespace

void KPHeldMoves::addToDictionary(plat::Value::Dictionary& params, int type) {
  if (type == kBegan) mPoints.clear();
  plat::Value::Array held;
  held.reserve(mPoints.size());
  for (const plat::Point& point : mPoints) held.push_back(KPFormatUtil::arrayFromPoint(point));
  params.set(kKey, plat::Value(std::move(held)));
}

void KPHeldMoves::published(bool pushed, int type, plat::Point point) {
  if (pushed) {
    mPoints.clear();
  } else if (type == kMoved) {
    mPoints.push_back(point);
  }
}

std::vector<plat::Point> KPHeldMoves::pointsFromParams(const plat::Value& params) {
  std::vector<plat::Point> points;
  if (const auto* held = params.find(kKey); held && held->getArray())
    for (const auto& point : *held->getArray()) points.push_back(KPFormatUtil::pointFromArray(point));
  return points;
}
