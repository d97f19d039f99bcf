// The redraw of a 4096 x 4096 layer's 200 stock figures (the 54 in turn,
// boxes of 5 to 20 % of the side, assorted angles, half of them filled, no
// shadow) through the layer's shape redraw, its copies in and out included.
// The reference builds the same design-box paths once and fills and strokes
// them with cairo straight into a 4096 x 4096 surface, lays it over the layer
// in row bands on every core, with one read-back of the layer and one upload,
// as the redraw makes. Before timing, the redraw is checked against the
// reference's picture.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/Path.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPStockFigure.h"
#include "support/BenchMain.h"
#include "support/OverlayComposite.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kSide = 4096;
constexpr int kFigures = 200;
// How far the redraw may be from the reference's figures: edges are
// antialiased in their own way.
constexpr int kEdgeTolerance = 8;
constexpr double kEdgeShare = 0.01;

std::vector<KPShapeData> figures() {
  std::mt19937 random(82);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<KPShapeData> shapes;
  for (int i = 0; i < kFigures; ++i) {
    const double side = 0.05 + 0.15 * unit(random);
    KPShapeData shape;
    shape.setShapeToolID(KPShapeData::kFirstFigureToolID + i % KPStockFigure::kCount);
    shape.setVectorID(i % KPStockFigure::kCount);
    shape.setCenter({side / 2 + (1 - side) * unit(random), side / 2 + (1 - side) * unit(random)});
    shape.setSize({side, side});
    shape.setAngle(2 * std::numbers::pi * unit(random));
    shape.setStrokeColor({unit(random), unit(random), unit(random), 1});
    shape.setOpacity(1);
    shape.setStrokeWidth(3);
    shape.setScale(1);
    shape.setZoom(1);
    shape.setFill(i % 2 == 1);
    shapes.push_back(shape);
  }
  return shapes;
}

std::shared_ptr<KPLayer> photoLayer() {
  oZImage pixels(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = pixels.getPixelY(x, y);
      p[0] = uint8_t(x * 255 / kSide);
      p[1] = uint8_t(y * 255 / kSide);
      p[2] = 120;
      p[3] = 255;
    }
  return KPLayer::initDummyWithImage(KPMetalImage::createWithImage(pixels), nullptr);
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// ---- reference

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct PathDeleter {
  void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using CairoPath = std::unique_ptr<cairo_path_t, PathDeleter>;

void tracePath(cairo_t* cairo, const plat::graphics::Path& path) {
  cairo_new_path(cairo);
  for (const auto& element : path.elements()) {
    const auto* p = element.points;
    using Type = plat::graphics::Path::ElementType;
    switch (element.type) {
      case Type::MoveTo:
        cairo_move_to(cairo, p[0].x, p[0].y);
        break;
      case Type::LineTo:
        cairo_line_to(cairo, p[0].x, p[0].y);
        break;
      case Type::QuadCurveTo:
        cairo_line_to(cairo, p[1].x, p[1].y);
        break;
      case Type::CurveTo:
        cairo_curve_to(cairo, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case Type::CloseSubpath:
        cairo_close_path(cairo);
        break;
    }
  }
}

// One figure's painted parts, built once as cairo paths in the design box.
struct BuiltPart {
  CairoPath path;
  bool fills = false;
  bool evenOdd = false;
};

// The figures drawn with cairo from their design-box paths, built once, and
// laid over a layer as the redraw lays them.
class CairoFigures {
 public:
  CairoFigures()
      : shapes_(figures()), overlay_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide)) {
    built_.resize(KPStockFigure::kCount);
    Context scratch(cairo_create(overlay_.get()));
    for (int number = 1; number <= KPStockFigure::kCount; ++number)
      for (const auto& part : KPStockFigure::figureNumbered(number)->parts) {
        if (part.role == KPStockFigurePart::Role::Clip || part.frame) continue;
        tracePath(scratch.get(), KPStockFigure::pathOfOutline(part.outline));
        built_[size_t(number - 1)].push_back(
            {CairoPath(cairo_copy_path(scratch.get())), part.fills, part.evenOdd});
      }
  }

  // One read-back of the layer, the figures, the overlay laid over it, one
  // upload.
  void redraw(KPLayer& layer) {
    const auto pixels = layer.image()->getPixelRepresentation();
    drawFigures();
    benchsupport::compositeOverlay(cairo_image_surface_get_data(overlay_.get()),
                                   cairo_image_surface_get_stride(overlay_.get()), pixels->pixelArray(),
                                   kSide, kSide);
    layer.image()->updateTexture(*pixels);
  }

 private:
  void drawFigures() {
    Context cairo(cairo_create(overlay_.get()));
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo.get());
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(cairo.get(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo.get(), CAIRO_LINE_JOIN_ROUND);
    for (const auto& shape : shapes_) {
      const double w = shape.size().width * kSide;
      const double h = shape.size().height * kSide;
      cairo_save(cairo.get());
      cairo_translate(cairo.get(), shape.center().x * kSide, shape.center().y * kSide);
      cairo_rotate(cairo.get(), shape.angle());
      cairo_translate(cairo.get(), -w / 2, -h / 2);
      cairo_scale(cairo.get(), w / 100, h / 100);
      cairo_set_line_width(cairo.get(), 3 / std::max(w / 100, h / 100));
      const auto color = shape.strokeColor();
      cairo_set_source_rgba(cairo.get(), color.red, color.green, color.blue, 1);
      for (const auto& part : built_[size_t(shape.vectorID())]) {
        cairo_new_path(cairo.get());
        cairo_append_path(cairo.get(), part.path.get());
        if (shape.fill()) {
          if (!part.fills) continue;
          cairo_set_fill_rule(cairo.get(), part.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
          cairo_fill(cairo.get());
        } else {
          cairo_stroke(cairo.get());
        }
      }
      cairo_restore(cairo.get());
    }
    cairo_surface_flush(overlay_.get());
  }

  std::vector<KPShapeData> shapes_;
  Surface overlay_;
  std::vector<std::vector<BuiltPart>> built_;
};

void BM_LayerShapeRender(benchmark::State& state) {
  const auto layer = photoLayer();
  plat::Value items = plat::Value::array();
  for (const auto& shape : figures()) items.push_back(shape.getData());
  layer->setShapeData(items);
  KPShapeData::renderLayerShapeStandAlone(*layer, false);
  // The redraw against the reference's figures over the same photo: the two
  // draw the same outlines, so only the edges' antialiasing may differ.
  const auto drawnByCairo = photoLayer();
  CairoFigures().redraw(*drawnByCairo);
  if (!benchcheck::expectClose(state, "the redraw against the cairo figures",
                               benchcheck::readBack(layer->image()),
                               benchcheck::readBack(drawnByCairo->image()), kEdgeTolerance, kEdgeShare))
    return;
  for (auto _ : state) KPShapeData::renderLayerShapeStandAlone(*layer, false);
  addCores(state);
}

void BM_LayerShapeRender_Reference(benchmark::State& state) {
  const auto layer = photoLayer();
  CairoFigures figures;
  figures.redraw(*layer);
  for (auto _ : state) figures.redraw(*layer);
  addCores(state);
}

BENCHMARK(BM_LayerShapeRender)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_LayerShapeRender_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));

}  // namespace
