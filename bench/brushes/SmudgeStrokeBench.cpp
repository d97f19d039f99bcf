// One Smudge stroke through its commit: the first Smudge preset, 150-pixel
// dabs along a 3,000-pixel wave on a 4000 x 3000 layer at zoom 4 (working
// targets of 2048 x 1536), both painters (colour and alpha) with their tip
// refill at every segment, then the commit: both crops read back, the step
// file written, the step laid into both absorbers by its coverage and the
// working targets reset.
//
// BM_SmudgeStroke: the painters and the commit as the Smudge pass runs them.
// BM_SmudgeStroke_Reference: the same dab records on CPU buffers over all
// cores: per segment the refill (the tip's colour taken from the target
// under the segment's start) and the dabs laid over a copy of the target as
// it was before the segment, in both targets; then the crops and the
// projection by coverage into both absorbers.
// Before timing, BM_SmudgeStroke checks that its commit changed both
// absorbers inside the step's rectangle only.
// BM_SmudgeStroke_Floor: the same draws on this GPU with fragments that read
// their tip once and write it (dab quads into both targets), the refills as
// crops of the same rectangles, and the commit's crop and read-back.

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPSmudgeFilter.h"
#include "brushes/KPSmudgeStep.h"
#include "brushes/KPSmudgeStepProjector.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPAlphaToWhiteFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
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

using benchcheck::readBack;
using benchdab::dabBox;
using benchdab::sample;
using benchdab::Texel;

constexpr plat::Size kLayer{4000, 3000};
constexpr float kZoom = 4;
constexpr float kDabSize = 150;
constexpr double kStrokeLength = 3000;
constexpr int kPoints = 120;

plat::Size workingSize() {
  return KPSmudgeFilter::workingSizeForLayerSize(kLayer, kZoom);
}

// Points at equal steps along a wave across the working target.
std::vector<plat::Point> wave() {
  const plat::Size size = workingSize();
  std::vector<plat::Point> points;
  const double step = kStrokeLength / (kPoints - 1);
  const auto at = [&](double x) { return plat::Point{x, size.height / 2 + 300 * std::sin(x / 180)}; };
  double x = 200, travelled = 0;
  plat::Point last = at(x);
  points.push_back(last);
  while (static_cast<int>(points.size()) < kPoints) {
    x += 0.05;
    const plat::Point next = at(x);
    travelled += std::hypot(next.x - last.x, next.y - last.y);
    last = next;
    if (travelled >= step * static_cast<double>(points.size())) points.push_back(next);
  }
  return points;
}

// A photo-like layer: smooth light and a disc cut out of a transparent ground.
std::shared_ptr<KPMetalImage> layerImage() {
  cv::Mat rgba(static_cast<int>(kLayer.height), static_cast<int>(kLayer.width), CV_8UC4);
  for (int y = 0; y < rgba.rows; ++y)
    for (int x = 0; x < rgba.cols; ++x)
      rgba.at<cv::Vec4b>(y, x) =
          cv::Vec4b(uint8_t(40 + x % 200), uint8_t(60 + y % 180), uint8_t((x + y) % 255),
                    std::hypot(x - 2000.0, y - 1500.0) < 1200 ? 255 : 0);
  oZImage image(rgba.cols, rgba.rows);
  std::memcpy(image.pixelArray(), rgba.data, rgba.total() * 4);
  return KPMetalImage::createWithImage(image);
}

struct Painted {
  std::shared_ptr<KPMetalImage> target;
  std::unique_ptr<KPBezierPainter> painter;
  std::vector<std::vector<BezierDabInstance>> draws;
};

class SmudgeStroke {
 public:
  SmudgeStroke() {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-bench-smudge";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    stepPath_ = folder / "action1";
    const auto& preset = KPBrushPresetTables::smudgePresets().front();
    preset.writeTo(*settings_);
    source_ = layerImage();
    colourAbsorber_ = source_->createDuplicate();
    alphaAbsorber_ = KPMetalImage::createWithSize(kLayer);
    alphaToWhite_.filterImageOnTarget(source_, alphaAbsorber_);
    for (Painted* painted : {&colour_, &alpha_}) {
      painted->target = KPMetalImage::createWithSize(workingSize());
      painted->painter = std::make_unique<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypeSmudge,
                                                           painted->target, settings_);
      KPBezierPainter& painter = *painted->painter;
      painter.setSeedSource([] { return 11u; });
      painter.setBrushIsSmudge(true);
      painter.setBrushSize(kDabSize);
      painter.setPointSizeToScreenSize(1);
      painter.updateBrush(kZoom);
      painter.setBrushTips(preset.tips);
      painter.setCanvasPickInterval(1);
      painter.setPaintBrushSpacing(preset.spacing);
      painter.setDrawnDabsObserver([painted](std::span<const BezierDabInstance> dabs) {
        painted->draws.emplace_back(dabs.begin(), dabs.end());
      });
    }
    points_ = wave();
  }

  void reset() {
    colourAbsorber_->copyImage(source_);
    alphaToWhite_.filterImageOnTarget(source_, alphaAbsorber_);
    resetWorkingTargets();
    finish();
  }

  void resetWorkingTargets() {
    colour_.target->copyImage(colourAbsorber_);
    colour_.target->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
    alpha_.target->copyImage(alphaAbsorber_);
    alpha_.target->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
  }

  void paint() {
    for (Painted* painted : {&colour_, &alpha_}) painted->draws.clear();
    for (Painted* painted : {&colour_, &alpha_}) painted->painter->paintStartAtPoint(points_.front());
    for (size_t i = 1; i + 1 < points_.size(); ++i)
      for (Painted* painted : {&colour_, &alpha_}) painted->painter->paintMoveToPoint(points_[i]);
    for (Painted* painted : {&colour_, &alpha_}) painted->painter->paintEndAtPoint(points_.back());
  }

  // The stroke's bounds grown by a dab, in working pixels.
  plat::Rect commitRect() const {
    double left = 1e9, top = 1e9, right = 0, bottom = 0;
    for (const auto& p : points_) {
      left = std::min(left, p.x), right = std::max(right, p.x);
      top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const plat::Size size = workingSize();
    left = std::max(0.0, left - kDabSize), top = std::max(0.0, top - kDabSize);
    right = std::min(size.width, right + kDabSize), bottom = std::min(size.height, bottom + kDabSize);
    return {left, top, right - left, bottom - top};
  }

  void commit() {
    const plat::Rect pixels = commitRect();
    const plat::Size size = workingSize();
    KPSmudgeStep step;
    step.rect = {{pixels.origin.x / size.width, pixels.origin.y / size.height},
                 {pixels.size.width / size.width, pixels.size.height / size.height}};
    step.colour = cropper_.cropImageWithCropRect(colour_.target, pixels)->getPixelRepresentation();
    const auto alpha = cropper_.cropImageWithCropRect(alpha_.target, pixels)->getPixelRepresentation();
    step.alpha = std::make_shared<oZImage8Bit>(alpha->size());
    step.alpha->copyFromChannel(*alpha, 0);
    step.write(stepPath_);
    oZImage grey(step.alpha->width(), step.alpha->height());
    step.alpha->copyToChannel(grey, 0);
    const auto colourUpload = KPMetalImage::createWithImage(*step.colour);
    const auto alphaUpload = KPMetalImage::createWithImage(grey);
    intoColour_.projectStep(colourUpload, alphaUpload, colourAbsorber_, step.rect);
    intoAlpha_.projectStep(colourUpload, alphaUpload, alphaAbsorber_, step.rect);
    resetWorkingTargets();
    finish();
  }

  static void finish() {
    auto buffer = KPMetalContext::defaultContext()->newCommandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
  }

  size_t dabCount() const {
    size_t count = 0;
    for (const auto& draw : colour_.draws) count += draw.size();
    return count;
  }

  std::shared_ptr<oZFeatureSettingsStore> settings_ = std::make_shared<oZFeatureSettingsStore>();
  std::shared_ptr<KPMetalImage> source_, colourAbsorber_, alphaAbsorber_;
  KPAlphaToWhiteFilter alphaToWhite_{KPMetalContext::defaultContext()};
  Painted colour_, alpha_;
  std::vector<plat::Point> points_;
  std::filesystem::path stepPath_;
  KPMetalImageCropper cropper_;
  KPSmudgeStepProjector intoColour_{KPSmudgeStepProjector::Into::kColour};
  KPSmudgeStepProjector intoAlpha_{KPSmudgeStepProjector::Into::kAlpha};
};

// ---- The CPU reference

// One segment's dabs on rows [rowBegin, rowEnd): each dab's tip is the refilled
// colour with the preset tip's shape, laid over the target as it was before
// the segment (`before`) by the dab's coverage.
void smudgeRows(cv::Mat& target, const cv::Mat& before, cv::Rect box, int rowBegin, int rowEnd,
                const std::vector<BezierDabInstance>& dabs, const cv::Mat& shape, const cv::Mat& refill) {
  for (const auto& dab : dabs) {
    const cv::Rect r = dabBox(dab, target.size()) & cv::Rect(0, rowBegin, target.cols, rowEnd - rowBegin);
    const float* m = dab.transform;
    const float determinant = m[0] * m[5] - m[4] * m[1];
    if (r.empty() || determinant == 0) continue;
    for (int y = r.y; y < r.y + r.height; ++y) {
      uint8_t* row = target.ptr<uint8_t>(y);
      const float ny = 1 - 2 * (y + 0.5f) / target.rows - m[13];
      for (int x = r.x; x < r.x + r.width; ++x) {
        const float nx = 2 * (x + 0.5f) / target.cols - 1 - m[12];
        const float u = (nx * m[5] - ny * m[4]) / determinant;
        const float v = (ny * m[0] - nx * m[1]) / determinant;
        if (u < -1 || u > 1 || v < -1 || v > 1) continue;
        const Texel tip = sample(shape, (u + 1) / 2, (1 - v) / 2);
        const Texel colour = sample(refill, (u + 1) / 2, (1 - v) / 2);
        const uint8_t* under = before.ptr<uint8_t>(y - box.y) + 4 * (x - box.x);
        const float coverage = tip.a * dab.opacity * dab.color[3];
        const float underAlpha = under[3] / 255.0f;
        uint8_t* pixel = row + 4 * x;
        const float picked[3] = {colour.r, colour.g, colour.b};
        for (int c = 0; c < 3; ++c) {
          const float u8 = under[c] / 255.0f;
          const float laid = picked[c] + (u8 + (picked[c] - u8) * coverage - picked[c]) * underAlpha;
          const float out = pixel[c] / 255.0f * (1 - coverage) + laid * coverage;
          pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255));
        }
        pixel[3] = static_cast<uint8_t>(std::lround(std::min(1.0f, pixel[3] / 255.0f + coverage) * 255));
      }
    }
  }
}

// Lays `crop` (alpha = coverage) into `rect` of `absorber` by its coverage,
// bilinear, rows over all cores; the alpha absorber takes the grey of `grey`.
void projectByCoverage(cv::Mat& absorber, const cv::Mat& crop, const cv::Mat* grey, cv::Rect2d rect) {
  const cv::Rect target(int(std::round(rect.x * absorber.cols)), int(std::round(rect.y * absorber.rows)),
                        int(std::ceil(rect.width * absorber.cols)),
                        int(std::ceil(rect.height * absorber.rows)));
  cv::parallel_for_(cv::Range(target.y, target.y + target.height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint8_t* row = absorber.ptr<uint8_t>(y);
      const float v = (y + 0.5f - target.y) / target.height;
      for (int x = target.x; x < target.x + target.width; ++x) {
        const float u = (x + 0.5f - target.x) / target.width;
        const Texel step = sample(crop, u, v);
        uint8_t* pixel = row + 4 * x;
        if (grey) {
          const float g = sample(*grey, u, v).r * 255.0f;
          const auto value = static_cast<uint8_t>(std::lround(pixel[0] + (g - pixel[0]) * step.a));
          pixel[0] = pixel[1] = pixel[2] = value;
        } else {
          const float picked[3] = {step.r, step.g, step.b};
          for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>(std::lround(pixel[c] + (picked[c] * 255.0f - pixel[c]) * step.a));
        }
      }
    }
  });
}

// The stroke's dab records laid on CPU copies of the stroke's start: both
// working targets segment by segment (rows over all cores), then the crops
// projected into both absorbers.
class CpuSmudge {
 public:
  // `stroke` painted once (its draws recorded) and reset.
  explicit CpuSmudge(SmudgeStroke& stroke)
      : stroke_(stroke),
        shape_(readBack(stroke.colour_.painter->brushImages().front())),
        colourStart_(readBack(stroke.colour_.target)),
        alphaStart_(readBack(stroke.alpha_.target)),
        colourAbsorberStart_(readBack(stroke.colourAbsorber_)),
        alphaAbsorberStart_(readBack(stroke.alphaAbsorber_)) {
    const plat::Rect commit = stroke.commitRect();
    crop_ =
        cv::Rect(int(commit.origin.x), int(commit.origin.y), int(commit.size.width), int(commit.size.height));
    const plat::Size size = workingSize();
    unit_ = cv::Rect2d(commit.origin.x / size.width, commit.origin.y / size.height,
                       commit.size.width / size.width, commit.size.height / size.height);
  }

  // The buffers as the stroke starts them, outside any timing.
  void reset() {
    colourStart_.copyTo(colour_);
    alphaStart_.copyTo(alpha_);
    colourAbsorberStart_.copyTo(colourAbsorber);
    alphaAbsorberStart_.copyTo(alphaAbsorber);
  }

  void run() {
    for (auto [target, draws] :
         {std::pair{&colour_, &stroke_.colour_.draws}, std::pair{&alpha_, &stroke_.alpha_.draws}}) {
      for (const auto& draw : *draws) {
        if (draw.empty()) continue;
        cv::Rect box;
        for (const auto& dab : draw) box |= dabBox(dab, target->size());
        // The refill: the target under the segment's first dab, at tip size.
        const cv::Rect first = dabBox(draw.front(), target->size());
        if (box.empty() || first.empty()) continue;
        cv::Mat refill;
        cv::resize((*target)(first), refill, shape_.size(), 0, 0, cv::INTER_LINEAR);
        const cv::Mat before = (*target)(box).clone();
        cv::parallel_for_(
            cv::Range(0, bands()),
            [&](const cv::Range& range) {
              for (int band = range.start; band < range.end; ++band)
                smudgeRows(*target, before, box, box.y + box.height * band / bands(),
                           box.y + box.height * (band + 1) / bands(), draw, shape_, refill);
            },
            bands());
      }
    }
    const cv::Mat colourCrop = colour_(crop_).clone();
    const cv::Mat alphaCrop = alpha_(crop_).clone();
    projectByCoverage(colourAbsorber, colourCrop, nullptr, unit_);
    projectByCoverage(alphaAbsorber, colourCrop, &alphaCrop, unit_);
  }

  static int bands() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

  cv::Mat colourAbsorber, alphaAbsorber;

 private:
  SmudgeStroke& stroke_;
  cv::Mat shape_, colourStart_, alphaStart_, colourAbsorberStart_, alphaAbsorberStart_;
  cv::Mat colour_, alpha_;
  cv::Rect crop_;
  cv::Rect2d unit_;
};

// Whether the stroke's commit smudged both absorbers where it should: many
// pixels changed inside the step's rectangle (in layer pixels, a pixel's
// rounding beyond it allowed) and none outside, the alpha absorber still
// grey. A property: the CPU reference's refills and blends round apart from
// the pass's, so the two are not compared byte for byte.
bool smudgedWithinTheStep(benchmark::State& state, SmudgeStroke& stroke) {
  const plat::Rect commit = stroke.commitRect();
  const plat::Size size = workingSize();
  const double sx = kLayer.width / size.width, sy = kLayer.height / size.height;
  const cv::Rect step =
      cv::Rect(int(std::floor(commit.origin.x * sx)) - 1, int(std::floor(commit.origin.y * sy)) - 1,
               int(std::ceil(commit.size.width * sx)) + 3, int(std::ceil(commit.size.height * sy)) + 3) &
      cv::Rect(0, 0, int(kLayer.width), int(kLayer.height));
  const cv::Mat colour = readBack(stroke.colourAbsorber_), alpha = readBack(stroke.alphaAbsorber_);
  const cv::Mat colourBefore = readBack(stroke.source_);
  const auto alphaBefore = KPMetalImage::createWithSize(kLayer);
  stroke.alphaToWhite_.filterImageOnTarget(stroke.source_, alphaBefore);
  SmudgeStroke::finish();
  const auto changes = [&](const cv::Mat& now, const cv::Mat& before) {
    cv::Mat difference, changed;
    cv::absdiff(now, before, difference);
    cv::transform(difference, changed, cv::Matx14f(1, 1, 1, 1));
    changed = changed > 0;
    const int inside = cv::countNonZero(changed(step));
    return std::pair{inside, cv::countNonZero(changed) - inside};
  };
  const auto [colourInside, colourOutside] = changes(colour, colourBefore);
  const auto [alphaInside, alphaOutside] = changes(alpha, readBack(alphaBefore));
  std::vector<cv::Mat> channels;
  cv::split(alpha, channels);
  const int notGrey =
      cv::countNonZero(channels[0] != channels[1]) + cv::countNonZero(channels[0] != channels[2]);
  constexpr int kEnough = 20000;
  return benchcheck::expect(
      state,
      colourInside > kEnough && alphaInside > kEnough && colourOutside == 0 && alphaOutside == 0 &&
          notGrey == 0,
      fmt::format(
          "the smudge: {} and {} pixels of the colour and alpha absorbers changed inside the step (more "
          "than {} each wanted), {} and {} outside it (none wanted), {} alpha pixels not grey (none wanted)",
          colourInside, alphaInside, kEnough, colourOutside, alphaOutside, notGrey));
}

void BM_SmudgeStroke(benchmark::State& state) {
  SmudgeStroke stroke;
  // The first stroke builds the pipelines and the tips, as a brush's first does.
  stroke.reset();
  stroke.paint();
  stroke.commit();
  if (!smudgedWithinTheStep(state, stroke)) return;
  for (auto _ : state) {
    state.PauseTiming();
    stroke.reset();
    state.ResumeTiming();
    stroke.paint();
    stroke.commit();
  }
  state.counters["dabs"] = static_cast<double>(stroke.dabCount());
  state.counters["segments"] = static_cast<double>(stroke.colour_.draws.size());
}

void BM_SmudgeStroke_Reference(benchmark::State& state) {
  SmudgeStroke stroke;
  stroke.reset();
  stroke.paint();
  SmudgeStroke::finish();
  stroke.reset();
  CpuSmudge cpu(stroke);
  for (auto _ : state) {
    state.PauseTiming();
    cpu.reset();
    state.ResumeTiming();
    cpu.run();
    benchmark::DoNotOptimize(cpu.alphaAbsorber.data);
  }
  state.counters["cores"] = CpuSmudge::bands();
}

// ---- The floor

void BM_SmudgeStroke_Floor(benchmark::State& state) {
  SmudgeStroke stroke;
  stroke.reset();
  stroke.paint();
  SmudgeStroke::finish();
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pipeline = benchdab::makeFloorDabPipeline(*context, error);
  if (!pipeline) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto tip = stroke.colour_.painter->brushImages().front();
  const auto refill = KPMetalImage::createWithSize(tip->size());
  KPMetalImageCropper cropper;
  const plat::Rect commit = stroke.commitRect();
  for (auto _ : state) {
    state.PauseTiming();
    stroke.reset();
    state.ResumeTiming();
    for (const Painted* painted : {&stroke.colour_, &stroke.alpha_}) {
      const cv::Size size(int(painted->target->size().width), int(painted->target->size().height));
      for (const auto& draw : painted->draws) {
        if (draw.empty()) continue;
        const cv::Rect first = dabBox(draw.front(), size);
        if (first.empty()) continue;
        cropper.cropImageWithCropRectOnTarget(
            painted->target,
            plat::Rect{double(first.x), double(first.y), double(first.width), double(first.height)}, refill);
        benchdab::drawFloorDabs(*context, pipeline, painted->target->texture(), refill->texture(), draw);
      }
      benchmark::DoNotOptimize(
          cropper.cropImageWithCropRect(painted->target, commit)->getPixelRepresentation());
    }
  }
}

}  // namespace

BENCHMARK(BM_SmudgeStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmudgeStroke_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmudgeStroke_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
