/*
 * Keeps the process-wide projector environment in one mutex-guarded slot, built with a default on
 * first use; readers take their own shared reference, so an environment replaced meanwhile lives
 * until they drop it.
 */
#include "gpu/KPFilterProjectorEnvironment.h"

#include <mutex>

namespace {
struct Slot {
  std::mutex mutex;
  std::shared_ptr<KPFilterProjectorEnvironment> environment =
      std::make_shared<KPFilterProjectorEnvironment>();
};

Slot& slot() {
  static Slot instance;
  return instance;
}
}  // namespace

std::shared_ptr<KPFilterProjectorEnvironment> KPFilterProjectorEnvironment::current() {
  std::lock_guard lock(slot().mutex);
  return slot().environment;
}

void KPFilterProjectorEnvironment::setCurrent(std::shared_ptr<KPFilterProjectorEnvironment> environment) {
  std::lock_guard lock(slot().mutex);
  slot().environment =
      environment ? std::move(environment) : std::make_shared<KPFilterProjectorEnvironment>();
}
