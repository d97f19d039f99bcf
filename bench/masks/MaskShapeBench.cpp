// One preview render of a feathered gradient-outside ellipse into the mask
// target of the ellipse tool (the layer's side up to 3264), against a
// straightforward CPU loop computing the same figure into the same alpha
// bytes. Sides 1024, 2048 and 3264.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskEllipse.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gpu/CommandBuffer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTargetBytesPerPixel = 4;

void waitForShapeGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// An ellipse tool on a square layer with a figure dragged out.
class ShapeSession {
 public:
  explicit ShapeSession(int side)
      : folder_(fs::temp_directory_path() / ("vorandel-shape-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    const auto appData = oZAppData::getAppData();
    auto layer = KPLayer::initWithTexture(KPMetalImage::createWithImage(oZImage(side, side)));
    // Placed over the whole canvas: touches then land on the layer.
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    auto stack = std::make_shared<KPLayerStack>();
    stack->setCurrentLayerIndex(stack->addLayer(layer));
    appData->setLayerStack(stack);
    appData->maskSettings()->setEllipseType(3);
    appData->maskSettings()->setShapeFeatherAmount(0.3f);
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, 1000, 1000}; });
    tool_ = std::make_shared<KPMaskEllipse>();
    tool_->setIsEllipse(true);
    tool_->runMetalTask();
    tool_->touchesBeganAndTouches({0.2, 0.3}, 1);
    tool_->touchesMovedAndTouches({0.8, 0.7}, 1);
    tool_->touchesEndedAndTouches({0.8, 0.7}, 1);
    tool_->setEllipseAngle(0.4f);
    waitForShapeGpuWork();
  }
  ~ShapeSession() {
    tool_.reset();
    oZAppData::releaseSharedInstance();
    plat::Paths::setDataDirectory({});
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  KPMaskEllipse& tool() { return *tool_; }

 private:
  fs::path folder_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<KPMaskEllipse> tool_;
};

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_ShapePreview(benchmark::State& state) {
  // Each run has its own session, ended before the next one starts (the app
  // data it installs is shared) and long before the program's exit.
  ShapeSession session(int(state.range(0)));
  auto& tool = session.tool();
  if (!tool.ellipseAdded()) return state.SkipWithError("the drag made no figure, so nothing would be drawn");
  const plat::Size target = tool.renderTarget()->size();
  for (auto _ : state) {
    tool.setCurrentTask(oZMaskFigureTool::kTaskRender);
    tool.runMetalTask();
    waitForShapeGpuWork();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.width * target.height) *
                          kTargetBytesPerPixel);
  addCores(state);
}

// The same figure computed on the CPU into the alpha bytes of an RGBA image
// of the target's size, rows shared out over every core: the pixel's centre
// in layer fractions, turned into the figure's axes, its normalised radius
// and the ramp from the flat core to the outline, kept outside ("out").
void BM_ShapePreview_Reference(benchmark::State& state) {
  ShapeSession session(int(state.range(0)));
  auto& tool = session.tool();
  const KPMaskEllipseUniforms figure = tool.uniforms();
  const plat::Size size = tool.renderTarget()->size();
  const int width = int(size.width), height = int(size.height);
  std::vector<uint8_t> target(size_t(width) * size_t(height) * kTargetBytesPerPixel, 255);
  const float turnSin = std::sin(figure.angle), turnCos = std::cos(figure.angle);
  const float halfX = std::max(std::abs(figure.size[0]) * figure.aspect * 0.5f, 1e-6f);
  const float halfY = std::max(std::abs(figure.size[1]) * 0.5f, 1e-6f);
  const float core = std::clamp(figure.hardness, 0.0f, 1.0f) * 0.5f;
  const auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      for (int x = 0; x < width; ++x) {
        const float px = ((float(x) + 0.5f) / float(width) - figure.centre[0]) * figure.aspect;
        const float py = (float(y) + 0.5f) / float(height) - figure.centre[1];
        const float lx = (px * turnCos - py * turnSin) / halfX, ly = (px * turnSin + py * turnCos) / halfY;
        const float ramp = std::clamp((std::sqrt(lx * lx + ly * ly) - core) / (1.0f - core), 0.0f, 1.0f);
        target[(size_t(y) * size_t(width) + size_t(x)) * kTargetBytesPerPixel + 3] =
            uint8_t(std::lround(ramp * 255.0f));
      }
    }
  };
  const int cores = int(std::max(1U, std::thread::hardware_concurrency()));
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (int c = 0; c < cores; ++c)
      workers.emplace_back(rows, height * c / cores, height * (c + 1) / cores);
    for (auto& worker : workers) worker.join();
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()));
  addCores(state);
}

BENCHMARK(BM_ShapePreview)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(3264)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_ShapePreview_Reference)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(3264)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace
