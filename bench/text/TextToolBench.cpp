// The text tool's costs per frame.
//
// BM_DrawSelectedText: one drag frame's drawing of the selected text (three
// lines, outlined and shadowed, about 800 x 300 points) on a scale-2 view:
// both layouts, the fit, the fill, the outline, the shadow and the selection
// frame. The reference draws the same glyph outlines, prepared once as one
// path, with cairo directly: the shadow as a blurred mask (OpenCV on every
// core), the fill, the stroke and the frame.
//
// BM_TextFilterPass: the text tool's pass over a 4096 x 4096 layer and its
// text image. The reference reads both images once and writes the result
// once on every core (the memory bound); the floor is the GPU pass that only
// fetches both inputs once and writes its target. Before timing, the pass is
// checked against its CPU twin (the text over the layer), which the
// reference, a bound, does not compute.

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <fmt/format.h>
#include <unistd.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CairoPath.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/MemoryBound.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/GlyphLine.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"
#include "text/KPTextData.h"
#include "text/KPTextRenderFilter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 600;
constexpr double kViewScale = 2;
constexpr int kPassSide = 4096;
const char* const kLines[] = {"Three lines of", "selected text", "on the canvas"};

// An editor state with one layer of the view's size, the canvas filling the
// view at zoom 1, in a data folder of its own.
class TextSession {
 public:
  TextSession() : folder_(fs::temp_directory_path() / ("vorandel-text-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory());
    auto layer = KPLayer::initWithTexture(KPMetalImage::createWithSize({kViewWidth, kViewHeight}));
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    auto stack = std::make_shared<KPLayerStack>();
    stack->setCurrentLayerIndex(stack->addLayer(layer));
    oZAppData::getAppData()->setLayerStack(stack);
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kViewWidth, kViewHeight}; });
  }
  ~TextSession() {
    oZAppData::releaseSharedInstance();
    plat::Paths::setDataDirectory({});
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  TextSession(const TextSession&) = delete;
  TextSession& operator=(const TextSession&) = delete;

 private:
  fs::path folder_;
  std::shared_ptr<KPDataUIInterface> geometry_;
};

KPTextData selectedText() {
  KPTextData text;
  text.setText(std::string(kLines[0]) + "\n" + kLines[1] + "\n" + kLines[2]);
  text.setScale(0.8);
  text.setOutlineWidth(-3);
  text.setOutlineColor({0.9, 0.1, 0.2, 1});
  text.setShadowOpacity(0.8);
  text.setShadowOffset({0.6, 0.6});
  return text;
}

std::unique_ptr<plat::graphics::BitmapContext> viewContext() {
  return plat::graphics::BitmapContext::create(
      int(kViewWidth * kViewScale), int(kViewHeight * kViewScale),
      {plat::graphics::BitmapKind::PremultipliedLast, plat::graphics::Origin::TopLeft, kViewScale});
}

// Whether the view shows the selected text as drawn: its white fill, its
// red outline and its shadow each over a good part of the text's box, and
// nothing near the view's edges (beyond the text, its shadow and the
// frame's handles grown by a margin). A property, as the reference draws the glyphs without
// the text's own layout.
bool drewTheSelectedText(benchmark::State& state, const plat::graphics::BitmapContext& context) {
  constexpr int kEnough = 20000;
  const cv::Mat view(context.height(), context.width(), CV_8UC4, const_cast<uint8_t*>(context.data().data()),
                     size_t(context.bytesPerRow()));
  const cv::Rect box(int(20 * kViewScale), int(60 * kViewScale), int(960 * kViewScale),
                     int(480 * kViewScale));
  int white = 0, red = 0, shadow = 0, outside = 0;
  for (int y = 0; y < view.rows; ++y)
    for (int x = 0; x < view.cols; ++x) {
      const cv::Vec4b p = view.at<cv::Vec4b>(y, x);
      if (p[3] == 0) continue;
      outside += !box.contains({x, y});
      white += p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240;
      red += p[3] == 255 && p[0] > 200 && p[1] < 60 && p[2] < 80;
      shadow += p[3] < 255 && p[0] < 40 && p[1] < 40 && p[2] < 40;
    }
  return benchcheck::expect(state, white > kEnough && red > kEnough && shadow > kEnough && outside == 0,
                            fmt::format("the selected text: {} white, {} red and {} shadow pixels (more than "
                                        "{} each wanted), {} beyond its box (none wanted)",
                                        white, red, shadow, kEnough, outside));
}

void BM_DrawSelectedText(benchmark::State& state) {
  const TextSession session;
  const KPTextData text = selectedText();
  auto context = viewContext();
  const auto frame = [&] {
    context->clearRect({0, 0, kViewWidth, kViewHeight});
    KPTextData::applyTextOnContextBlendInfoOnBuffer(text, *context, oZBlendInfoMakeDefault(), false);
  };
  frame();
  if (!drewTheSelectedText(state, *context)) return;
  for (auto _ : state) frame();
}

// The three lines' outlines as one path, fitted into 800 x 300 points about
// the view's centre.
plat::graphics::Path preparedOutline() {
  const auto font = plat::graphics::Font::namedOrSystem("Arial-BoldMT", 300);
  plat::graphics::Path all;
  double y = 0;
  double widest = 0;
  std::vector<std::pair<plat::graphics::Path, plat::Rect>> lines;
  for (const char* words : kLines) {
    const auto line = plat::graphics::GlyphLine::shape(font, words);
    lines.emplace_back(line.outline(), line.imageBounds());
    widest = std::max(widest, line.imageBounds().size.width);
  }
  for (const auto& [path, ink] : lines) {
    all.append(path,
               plat::AffineTransform::translation(-ink.origin.x - ink.size.width / 2, y - ink.origin.y));
    y += ink.size.height * 1.2;
  }
  const double k = std::min(800 / widest, 300 / y);
  return all.transformed(plat::AffineTransform::scaling(k, k).concatenating(
      plat::AffineTransform::translation(kViewWidth / 2.0, kViewHeight / 2.0 - k * y / 2)));
}

void BM_DrawSelectedText_Reference(benchmark::State& state) {
  const TextSession session;
  const plat::graphics::Path outline = preparedOutline();
  const int width = int(kViewWidth * kViewScale);
  const int height = int(kViewHeight * kViewScale);
  const double offset = std::hypot(kViewWidth, kViewHeight) * 0.1 / 40;
  // As the drawing does: a shadow's blur is measured in the context's pixels,
  // whatever its scale, and its Gaussian has half the blur for sigma.
  const double sigma = 0.5 * std::hypot(kViewWidth, kViewHeight) / 100 / 2;
  benchcairo::Surface view(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  benchcairo::Surface shadow(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  const auto frame = [&] {
    {
      benchcairo::Context mask(cairo_create(shadow.get()));
      cairo_set_operator(mask.get(), CAIRO_OPERATOR_CLEAR);
      cairo_paint(mask.get());
      cairo_set_operator(mask.get(), CAIRO_OPERATOR_OVER);
      cairo_scale(mask.get(), kViewScale, kViewScale);
      benchcairo::appendPath(mask.get(), outline);
      cairo_fill(mask.get());
    }
    cairo_surface_flush(shadow.get());
    cv::Mat alpha(height, width, CV_8UC1, cairo_image_surface_get_data(shadow.get()),
                  size_t(cairo_image_surface_get_stride(shadow.get())));
    cv::GaussianBlur(alpha, alpha, {0, 0}, sigma);
    cairo_surface_mark_dirty(shadow.get());

    benchcairo::Context cairo(cairo_create(view.get()));
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo.get());
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cairo.get(), 0, 0, 0, 0.8);
    cairo_mask_surface(cairo.get(), shadow.get(), offset * kViewScale, offset * kViewScale);
    cairo_scale(cairo.get(), kViewScale, kViewScale);
    benchcairo::appendPath(cairo.get(), outline);
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_fill_preserve(cairo.get());
    cairo_set_source_rgb(cairo.get(), 0.9, 0.1, 0.2);
    cairo_set_line_width(cairo.get(), 3);
    cairo_stroke(cairo.get());
    // The selection frame and its five handle discs.
    cairo_set_source_rgb(cairo.get(), 0.2, 0.5, 1);
    cairo_set_line_width(cairo.get(), 2);
    cairo_rectangle(cairo.get(), 100, 150, 800, 300);
    cairo_stroke(cairo.get());
    for (const auto& [x, y] : {std::pair{500.0, 128.0}, std::pair{500.0, 472.0}, std::pair{78.0, 300.0},
                               std::pair{918.0, 300.0}, std::pair{100.0, 150.0}}) {
      cairo_arc(cairo.get(), x, y, 10, 0, 2 * M_PI);
      cairo_fill(cairo.get());
    }
    cairo_surface_flush(view.get());
  };
  frame();
  for (auto _ : state) frame();
}

// ---- the pass

std::shared_ptr<KPMetalImage> patternedImage(int seed) {
  oZImage pixels(kPassSide, kPassSide);
  uint8_t* bytes = pixels.pixelArray();
  for (size_t i = 0; i < size_t(kPassSide) * kPassSide * 4; ++i)
    bytes[i] = uint8_t(i * 31 + size_t(seed) * 7);
  return KPMetalImage::createWithImage(pixels);
}

// The text pass's CPU twin: the text (premultiplied) over the layer's
// colour, the layer's alpha kept.
cv::Mat textOverLayer(const cv::Mat& layer, const cv::Mat& text) {
  cv::Mat result(layer.size(), CV_8UC4);
  result.forEach<cv::Vec4b>([&](cv::Vec4b& pixel, const int* at) {
    const cv::Vec4b under = layer.at<cv::Vec4b>(at[0], at[1]);
    const cv::Vec4b over = text.at<cv::Vec4b>(at[0], at[1]);
    for (int c = 0; c < 3; ++c) {
      const double colour = over[c] / 255.0 + under[c] / 255.0 * (1 - over[3] / 255.0);
      pixel[c] = uint8_t(std::lround(std::min(colour, 1.0) * 255));
    }
    pixel[3] = under[3];
  });
  return result;
}

void BM_TextFilterPass(benchmark::State& state) {
  const TextSession session;
  const auto layer = patternedImage(1);
  const auto text = KPMetalImage::createWithShareableMemoryWithSize({kPassSide, kPassSide});
  const auto source = patternedImage(2)->getPixelRepresentation();
  std::copy_n(source->pixelArray(), size_t(kPassSide) * kPassSide * 4, text->rawData());
  oZAppData::getAppData()->featureSettings()->setTextToolTextImage(text);
  const auto pass = KPFilterProjector::create<KPTextRenderFilter>();
  pass->setApplying(true);
  const auto target =
      KPMetalImage::createWithSizeAndUsage({kPassSide, kPassSide}, KPMetalImage::kReadWriteRenderUsage);
  const plat::Size size{kPassSide, kPassSide};
  const auto run = [&] {
    const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
        layer, oZBlendInfoMakeDefault(), size, size, {0, 0}, 1, target, commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  if (!benchcheck::expectClose(state, "the text pass against its CPU twin", benchcheck::readBack(target),
                               textOverLayer(benchcheck::readBack(layer), benchcheck::readBack(text)), 1))
    return;
  for (auto _ : state) run();
}

void BM_TextFilterPass_Reference(benchmark::State& state) {
  const size_t bytes = size_t(kPassSide) * kPassSide * 4;
  std::vector<uint8_t> layer(bytes, 11);
  std::vector<uint8_t> text(bytes, 22);
  std::vector<uint8_t> result(bytes);
  for (auto _ : state) {
    benchbound::readEveryLayerOnce({layer.data(), text.data()}, result.data(), bytes);
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_TextFilterPass_Floor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 2, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto layer = patternedImage(1);
  const auto text = patternedImage(2);
  const auto target = KPMetalImage::createWithSize({kPassSide, kPassSide});
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, {layer->texture(), text->texture()}, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  for (auto _ : state) run();
}

BENCHMARK(BM_DrawSelectedText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_DrawSelectedText_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_TextFilterPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_TextFilterPass_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_TextFilterPass_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));

}  // namespace
