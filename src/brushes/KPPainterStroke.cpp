/*
 * Starting a stroke drops the earlier moves; ending one stores its end point without appending a
 * move.
 */
#include "brushes/KPPainterStroke.h"

void KPPainterStroke::startAt(plat::Point point) {
  movePoints_.clear();
  startPoint_ = point;
  ended_ = false;
}

void KPPainterStroke::moveTo(plat::Point point) {
  movePoints_.push_back(point);
}

void KPPainterStroke::endAt(plat::Point point) {
  endPoint_ = point;
  ended_ = true;
}
