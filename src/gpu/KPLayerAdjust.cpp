/*
 * Holds one installed maker behind a mutex and asks it for a layer's adjustment.
 */
#include "gpu/KPLayerAdjust.h"

#include <mutex>

namespace {
std::mutex& makerMutex() {
  static std::mutex mutex;
  return mutex;
}
KPLayerAdjust::Maker& installedMaker() {
  static KPLayerAdjust::Maker maker;
  return maker;
}
}  // namespace

std::shared_ptr<KPLayerAdjust> KPLayerAdjust::adjustmentForLayer(const KPLayer& layer) {
  Maker maker;
  {
    // Only the copying is locked; the maker runs afterwards, so it may call setMaker without
    // deadlock.
    std::lock_guard lock(makerMutex());
    maker = installedMaker();
  }
  return maker ? maker(layer) : nullptr;
}

void KPLayerAdjust::setMaker(Maker maker) {
  std::lock_guard lock(makerMutex());
  installedMaker() = std::move(maker);
}
