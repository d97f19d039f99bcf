// The redraw of a 6000 x 4000 layer's texts (without reloading its stored
// image) with three texts at scale 0.5: one shadowed, one outlined, one
// curved and filled with a tile. The reference draws the same glyph outlines
// with cairo directly, blurs the shadow with OpenCV's GaussianBlur (on every
// core) over the shadowed text's box grown by three sigma (the blur's
// reach), lays the overlay over the layer in row bands on every core, and
// makes the same one read-back and one upload of the layer. Before timing,
// the redraw is checked to have drawn its three texts.

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <fmt/format.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "CairoPath.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/GlyphLine.h"
#include "support/BenchMain.h"
#include "support/OverlayComposite.h"
#include "support/ResultCheck.h"
#include "text/KPTextData.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

plat::Value texts() {
  KPTextData shadowed;
  shadowed.setText("Shadowed text");
  shadowed.setCenter({0.5, 0.2});
  shadowed.setShadowOpacity(0.8);
  shadowed.setShadowOffset({0.6, 0.6});
  shadowed.setShadowBlurRadius(0.5);
  KPTextData outlined;
  outlined.setText("Outlined text");
  outlined.setOutlineWidth(-3);
  outlined.setOutlineColor({0.1, 0.1, 0.6, 1});
  KPTextData curved;
  curved.setText("Curved and tiled");
  curved.setCenter({0.5, 0.8});
  curved.setCurvature(0.4);
  curved.setTextTextureIndex(2);
  plat::Value items = plat::Value::array();
  for (auto* text : {&shadowed, &outlined, &curved}) {
    text->setScale(0.5);
    items.push_back(text->getData());
  }
  return items;
}

std::shared_ptr<KPLayer> photoLayer() {
  oZImage pixels(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = pixels.getPixelY(x, y);
      p[0] = uint8_t(x * 255 / kWidth);
      p[1] = uint8_t(y * 255 / kHeight);
      p[2] = 120;
      p[3] = 255;
    }
  return KPLayer::initDummyWithImage(KPMetalImage::createWithImage(pixels), nullptr);
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// Whether the redraw drew the three texts over the photo: many pixels
// changed in the band of rows about each text's centre (a fifth of the
// height), and none in the rows beyond their reach (the top and bottom
// twentieth). A property, as the reference draws the glyphs without the
// texts' own layout.
bool drewTheTexts(benchmark::State& state, const cv::Mat& drawn) {
  const std::shared_ptr<KPLayer> photo = photoLayer();
  const cv::Mat before = benchcheck::readBack(photo->image());
  if (!benchcheck::expect(state, drawn.size() == before.size(), "the redraw left no picture")) return false;
  cv::Mat difference, changed;
  cv::absdiff(drawn, before, difference);
  cv::transform(difference, changed, cv::Matx14f(1, 1, 1, 1));
  changed = changed > 0;
  const auto changedIn = [&](double from, double to) {
    return cv::countNonZero(changed.rowRange(int(from * kHeight), int(to * kHeight)));
  };
  const int top = changedIn(0.1, 0.3), middle = changedIn(0.4, 0.6), bottom = changedIn(0.7, 0.9);
  const int beyond = changedIn(0, 0.05) + changedIn(0.95, 1);
  constexpr int kEnough = 100000;
  return benchcheck::expect(state, std::min({top, middle, bottom}) > kEnough && beyond == 0,
                            fmt::format("the texts: {}, {} and {} pixels changed about their centres (more "
                                        "than {} each wanted), {} beyond their reach (none wanted)",
                                        top, middle, bottom, kEnough, beyond));
}

void BM_RenderLayerText(benchmark::State& state) {
  plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory());
  const auto layer = photoLayer();
  layer->setTextData(texts());
  // The first redraw loads the tile and the fonts, as the first text does.
  KPTextData::renderLayerTextStandAlone(*layer, false);
  if (!drewTheTexts(state, benchcheck::readBack(layer->image()))) return;
  for (auto _ : state) KPTextData::renderLayerTextStandAlone(*layer, false);
  addCores(state);
}

// ---- reference

using benchcairo::Context;
using benchcairo::Pattern;
using benchcairo::Surface;

// One line's glyph outlines at 300 points, fitted to half the layer's width
// about a centre.
struct Outline {
  plat::graphics::Path path;
  double scale = 1;
  plat::Point center;
};

Outline outline(const char* text, plat::Point center) {
  const auto font = plat::graphics::Font::namedOrSystem("Arial-BoldMT", 300);
  const auto line = plat::graphics::GlyphLine::shape(font, text);
  const plat::Rect ink = line.imageBounds();
  Outline result;
  result.scale = 0.5 * kWidth / ink.size.width;
  result.center = {center.x * kWidth, center.y * kHeight};
  result.path = line.outline().transformed(plat::AffineTransform::translation(
      -ink.origin.x - ink.size.width / 2, -ink.origin.y - ink.size.height / 2));
  return result;
}

void tracePath(cairo_t* cairo, const Outline& outline) {
  cairo_new_path(cairo);
  cairo_save(cairo);
  cairo_translate(cairo, outline.center.x, outline.center.y);
  cairo_scale(cairo, outline.scale, outline.scale);
  benchcairo::appendPath(cairo, outline.path);
  cairo_restore(cairo);
}

// The pixels an outline's ink covers, grown by `margin`, cut by the layer.
cv::Rect grownBox(const Outline& outline, double margin) {
  const plat::Rect ink = outline.path.boundingBox();
  const double left = outline.center.x + ink.origin.x * outline.scale - margin;
  const double top = outline.center.y + ink.origin.y * outline.scale - margin;
  const double right = outline.center.x + (ink.origin.x + ink.size.width) * outline.scale + margin;
  const double bottom = outline.center.y + (ink.origin.y + ink.size.height) * outline.scale + margin;
  return cv::Rect(cv::Point(int(std::floor(left)), int(std::floor(top))),
                  cv::Point(int(std::ceil(right)), int(std::ceil(bottom)))) &
         cv::Rect(0, 0, kWidth, kHeight);
}

void BM_RenderLayerText_Reference(benchmark::State& state) {
  plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory());
  const auto layer = photoLayer();
  const Outline shadowed = outline("Shadowed text", {0.5, 0.2});
  const Outline outlined = outline("Outlined text", {0.5, 0.5});
  const Outline curved = outline("Curved and tiled", {0.5, 0.8});
  const double diagonal = std::hypot(kWidth, kHeight);
  const double offset = diagonal * 0.1 / 40;
  const double sigma = 0.5 * diagonal / 100 / 2;

  const auto tileImage = oZUtility::imageNamed("tile3");
  Surface tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 96));
  if (tileImage) {
    cairo_surface_flush(tile.get());
    uint8_t* data = cairo_image_surface_get_data(tile.get());
    const int stride = cairo_image_surface_get_stride(tile.get());
    const auto pixels = tileImage->pixels();
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        const uint8_t* p = pixels.data() + (size_t(y) * 96 + size_t(x)) * 4;
        uint8_t* q = data + size_t(y) * size_t(stride) + size_t(x) * 4;
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = 255;
      }
    cairo_surface_mark_dirty(tile.get());
  }
  Pattern tilePattern(cairo_pattern_create_for_surface(tile.get()));
  cairo_pattern_set_extend(tilePattern.get(), CAIRO_EXTEND_REPEAT);

  const cv::Rect shadowBox = grownBox(shadowed, 3 * sigma);
  Surface overlay(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
  Surface shadow(cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight));
  const auto run = [&] {
    const auto pixels = layer->image()->getPixelRepresentation();
    {
      Context mask(cairo_create(shadow.get()));
      cairo_set_operator(mask.get(), CAIRO_OPERATOR_CLEAR);
      cairo_paint(mask.get());
      cairo_set_operator(mask.get(), CAIRO_OPERATOR_OVER);
      tracePath(mask.get(), shadowed);
      cairo_fill(mask.get());
    }
    cairo_surface_flush(shadow.get());
    cv::Mat alpha(kHeight, kWidth, CV_8UC1, cairo_image_surface_get_data(shadow.get()),
                  size_t(cairo_image_surface_get_stride(shadow.get())));
    // Blurred where the blur reaches: the text's box grown by 3 sigma.
    cv::Mat inBox = alpha(shadowBox);
    cv::GaussianBlur(inBox, inBox, {0, 0}, sigma);
    cairo_surface_mark_dirty(shadow.get());

    Context cairo(cairo_create(overlay.get()));
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo.get());
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cairo.get(), 0, 0, 0, 0.8);
    cairo_mask_surface(cairo.get(), shadow.get(), offset, offset);
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    tracePath(cairo.get(), shadowed);
    cairo_fill(cairo.get());
    tracePath(cairo.get(), outlined);
    cairo_fill_preserve(cairo.get());
    cairo_set_source_rgb(cairo.get(), 0.1, 0.1, 0.6);
    cairo_set_line_width(cairo.get(), 0.03 * 300 * outlined.scale);
    cairo_stroke(cairo.get());
    cairo_set_source(cairo.get(), tilePattern.get());
    tracePath(cairo.get(), curved);
    cairo_fill(cairo.get());
    cairo_surface_flush(overlay.get());
    benchsupport::compositeOverlay(cairo_image_surface_get_data(overlay.get()),
                                   cairo_image_surface_get_stride(overlay.get()), pixels->pixelArray(),
                                   kWidth, kHeight);
    layer->image()->updateTexture(*pixels);
  };
  run();
  for (auto _ : state) run();
  addCores(state);
}

BENCHMARK(BM_RenderLayerText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_RenderLayerText_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));

}  // namespace
