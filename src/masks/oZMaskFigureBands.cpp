#include "masks/oZMaskFigureBands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "masks/KPMaskEllipse.h"

namespace {

// Taller bands fit the outline less closely; shorter ones cost more draws.
constexpr int kBandRows = 32;
constexpr int kEllipseSides = 128;
constexpr int kCornerSteps = 16;
// Two pixels, as for the figure's box, and beyond that a few single-precision
// steps of the largest coordinate the shader works with, in pixels.
constexpr double kMarginPixels = 2;
constexpr double kRoundingSteps = 1e-5;
// A figure needing more margin than this is not worth planning.
constexpr double kMaxMargin = 64;
// As the shader takes a figure of no size.
constexpr double kMinHalfExtent = 1e-6;

struct Vec {
  double x = 0, y = 0;
};
using Polygon = std::vector<Vec>;

struct Span {
  double from = 0, to = 0;
};

// The ellipse with these half extents, its corners on the outline scaled by
// `scale`; with 1 / cos(pi / sides) the polygon holds the ellipse.
Polygon ellipse(Vec half, double scale) {
  Polygon polygon;
  for (int side = 0; side < kEllipseSides; ++side) {
    const double angle = 2 * std::numbers::pi * side / kEllipseSides;
    polygon.push_back({half.x * scale * std::cos(angle), half.y * scale * std::sin(angle)});
  }
  return polygon;
}

// A rectangle with rounded corners, its corners' arcs through the polygon's
// corners: the polygon lies within it.
Polygon roundedRect(Vec half, double radius) {
  Polygon polygon;
  constexpr Vec kQuadrants[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const Vec sign = kQuadrants[quadrant];
    const Vec centre{sign.x * (half.x - radius), sign.y * (half.y - radius)};
    const int steps = radius > 0 ? kCornerSteps : 0;
    for (int step = 0; step <= steps; ++step) {
      const double angle = std::numbers::pi / 2 * (quadrant + (steps ? double(step) / steps : 0.5));
      polygon.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
  }
  return polygon;
}

// The figure's own axes (x scaled by the aspect, in units of the layer's
// height; the shader's `shapeLocal`) to target pixels, whose centres are at
// whole numbers.
class Frame {
 public:
  Frame(const KPMaskEllipseUniforms& figure, double width, double height)
      : centre_{figure.centre[0], figure.centre[1]},
        turnSin_(std::sin(double(figure.angle))),
        turnCos_(std::cos(double(figure.angle))),
        aspect_(figure.aspect),
        width_(width),
        height_(height) {}

  Polygon toPixels(const Polygon& local) const {
    Polygon pixels;
    for (const Vec& point : local) {
      const double x = turnCos_ * point.x + turnSin_ * point.y, y = turnCos_ * point.y - turnSin_ * point.x;
      pixels.push_back({(centre_.x + x / aspect_) * width_ - 0.5, (centre_.y + y) * height_ - 0.5});
    }
    return pixels;
  }

  // Pixels per unit of the figure's axes, along the target's wider-scaled axis.
  double pixelsPerUnit() const { return std::max(width_ / aspect_, height_); }

 private:
  Vec centre_;
  double turnSin_, turnCos_, aspect_, width_, height_;
};

// The columns the polygon covers between two rows (any rows, not only
// whole ones); none when it does not reach them.
std::optional<Span> extentBetween(const Polygon& polygon, double top, double bottom) {
  std::optional<Span> span;
  const auto take = [&](double x) {
    span = span ? Span{std::min(span->from, x), std::max(span->to, x)} : Span{x, x};
  };
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if (a.y >= top && a.y <= bottom) take(a.x);
    for (const double row : {top, bottom}) {
      if (a.y == b.y || row < std::min(a.y, b.y) || row > std::max(a.y, b.y)) continue;
      take(a.x + (b.x - a.x) * (row - a.y) / (b.y - a.y));
    }
  }
  return span;
}

// The polygon's chord along one row.
std::optional<Span> chordAt(const Polygon& polygon, double row) {
  return extentBetween(polygon, row, row);
}

struct Outlines {
  Polygon outer;
  // Empty when no pixel is sure to be inside.
  Polygon inner;
};

// In the figure's axes: the outline and the contour where the feather band
// starts, as the shader's functions put them.
Outlines outlinesOf(const KPMaskEllipseUniforms& figure, oZMaskFigureBands::Kind kind) {
  const Vec half{std::max(std::abs(double(figure.size[0])) * figure.aspect * 0.5, kMinHalfExtent),
                 std::max(std::abs(double(figure.size[1])) * 0.5, kMinHalfExtent)};
  const double hardness = std::clamp(double(figure.hardness), 0.0, 1.0);
  // The depth of the flat inside, as a fraction of the normalised radius or
  // of the shorter half extent.
  const double flat = kind.gradient ? hardness * 0.5 : hardness;
  Outlines outlines;
  if (kind.isEllipse) {
    outlines.outer = ellipse(half, 1 / std::cos(std::numbers::pi / kEllipseSides));
    if (flat > 0) outlines.inner = ellipse(half, flat);
    return outlines;
  }
  const double shorter = std::min(half.x, half.y);
  const double depth = (1 - flat) * shorter,
               corner = std::clamp(double(figure.cornerRadius), 0.0, 1.0) * shorter;
  outlines.outer = roundedRect(half, 0);
  const Vec inner{half.x - depth, half.y - depth};
  if (inner.x > 0 && inner.y > 0) outlines.inner = roundedRect(inner, std::max(corner - depth, 0.0));
  return outlines;
}

bool finite(const KPMaskEllipseUniforms& figure) {
  const float values[] = {figure.centre[0], figure.centre[1], figure.size[0],  figure.size[1],
                          figure.angle,     figure.aspect,    figure.hardness, figure.cornerRadius};
  return std::all_of(std::begin(values), std::end(values), [](float value) { return std::isfinite(value); });
}

// PixelRun as whole pixels: those whose centres lie in the span.
struct PixelRun {
  int from = 0, to = -1;
  bool empty() const { return to < from; }
};

// Clamped before the conversion, so far-off spans stay in range.
PixelRun wholeWithin(Span span, int count) {
  const double last = count - 1;
  return {int(std::clamp(std::ceil(span.from), 0.0, last + 1)),
          int(std::clamp(std::floor(span.to), -1.0, last))};
}

void addBox(std::vector<oZMaskFigurePass::PixelBox>& boxes, PixelRun columns, int top, int end) {
  if (columns.empty()) return;
  boxes.push_back(
      {uint32_t(columns.from), uint32_t(top), uint32_t(columns.to - columns.from + 1), uint32_t(end - top)});
}

class BandPlanner {
 public:
  BandPlanner(const Outlines& pixels, double margin, int width, oZMaskFigurePass::Regions& regions)
      : outlines_(pixels), margin_(margin), width_(width), regions_(regions) {}

  void plan(int top, int end) {
    const double above = top - margin_, below = end - 1 + margin_;
    const auto outer = extentBetween(outlines_.outer, above, below);
    if (!outer) return;
    const PixelRun reach = wholeWithin({outer->from - margin_, outer->to + margin_}, width_);
    const PixelRun flat = flatColumns(above, below, reach);
    if (flat.empty()) return addBox(regions_.computed, reach, top, end);
    addBox(regions_.constant, flat, top, end);
    addBox(regions_.computed, {reach.from, flat.from - 1}, top, end);
    addBox(regions_.computed, {flat.to + 1, reach.to}, top, end);
  }

 private:
  // The inner contour is convex: its chords along the band's first and last
  // rows bound the columns inside it on every row between.
  PixelRun flatColumns(double above, double below, PixelRun reach) const {
    if (outlines_.inner.empty()) return {};
    const auto first = chordAt(outlines_.inner, above), last = chordAt(outlines_.inner, below);
    if (!first || !last) return {};
    const PixelRun inside = wholeWithin(
        {std::max(first->from, last->from) + margin_, std::min(first->to, last->to) - margin_}, width_);
    return {std::max(inside.from, reach.from), std::min(inside.to, reach.to)};
  }

  const Outlines& outlines_;
  double margin_;
  int width_;
  oZMaskFigurePass::Regions& regions_;
};

}  // namespace

std::optional<oZMaskFigurePass::Regions> oZMaskFigureBands::regions(const KPMaskEllipseUniforms& figure,
                                                                    Kind kind, plat::Size target) {
  const double width = std::trunc(target.width), height = std::trunc(target.height);
  if (!finite(figure) || !(figure.aspect > 0) || !(width >= 1) || !(height >= 1)) return std::nullopt;
  const Frame frame(figure, width, height);
  const Outlines local = outlinesOf(figure, kind);
  double reach = 0;
  for (const Vec& point : local.outer) reach = std::max({reach, std::abs(point.x), std::abs(point.y)});
  const double far =
      std::max(std::abs(double(figure.centre[0])) * figure.aspect, std::abs(double(figure.centre[1])));
  const double margin = kMarginPixels + kRoundingSteps * (1 + far + reach) * frame.pixelsPerUnit();
  if (!(margin <= kMaxMargin)) return std::nullopt;

  const Outlines pixels{frame.toPixels(local.outer), frame.toPixels(local.inner)};
  oZMaskFigurePass::Regions regions;
  regions.outside = kind.keepsOutside ? 1.0f : 0.0f;
  regions.inside = 1 - regions.outside;
  Span rows{HUGE_VAL, -HUGE_VAL};
  for (const Vec& point : pixels.outer) rows = {std::min(rows.from, point.y), std::max(rows.to, point.y)};
  const PixelRun reached = wholeWithin({rows.from - margin, rows.to + margin}, int(height));
  BandPlanner planner(pixels, margin, int(width), regions);
  for (int top = reached.from, last = reached.to; top <= last;) {
    const int end = std::min(last + 1, (top / kBandRows + 1) * kBandRows);
    planner.plan(top, end);
    top = end;
  }
  return regions;
}
