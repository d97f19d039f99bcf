#include "gpu/KPActiveFilter.h"

#include <mutex>

namespace {
std::mutex& makerMutex() {
  static std::mutex mutex;
  return mutex;
}
KPActiveFilter::Maker& installedMaker() {
  static KPActiveFilter::Maker maker;
  return maker;
}
}  // namespace

std::shared_ptr<KPActiveFilter> KPActiveFilter::initWithParams(const plat::Value& params) {
  Maker maker;
  {
    std::lock_guard lock(makerMutex());
    maker = installedMaker();
  }
  return maker ? maker(params) : nullptr;
}

void KPActiveFilter::setMaker(Maker maker) {
  std::lock_guard lock(makerMutex());
  installedMaker() = std::move(maker);
}
