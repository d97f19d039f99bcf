#pragma once

// The process-wide holder of the ISNet_8 segmentation model, loaded once in
// the background shortly after the editor state is created so that the first
// automatic mask does not pay for it.
//
// What it promises
// - loadDISModel() schedules the one load 0.1 s later on a global queue when
//   the model file exists (nothing otherwise). The load holds the provider's
//   semaphore from before reading the file until the model is stored, so
//   getDISModel() on any thread waits for a load in progress.
// - After a successful load the application's version is recorded as
//   lastVersionDISModelLoaded of KPAppInfo and saved.
// - getDISModel() answers nothing before the load has begun and after a
//   failed one.

#include <filesystem>
#include <functional>
#include <memory>

class ISNet_8;

class KPModelProvider {
 public:
  static constexpr double kLoadDelay = 0.1;

  static void loadDISModel();
  static std::shared_ptr<ISNet_8> getDISModel();

  // How the file becomes a model; by default
  // ISNet_8::initWithContentsOfURLConfiguration. An empty loader restores
  // the default.
  using Loader = std::function<std::shared_ptr<ISNet_8>(const std::filesystem::path&)>;
  static void setLoaderForTesting(Loader loader);
  // Empties the slot, as at process start.
  static void resetForTesting();
};
