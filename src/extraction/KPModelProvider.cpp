#include "extraction/KPModelProvider.h"

#include <mutex>
#include <utility>

#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/ml/ModelDescription.h"
#include "platform/ml/SegmentationModel.h"

namespace {

struct ProviderState {
  plat::Semaphore semaphore{1};
  std::shared_ptr<plat::ml::SegmentationModel> slot;
  std::mutex loaderMutex;
  KPModelProvider::Loader loader;
};

ProviderState& state() {
  static ProviderState shared;
  return shared;
}

KPModelProvider::Loader currentLoader() {
  std::lock_guard lock(state().loaderMutex);
  if (state().loader) return state().loader;
  return [](const plat::ml::ModelDescription& description, const std::filesystem::path& path) {
    return plat::ml::SegmentationModel::loadFromFile(description, path);
  };
}

void loadNow(const std::filesystem::path& path) {
  const auto& description = KPModelProvider::disModelDescription();
  plat::logInfo("Loading model {}", description.name);
  auto& shared = state();
  shared.semaphore.wait();
  auto model = currentLoader()(description, path);
  const bool loaded = model != nullptr;
  shared.slot = std::move(model);
  shared.semaphore.signal();
  if (!loaded) return;
  plat::logInfo("Model load done: {}", description.name);
  auto& info = KPAppInfo::info();
  info.setLastVersionDISModelLoaded(oZCommon::getAppVersionBuildString());
  info.serialize();
}

}  // namespace

const plat::ml::ModelDescription& KPModelProvider::disModelDescription() {
  static const plat::ml::ModelDescription description{
      .name = "ISNet_8",
      .inputName = "x_1",
      .outputName = "activation_out",
      .inputSize = 1024,
      .outputShapes = {{1, 1, 1024, 1024}},
      .scaling = {.scale = 1.0 / 255.0, .mean = {127.5, 127.5, 127.5}, .swapRedBlue = false},
  };
  return description;
}

void KPModelProvider::loadDISModel() {
  const auto path = plat::ml::SegmentationModel::find(disModelDescription());
  if (!path) return;
  plat::DispatchQueue::global(plat::DispatchQoS::UserInitiated).after(kLoadDelay, [path = *path] {
    loadNow(path);
  });
}

std::shared_ptr<plat::ml::SegmentationModel> KPModelProvider::getDISModel() {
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
