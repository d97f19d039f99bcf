// One preview render of a feathered gradient-outside ellipse into the mask
// target of the ellipse tool (the layer's side up to 3264), against the same
// figure computed on the CPU into an image of the target's size as well as a
// CPU does it: every core, the figure's box only, the rest filled. Sides
// 1024, 2048 and 3264. Beside them, the floor of the job on either side: the
// GPU target cleared to one value with the preview's round trip (and that
// round trip alone), against the CPU target filled over every core.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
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
#include "masks/MaskBenchCounters.h"
#include "masks/oZMaskFigureBands.h"
#include "masks/oZMaskFigurePass.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "support/BenchMain.h"
#include "support/SessionPhotos.h"
#include "support/SideSweep.h"

namespace fs = std::filesystem;

namespace {

using benchsupport::processCpuSeconds;
using maskbench::addCounters;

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

void BM_ShapePreview(benchmark::State& state) {
  // Each run has its own session, ended before the next one starts (the app
  // data it installs is shared) and long before the program's exit.
  ShapeSession session(int(state.range(0)));
  auto& tool = session.tool();
  if (!tool.ellipseAdded()) return state.SkipWithError("the drag made no figure, so nothing would be drawn");
  const plat::Size target = tool.renderTarget()->size();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    tool.setCurrentTask(oZMaskFigureTool::kTaskRender);
    tool.runMetalTask();
    waitForShapeGpuWork();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.width * target.height) *
                          kTargetBytesPerPixel);
  addCounters(state, cpuStart);
}

// The CPU's share of each preview before anything is drawn: the plan of
// where the figure's function runs, for the same figure and target.
void BM_ShapePreviewPlan(benchmark::State& state) {
  ShapeSession session(int(state.range(0)));
  auto& tool = session.tool();
  const KPMaskEllipseUniforms figure = tool.uniforms();
  const auto kind = KPMaskEllipse::figureKind(oZAppData::getAppData()->maskSettings()->ellipseType(), true);
  const plat::Size target = tool.renderTarget()->size();
  if (!oZMaskFigureBands::regions(figure, kind, target))
    return state.SkipWithError("the figure has no plan, so the preview would not use one");
  for (auto _ : state) benchmark::DoNotOptimize(oZMaskFigureBands::regions(figure, kind, target));
}

// What any preview costs on this GPU before a single pixel of the figure is
// computed, in the preview's own steps: the target cleared to one value on a
// command buffer of its own, then the same wait (the preview reads nothing
// back). No render can come in under this.
void BM_ShapePreview_Floor(benchmark::State& state) {
  ShapeSession session(int(state.range(0)));
  const auto target = session.tool().renderTarget();
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment = {target->texture(), plat::gpu::LoadAction::Clear, {1, 1, 1, 1}};
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    if (auto encoder = commandBuffer->renderCommandEncoder(pass)) encoder->endEncoding();
    commandBuffer->commit();
    waitForShapeGpuWork();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(target->size().width * target->size().height) * kTargetBytesPerPixel);
  addCounters(state, cpuStart);
}

// The part of that floor which does not grow with the target: an empty
// command buffer and the wait.
void BM_ShapePreviewRoundTrip(benchmark::State& state) {
  ShapeSession session(int(state.range(0)));
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    KPMetalContext::defaultContext()->newCommandBuffer()->commit();
    waitForShapeGpuWork();
  }
  addCounters(state, cpuStart);
}

// The same figure as a careful CPU implementation computes it into an RGBA
// image of the target's size, writing the value into every channel as the
// render does: beyond the figure's box every pixel has the outside value, so
// those rows and row ends are filled, and the figure is computed inside the
// box only, with the pixel's turned and scaled position stepped along the
// row. Bands of rows go to OpenCV's pool over every core.
constexpr int kBandRows = 16;

class FigureRows {
 public:
  FigureRows(const KPMaskEllipseUniforms& figure, const oZMaskFigurePass::PixelBox& box, int width,
             int height)
      : box_(box), width_(width), height_(height) {
    const float turnSin = std::sin(figure.angle), turnCos = std::cos(figure.angle);
    const float halfX = std::max(std::abs(figure.size[0]) * figure.aspect * 0.5f, 1e-6f);
    const float halfY = std::max(std::abs(figure.size[1]) * 0.5f, 1e-6f);
    core_ = std::clamp(figure.hardness, 0.0f, 1.0f) * 0.5f;
    span_ = 1.0f / (1.0f - core_);
    // The pixel's centre in layer fractions, x scaled by the aspect, turned
    // into the figure's axes and divided by its half extents: linear in the
    // column, so stepped along the row.
    const float px = (0.5f / float(width) - figure.centre[0]) * figure.aspect,
                stepX = figure.aspect / float(width);
    xFromColumn_ = {px * turnCos / halfX, stepX * turnCos / halfX};
    yFromColumn_ = {px * turnSin / halfY, stepX * turnSin / halfY};
    fromRow_ = {-turnSin / halfX, turnCos / halfY};
    centreY_ = figure.centre[1];
  }

  int bands() const { return (height_ + kBandRows - 1) / kBandRows; }

  void band(uint32_t* pixels, int band) const {
    const int first = band * kBandRows, end = std::min(height_, first + kBandRows);
    for (int y = first; y < end; ++y) {
      uint32_t* row = pixels + size_t(y) * size_t(width_);
      if (y < int(box_.y) || y >= int(box_.y + box_.height))
        fill(row, width_);
      else
        computeRow(row, y);
    }
  }

 private:
  struct Line {
    float start, step;
  };
  struct Weights {
    float x, y;
  };

  // The "out" kind keeps what lies beyond the figure.
  static void fill(uint32_t* pixels, int count) {
    std::memset(pixels, 255, size_t(count) * kTargetBytesPerPixel);
  }

  // The normalised radius, then the ramp from the flat core to the outline.
  void computeRow(uint32_t* row, int y) const {
    const float py = (float(y) + 0.5f) / float(height_) - centreY_;
    const float lx0 = xFromColumn_.start + py * fromRow_.x, ly0 = yFromColumn_.start + py * fromRow_.y;
    const int from = int(box_.x), to = int(box_.x + box_.width);
    fill(row, from);
    for (int x = from; x < to; ++x) {
      const float lx = lx0 + float(x) * xFromColumn_.step, ly = ly0 + float(x) * yFromColumn_.step;
      const float ramp = std::clamp((std::sqrt(lx * lx + ly * ly) - core_) * span_, 0.0f, 1.0f);
      row[x] = uint32_t(ramp * 255.0f + 0.5f) * 0x01010101U;
    }
    fill(row + to, width_ - to);
  }

  oZMaskFigurePass::PixelBox box_;
  int width_, height_;
  float core_ = 0, span_ = 1, centreY_ = 0;
  Line xFromColumn_{}, yFromColumn_{};
  Weights fromRow_{};
};

// The reference must compute what the render draws: every byte within one
// level (single-precision rounding on either side).
bool sameFigureAsRendered(KPMaskEllipse& tool, const std::vector<uint32_t>& computed) {
  tool.setCurrentTask(oZMaskFigureTool::kTaskRender);
  tool.runMetalTask();
  waitForShapeGpuWork();
  const auto rendered = tool.renderTarget()->getPixelRepresentation();
  if (!rendered || size_t(rendered->width()) * size_t(rendered->height()) != computed.size()) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(computed.data());
  const uint8_t* drawn = rendered->pixelArray();
  for (size_t i = 0; i < computed.size() * kTargetBytesPerPixel; ++i)
    if (std::abs(int(bytes[i]) - int(drawn[i])) > 1) return false;
  return true;
}

void BM_ShapePreview_Reference(benchmark::State& state) {
  ShapeSession session(int(state.range(0)));
  auto& tool = session.tool();
  const plat::Size size = tool.renderTarget()->size();
  const KPMaskEllipseUniforms figure = tool.uniforms();
  const auto box = KPMaskEllipse::figurePixelBox(figure, size);
  if (!box) return state.SkipWithError("the figure has no box");
  const FigureRows rows(figure, *box, int(size.width), int(size.height));
  std::vector<uint32_t> target(size_t(size.width) * size_t(size.height));
  const auto compute = [&] {
    cv::parallel_for_(cv::Range(0, rows.bands()), [&](const cv::Range& range) {
      for (int band = range.start; band < range.end; ++band) rows.band(target.data(), band);
    });
  };
  compute();
  if (!sameFigureAsRendered(tool, target))
    return state.SkipWithError("the reference computes another figure");
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    compute();
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()) * kTargetBytesPerPixel);
  addCounters(state, cpuStart);
}

// The CPU's side of the floor: the same target filled with one value over
// every core in the reference's bands, with nothing computed.
void BM_ShapePreview_Floor_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  std::vector<uint32_t> target(size_t(side) * size_t(side));
  const auto fill = [&] {
    cv::parallel_for_(cv::Range(0, (side + kBandRows - 1) / kBandRows), [&](const cv::Range& range) {
      const size_t first = size_t(range.start) * kBandRows * size_t(side);
      const size_t end = std::min(target.size(), size_t(range.end) * kBandRows * size_t(side));
      std::memset(target.data() + first, 255, (end - first) * kTargetBytesPerPixel);
    });
  };
  fill();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    fill();
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()) * kTargetBytesPerPixel);
  addCounters(state, cpuStart);
}

BENCHMARK(BM_ShapePreview)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_ShapePreviewPlan)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_ShapePreview_Floor)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_ShapePreview_Floor_Reference)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_ShapePreviewRoundTrip)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_ShapePreview_Reference)->Apply(benchsupport::sideSweep);

}  // namespace
