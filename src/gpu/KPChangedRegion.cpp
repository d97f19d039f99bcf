#include "gpu/KPChangedRegion.h"

#include <utility>

KPChangedRegion& KPChangedRegion::currentLayer() {
  static KPChangedRegion shared;
  return shared;
}

void KPChangedRegion::addRect(plat::Rect r) {
  std::lock_guard lock(mutex_);
  rect_ = rect_ ? rect_->united(r) : r.standardized();
}

void KPChangedRegion::addEverything() {
  std::lock_guard lock(mutex_);
  everything_ = true;
}

void KPChangedRegion::noteUnchanged() {
  std::lock_guard lock(mutex_);
  unchangedNoted_ = true;
}

std::optional<plat::Rect> KPChangedRegion::take() {
  std::lock_guard lock(mutex_);
  const bool everything = std::exchange(everything_, false);
  const bool unchanged = std::exchange(unchangedNoted_, false);
  const auto rect = std::exchange(rect_, std::nullopt);
  if (everything) return std::nullopt;
  if (!rect && unchanged) return plat::Rect{};
  return rect;
}
