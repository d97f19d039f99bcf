// One preview render of a feathered gradient-outside ellipse into the mask
// target of the ellipse tool (the layer's side up to 3264), against the
// memory bound of that render: the target's bytes written once on every
// core. Sides 1024, 2048 and 3264.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstring>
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
      : folder_(fs::temp_directory_path() / ("vorandel-shape-bench-" + std::to_string(::getpid()))),
        side_(side) {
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
  int side() const { return side_; }

 private:
  fs::path folder_;
  int side_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<KPMaskEllipse> tool_;
};

// One session at a time: the app data it installs is shared.
ShapeSession& shapeSession(int side) {
  static std::unique_ptr<ShapeSession> instance;
  if (!instance || instance->side() != side) {
    instance.reset();
    instance = std::make_unique<ShapeSession>(side);
  }
  return *instance;
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_ShapePreview(benchmark::State& state) {
  auto& tool = shapeSession(int(state.range(0))).tool();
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

// The least any render of the figure costs: every byte of an RGBA target
// the same size written once, the rows shared out over every core.
void BM_ShapePreview_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  const size_t rowBytes = size_t(side) * kTargetBytesPerPixel;
  std::vector<uint8_t> target(rowBytes * size_t(side));
  uint8_t value = 0;
  for (auto _ : state) {
    ++value;
    cv::parallel_for_(cv::Range(0, side), [&](const cv::Range& rows) {
      std::memset(target.data() + rowBytes * size_t(rows.start), value, rowBytes * size_t(rows.size()));
    });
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
