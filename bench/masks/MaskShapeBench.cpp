// One preview render of a feathered gradient-outside ellipse into the
// 3264 x 3264 mask target of the ellipse tool, against a straightforward
// CPU loop computing the same figure into the same number of alpha bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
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

constexpr int kShapeSide = 3264;

void waitForShapeGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// An ellipse tool on a 3264 x 3264 layer with a figure dragged out.
class ShapeSession {
 public:
  ShapeSession()
      : folder_(fs::temp_directory_path() / ("vorandel-shape-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    const auto appData = oZAppData::getAppData();
    auto stack = std::make_shared<KPLayerStack>();
    stack->setCurrentLayerIndex(stack->addLayer(
        KPLayer::initWithTexture(KPMetalImage::createWithImage(oZImage(kShapeSide, kShapeSide)))));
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

ShapeSession& shapeSession() {
  static ShapeSession instance;
  return instance;
}

void BM_ShapePreview(benchmark::State& state) {
  auto& tool = shapeSession().tool();
  for (auto _ : state) {
    tool.setCurrentTask(oZMaskFigureTool::kTaskRender);
    tool.runMetalTask();
    waitForShapeGpuWork();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kShapeSide * kShapeSide);
}

// The same figure, pixel by pixel: the gradient ramp of the ellipse,
// subtracted from 1, into one alpha byte per pixel.
void BM_ShapePreview_Reference(benchmark::State& state) {
  const KPMaskEllipseUniforms block = shapeSession().tool().uniforms();
  std::vector<uint8_t> alpha(size_t(kShapeSide) * kShapeSide);
  const double hx = std::max(block.size[0] * block.aspect * 0.5, 1e-6),
               hy = std::max(block.size[1] * 0.5, 1e-6);
  const double s = std::sin(block.angle), c = std::cos(block.angle);
  const double core = std::clamp(double(block.hardness), 0.0, 1.0) * 0.5;
  for (auto _ : state) {
    for (int y = 0; y < kShapeSide; ++y) {
      const double py = (y + 0.5) / kShapeSide - block.centre[1];
      for (int x = 0; x < kShapeSide; ++x) {
        const double px = ((x + 0.5) / kShapeSide - block.centre[0]) * block.aspect;
        const double lx = px * c - py * s, ly = px * s + py * c;
        const double r = std::hypot(lx / hx, ly / hy);
        const double keep = 1 - std::clamp((r - core) / (1 - core), 0.0, 1.0);
        alpha[size_t(y) * kShapeSide + size_t(x)] = uint8_t(std::lround((1 - keep) * 255));
      }
    }
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kShapeSide * kShapeSide);
}

BENCHMARK(BM_ShapePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ShapePreview_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
