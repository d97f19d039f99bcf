// One brush stroke on a 4096 x 4096 target, to completion: 400 points on a
// spiral 30,000 pixels long, 120-pixel dabs, as the Paint brush's first
// preset (one tip, spacing 0: about 15,000 dabs) and the Effect brush's
// first preset (four tips, scatter, size and hue jitter).
//
// BM_DabStroke: the dab painter, from the points to the finished pixels.
// BM_DabStroke_Reference: the same dab records stamped on the CPU into an
// RGBA8 buffer (bilinear tip, the same blend, rows split over all cores,
// dabs in order). Before timing, BM_DabStroke checks its pixels against
// this stamping of its own dabs.
// BM_DabStroke_Floor: the same instanced draws of the same dab quads whose
// fragment only reads its tip texel and writes it.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "brushes/KPBezierPainter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"
#include "support/DabStamp.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kSide = 4096;
constexpr double kStrokeLength = 30000;
constexpr int kPoints = 400;
constexpr float kDabSize = 120;

enum Preset { kPaintPR1 = 0, kEffectPR1 = 1 };

// How far the painter's pixels may be from the CPU stamping's.
constexpr int kStampTolerance = 3;
constexpr double kStampShareBeyond = 0.001;

// Points at equal steps along an inward spiral about the centre.
std::vector<plat::Point> spiral() {
  std::vector<plat::Point> points;
  const double step = kStrokeLength / (kPoints - 1);
  const auto at = [](double angle) {
    const double radius = 1900 - 22 * angle;
    return plat::Point{kSide / 2 + radius * std::cos(angle), kSide / 2 + radius * std::sin(angle)};
  };
  double angle = 0, travelled = 0;
  plat::Point last = at(0);
  points.push_back(last);
  while (static_cast<int>(points.size()) < kPoints) {
    angle += 1e-4;
    const plat::Point next = at(angle);
    travelled += std::hypot(next.x - last.x, next.y - last.y);
    last = next;
    if (travelled >= step * static_cast<double>(points.size())) points.push_back(next);
  }
  return points;
}

class DabStroke {
 public:
  explicit DabStroke(Preset preset) : preset_(preset) {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-bench-brushes";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    target_ = KPMetalImage::createWithSize({kSide, kSide});
    settings_->setPaintBrushPressure(1);
    settings_->setPaintBrushTailLength(1);
    painter_ =
        std::make_unique<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypePaint, target_, settings_);
    painter_->setSeedSource([] { return 7u; });
    painter_->setBrushSize(kDabSize);
    painter_->setPointSizeToScreenSize(1);
    painter_->setCanvasPickInterval(0);
    if (preset == kPaintPR1) {
      painter_->setAngleJitter(1);
      painter_->setBrushTips({"brushPattern2.png"});
      painter_->setPaintColor(plat::graphics::Color::black());
    } else {
      painter_->setScatter(1);
      painter_->setSizeJitter(1);
      painter_->setHueJitter(1);
      painter_->setPaintBrushSpacing(0.31f);
      painter_->setBrushTips(
          {"brushPattern21.png", "brushPattern22.png", "brushPattern23.png", "brushPattern24.png"});
      painter_->setPaintColor(plat::graphics::Color{1, 0, 0, 1});
    }
    painter_->setDrawnDabsObserver(
        [this](std::span<const BezierDabInstance> dabs) { draws_.emplace_back(dabs.begin(), dabs.end()); });
    points_ = spiral();
  }

  void clear() { target_->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 15, true); }
  void paint() {
    draws_.clear();
    painter_->paintStartAtPoint(points_.front());
    for (size_t i = 1; i + 1 < points_.size(); ++i) painter_->paintMoveToPoint(points_[i]);
    painter_->paintEndAtPoint(points_.back());
    finish();
  }
  static void finish() {
    auto buffer = KPMetalContext::defaultContext()->newCommandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
  }

  size_t dabCount() const {
    size_t count = 0;
    for (const auto& draw : draws_) count += draw.size();
    return count;
  }

  Preset preset_;
  std::shared_ptr<oZFeatureSettingsStore> settings_ = std::make_shared<oZFeatureSettingsStore>();
  std::shared_ptr<KPMetalImage> target_;
  std::unique_ptr<KPBezierPainter> painter_;
  std::vector<plat::Point> points_;
  // The dab records of each instanced draw, in order.
  std::vector<std::vector<BezierDabInstance>> draws_;
};

// The tips as the painter drew with them (recoloured), read back as RGBA.
std::vector<cv::Mat> tipsOf(const KPBezierPainter& painter) {
  std::vector<cv::Mat> tips;
  for (const auto& image : painter.brushImages()) {
    const auto size = image->size();
    cv::Mat tip(static_cast<int>(size.height), static_cast<int>(size.width), CV_8UC4);
    image->texture()->getBytes(tip.data, tip.step, {0, 0, uint32_t(tip.cols), uint32_t(tip.rows)});
    tips.push_back(tip);
  }
  return tips;
}

// Stamps every dab, in order, on the rows [rowBegin, rowEnd) of the target.
void stampRows(cv::Mat& target, int rowBegin, int rowEnd, const std::vector<BezierDabInstance>& dabs,
               const std::vector<cv::Mat>& tips, bool dabColour) {
  for (const auto& dab : dabs) {
    const float* m = dab.transform;
    const cv::Rect box = benchdab::dabBox(dab, {kSide, kSide});
    const int y0 = std::max(rowBegin, box.y), y1 = std::min(rowEnd, box.y + box.height);
    const int x0 = box.x, x1 = box.x + box.width;
    const float determinant = m[0] * m[5] - m[4] * m[1];
    if (y0 >= y1 || x0 >= x1 || determinant == 0) continue;
    const cv::Mat& tip = tips[static_cast<size_t>(dab.tipIndex) % tips.size()];
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = target.ptr<uint8_t>(y);
      const float ny = 1 - 2 * (y + 0.5f) / kSide - m[13];
      for (int x = x0; x < x1; ++x) {
        const float nx = 2 * (x + 0.5f) / kSide - 1 - m[12];
        const float u = (nx * m[5] - ny * m[4]) / determinant;
        const float v = (ny * m[0] - nx * m[1]) / determinant;
        if (u < -1 || u > 1 || v < -1 || v > 1) continue;
        const benchdab::Texel texel = benchdab::sample(tip, (u + 1) / 2, (1 - v) / 2);
        const float coverage = texel.a * dab.opacity * dab.color[3];
        const float colour[3] = {dabColour ? dab.color[0] : texel.r, dabColour ? dab.color[1] : texel.g,
                                 dabColour ? dab.color[2] : texel.b};
        uint8_t* pixel = row + 4 * x;
        for (int c = 0; c < 3; ++c) {
          // Paint replaces the colour under the quad (one, zero); a per-dab
          // colour blends over it (source alpha, one minus source alpha).
          const float under = pixel[c] / 255.0f;
          const float blended = dabColour ? colour[c] * coverage + under * (1 - coverage) : colour[c];
          pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(blended, 0.0f, 1.0f) * 255));
        }
        pixel[3] = static_cast<uint8_t>(std::lround(std::min(1.0f, pixel[3] / 255.0f + coverage) * 255));
      }
    }
  }
}

// The stroke's dab records stamped on the CPU into `target` (cleared first),
// in rows split over every core, each band taking every dab in order.
class CpuStamping {
 public:
  explicit CpuStamping(const DabStroke& stroke)
      : tips_(tipsOf(*stroke.painter_)), dabColour_(stroke.preset_ == kEffectPR1) {
    for (const auto& draw : stroke.draws_) dabs_.insert(dabs_.end(), draw.begin(), draw.end());
  }

  void stamp(cv::Mat& target) const {
    cv::parallel_for_(
        cv::Range(0, bands()),
        [&](const cv::Range& range) {
          for (int band = range.start; band < range.end; ++band)
            stampRows(target, kSide * band / bands(), kSide * (band + 1) / bands(), dabs_, tips_, dabColour_);
        },
        bands());
  }
  static int bands() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }
  size_t dabCount() const { return dabs_.size(); }

 private:
  std::vector<BezierDabInstance> dabs_;
  std::vector<cv::Mat> tips_;
  bool dabColour_;
};

void BM_DabStroke(benchmark::State& state) {
  DabStroke stroke(static_cast<Preset>(state.range(0)));
  stroke.clear();
  stroke.paint();  // builds the pipeline and the tips, as a brush's first stroke does
  // The painter's pixels against the same dabs stamped on the CPU: the GPU
  // rounds its blend and its bilinear weights in its own way, so a channel
  // may differ by a few steps, seldom by more.
  cv::Mat stamped(kSide, kSide, CV_8UC4, cv::Scalar::all(0));
  CpuStamping(stroke).stamp(stamped);
  if (!benchcheck::expectClose(state, "the stroke against the CPU stamping",
                               benchcheck::readBack(stroke.target_), stamped, kStampTolerance,
                               kStampShareBeyond))
    return;
  for (auto _ : state) {
    state.PauseTiming();
    stroke.clear();
    state.ResumeTiming();
    stroke.paint();
  }
  state.counters["dabs"] = static_cast<double>(stroke.dabCount());
}

void BM_DabStroke_Reference(benchmark::State& state) {
  DabStroke stroke(static_cast<Preset>(state.range(0)));
  stroke.paint();
  const CpuStamping stamping(stroke);
  cv::Mat target(kSide, kSide, CV_8UC4);
  for (auto _ : state) {
    state.PauseTiming();
    target.setTo(cv::Scalar::all(0));
    state.ResumeTiming();
    stamping.stamp(target);
    benchmark::DoNotOptimize(target.data);
  }
  state.counters["dabs"] = static_cast<double>(stamping.dabCount());
  state.counters["cores"] = CpuStamping::bands();
}

void BM_DabStroke_Floor(benchmark::State& state) {
  DabStroke stroke(static_cast<Preset>(state.range(0)));
  stroke.paint();
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pipeline = benchdab::makeFloorDabPipeline(*context, error);
  if (!pipeline) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto tip = stroke.painter_->brushImages().front()->texture();
  for (auto _ : state) {
    state.PauseTiming();
    stroke.clear();
    state.ResumeTiming();
    for (const auto& draw : stroke.draws_)
      benchdab::drawFloorDabs(*context, pipeline, stroke.target_->texture(), tip, draw);
    DabStroke::finish();
  }
  state.counters["dabs"] = static_cast<double>(stroke.dabCount());
}

// Argument 0 the Paint preset, 1 the Effect preset (bench/ratios.py pairs
// plain arguments only).
void presets(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(kPaintPR1)->Arg(kEffectPR1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_DabStroke)->Apply(presets);
BENCHMARK(BM_DabStroke_Reference)->Apply(presets);
BENCHMARK(BM_DabStroke_Floor)->Apply(presets);
