/*
 * Loads one segmentation model in the background and hands it out through a shared slot.
 * loadDISModel() looks for the file at once and delays only the load; loadNow() then runs the
 * current loader and stores its result, while getDISModel() copies the pointer out. Both take the
 * same semaphore, whose count of 1 makes it a lock around the slot.
 */
#include "extraction/KPModelProvider.h"

#include <mutex>
#include <utility>

#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "extraction/ISNet_8.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/ml/SegmentationModel.h"

namespace {

struct ProviderState {
  plat::Semaphore semaphore{1};
  std::shared_ptr<ISNet_8> slot;
  std::mutex loaderMutex;
  KPModelProvider::Loader loader;
};

ProviderState& state() {
  static ProviderState shared;
  return shared;
}

// Returns a copy, so the mutex is free again before the loader runs and a slow load does not block
// setLoaderForTesting().
KPModelProvider::Loader currentLoader() {
  std::lock_guard lock(state().loaderMutex);
  if (state().loader) return state().loader;
  return [](const std::filesystem::path& path) { return ISNet_8::initWithContentsOfURLConfiguration(path); };
}

void loadNow(const std::filesystem::path& path) {
  const auto& description = ISNet_8::description();
  plat::logInfo("Loading model {}", description.name);
  auto& shared = state();
  shared.semaphore.wait();
  auto model = currentLoader()(path);
  const bool loaded = model != nullptr;
  // A failed load stores null as well, replacing a model loaded earlier.
  shared.slot = std::move(model);
  shared.semaphore.signal();
  // The version is recorded after the signal, so saving it does not hold up callers of
  // getDISModel().
  if (!loaded) return;
  plat::logInfo("Model load done: {}", description.name);
  auto& info = KPAppInfo::info();
  info.setLastVersionDISModelLoaded(oZCommon::getAppVersionBuildString());
  info.serialize();
}

}  // namespace

void KPModelProvider::loadDISModel() {
  const auto path = plat::ml::SegmentationModel::find(ISNet_8::description());
  if (!path) return;
  plat::DispatchQueue::global(plat::DispatchQoS::UserInitiated).after(kLoadDelay, [path = *path] {
    loadNow(path);
  });
}

std::shared_ptr<ISNet_8> KPModelProvider::getDISModel() {
  auto& shared = state();
  shared.semaphore.wait();
  auto model = shared.slot;
  shared.semaphore.signal();
  return model;
}

void KPModelProvider::setLoaderForTesting(Loader loader) {
  std::lock_guard lock(state().loaderMutex);
  state().loader = std::move(loader);
}

void KPModelProvider::resetForTesting() {
  auto& shared = state();
  shared.semaphore.wait();
  shared.slot.reset();
  shared.semaphore.signal();
}
