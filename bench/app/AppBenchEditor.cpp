/*
 * Sets up a headless editor for benchmarks and drives it in step with the wall clock. The
 * constructor points process-wide state (data folder, device profile, photo library, shared app
 * data) at a temporary folder, and the destructor undoes most of it, so instances must not
 * overlap. After construction, presentEditor() has to run before pictures are added or layer
 * points converted. Waiting goes through waitFor() and runUntil(), which call pace() until a
 * condition holds, while drawFrame() composites and blocks until the GPU is done.
 */
#include "AppBenchEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "classic/ViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "document/KPLayerStack.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/HeadlessDriver.h"

namespace {

std::filesystem::path makeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorandel-app-bench-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string's own buffer, so the string returned afterwards
  // names the folder that was made.
  if (!mkdtemp(pattern.data())) plat::logError("AppBenchEditor: no temporary folder at {}", pattern);
  return pattern;
}

// Read from the steady clock, so changes to the system time cannot bend a measurement; only
// differences between two readings mean anything.
double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

}  // namespace

AppBenchEditor::AppBenchEditor(plat::Size screen)
    : folder_(makeTemporaryFolder()), library_(folder_ / "Pictures") {
  // The data folder is set before settings and app data are touched, so that they work in the
  // temporary folder.
  plat::Paths::setDataDirectory(folder_);
  plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
  oZSettings::getSettings().resetValues();
  std::filesystem::create_directories(library_);
  plat::photos::PhotoLibrary::setShared(plat::photos::PhotoLibrary::fromManifest(
      *plat::Json::parse(R"({"authorization": "authorized", "assets": []})"), library_));
  plat::ui::Application::shared().setKeyWindow(nullptr);
  driver_ = std::make_unique<plat::ui::HeadlessDriver>(
      plat::ui::HeadlessScreenOptions{screen, plat::InterfaceIdiom::Tablet, 1});
  oZAppData::releaseSharedInstance();
  compositor_ = plat::ui::Compositor::create();
  // Taken last, so the time spent on setup is not passed to the driver as the first step of
  // virtual time.
  lastPace_ = wallSeconds();
}

AppBenchEditor::~AppBenchEditor() {
  const auto appData = oZAppData::getAppData();
  // Pending mask writes and queued background work are finished first, as they may still use the
  // editor's data or write into the folder removed below.
  if (const auto history = appData->maskHistory()) history->waitForWrites();
  appData->backgroundQueue().sync([] {});
  editor_.reset();
  compositor_.reset();
  driver_.reset();
  oZAppData::releaseSharedInstance();
  KPFilterProjectorEnvironment::setCurrent(nullptr);
  KPCompositorEnvironment::setCurrent(nullptr);
  finishGpuWork();
  plat::ui::Application::shared().setKeyWindow(nullptr);
  plat::RunLoop::resetMain(plat::Clock::steady());
  plat::photos::PhotoLibrary::setShared(nullptr);
  plat::Paths::setDataDirectory({});
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the program.
  std::filesystem::remove_all(folder_, ignored);
}

std::shared_ptr<ViewController> AppBenchEditor::presentEditor() {
  KPDataUIInterface::create();
  editor_ = plat::ui::ViewController::make<ViewController>();
  driver_->window().setRootViewController(editor_);
  pace();
  return editor_;
}

void AppBenchEditor::addPicture(const plat::graphics::Image& picture) {
  // The first picture starts a new session; later ones are layers of it (the
  // editor makes a session only for an empty canvas, so a cleared folder
  // would leave them in none, and a mask stroke could not be kept).
  const auto stack = oZAppData::getAppData()->getLayerStack();
  if (!stack || stack->numberOfLayers() == 0) oZCommon::setSessionFolder("");
  editor_->photoBrowserLoadImageWithCropRectFixedSize(picture, {0, 0, 1, 1}, std::nullopt);
}

void AppBenchEditor::pace() {
  constexpr double kShortestStep = 0.001;
  double now = wallSeconds();
  if (now - lastPace_ < kShortestStep) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kShortestStep - (now - lastPace_)));
    now = wallSeconds();
  }
  driver_->advance(now - lastPace_);
  lastPace_ = now;
}

bool AppBenchEditor::runUntil(const std::function<bool()>& done, double limitSeconds) {
  const double limit = wallSeconds() + limitSeconds;
  // The condition is tested before the limit, so one that already holds needs no pacing, and one
  // met during a long last step still counts as success.
  while (!done()) {
    if (wallSeconds() > limit) return false;
    pace();
  }
  return true;
}

bool AppBenchEditor::waitFor(benchmark::State& state, const std::string& what,
                             const std::function<bool()>& done, double limitSeconds) {
  // Once the benchmark has failed, later waits return at once instead of each using up its limit.
  if (state.error_occurred()) return false;
  if (runUntil(done, limitSeconds)) return true;
  const std::string message = "waited " + std::to_string(int(limitSeconds)) + " s in vain for " + what;
  plat::logError("AppBenchEditor: {}", message);
  state.SkipWithError(message.c_str());
  return false;
}

void AppBenchEditor::drawFrame() {
  drawFrame(driver_->window());
}

void AppBenchEditor::drawFrame(plat::ui::Window& window) {
  if (compositor_) compositor_->render(window, 1);
  finishGpuWork();
}

bool AppBenchEditor::settle(benchmark::State& state) {
  if (!compositor_) return true;
  // The condition itself draws the frame, and runUntil() paces between tests, so drawing and
  // virtual time alternate until a frame redraws zero pixels.
  return waitFor(state, "a frame that draws nothing new", [this] {
    drawFrame();
    return redrawnPixels() == 0;
  });
}

uint64_t AppBenchEditor::redrawnPixels() const {
  return compositor_ ? compositor_->redrawnPixels() : 0;
}

plat::Point AppBenchEditor::onCurrentLayer(plat::Point fraction) const {
  const auto onCanvas =
      KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(fraction);
  // A null target view means window coordinates. If the layer point cannot be converted, the
  // canvas origin is used in its place.
  return editor_->imageView()->convertPointToView(onCanvas.value_or(plat::Point{}), nullptr);
}
