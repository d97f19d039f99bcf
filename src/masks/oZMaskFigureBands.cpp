#include "masks/oZMaskFigureBands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "masks/KPMaskEllipse.h"

namespace {

// Rows are fitted in strips this tall, joined into taller bands where a
// draw (about as costly as this many pixels of the function on a software
// GPU) outweighs the closer fit, up to so many strips.
constexpr int kStripRows = 8;
constexpr double kDrawPixels = 16384;
constexpr size_t kMaxJoined = 64;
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

// The cosine and sine of each corner's angle on the unit circle, worked out
// once: every plan takes two ellipses of them.
const std::array<Vec, kEllipseSides>& unitCircle() {
  static const std::array<Vec, kEllipseSides> corners = [] {
    std::array<Vec, kEllipseSides> unit;
    for (int side = 0; side < kEllipseSides; ++side) {
      const double angle = 2 * std::numbers::pi * side / kEllipseSides;
      unit[size_t(side)] = {std::cos(angle), std::sin(angle)};
    }
    return unit;
  }();
  return corners;
}

// The ellipse with these half extents, its corners on the outline scaled by
// `scale`; with 1 / cos(pi / sides) the polygon holds the ellipse.
Polygon ellipse(Vec half, double scale) {
  Polygon polygon;
  polygon.reserve(kEllipseSides);
  for (const Vec& unit : unitCircle()) polygon.push_back({half.x * scale * unit.x, half.y * scale * unit.y});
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

// A polygon with its edges filed by the rows they span, so that a question
// about a few rows looks at the edges there rather than at every edge: the
// plan asks it twice or three times for every strip of rows, and the scan of
// every edge was most of the time the plan took. The answers are minima and
// maxima of what the edges give, which neither the order nor a repetition of
// the edges changes, so they are a full scan's to the bit.
class IndexedPolygon {
 public:
  explicit IndexedPolygon(const Polygon& polygon) : polygon_(polygon) {
    if (polygon_.empty()) return;
    top_ = bottom_ = polygon_.front().y;
    for (const Vec& point : polygon_) top_ = std::min(top_, point.y), bottom_ = std::max(bottom_, point.y);
    rowsPerBucket_ = std::max(kRowsPerBucket, (bottom_ - top_) / kMaxBuckets);
    // The buckets' edges side by side in one array, each bucket's from its
    // start to the next one's: counted first, then placed in edge order.
    starts_.assign(bucketOf(bottom_) + 2, 0);
    const auto eachBucketOfEdge = [&](auto&& take) {
      for (size_t i = 0; i < polygon_.size(); ++i) {
        const Vec a = polygon_[i], b = polygon_[(i + 1) % polygon_.size()];
        for (size_t bucket = bucketOf(std::min(a.y, b.y)); bucket <= bucketOf(std::max(a.y, b.y)); ++bucket)
          take(bucket, i);
      }
    };
    eachBucketOfEdge([&](size_t bucket, size_t) { ++starts_[bucket + 1]; });
    for (size_t bucket = 1; bucket < starts_.size(); ++bucket) starts_[bucket] += starts_[bucket - 1];
    edges_.resize(starts_.back());
    std::vector<size_t> placed(starts_.begin(), starts_.end() - 1);
    eachBucketOfEdge([&](size_t bucket, size_t i) { edges_[placed[bucket]++] = i; });
  }

  bool empty() const { return polygon_.empty(); }

  // The columns the polygon covers between two rows (any rows, not only
  // whole ones); none when it does not reach them. Every edge that can add
  // to the answer spans a row between the two, so it is filed in a bucket
  // between theirs (the bucket of a row grows with the row).
  std::optional<Span> extentBetween(double top, double bottom) const {
    std::optional<Span> span;
    if (polygon_.empty()) return span;
    const auto take = [&](double x) {
      span = span ? Span{std::min(span->from, x), std::max(span->to, x)} : Span{x, x};
    };
    const size_t last = bucketOf(std::max(top, bottom));
    for (size_t bucket = bucketOf(std::min(top, bottom)); bucket <= last; ++bucket) {
      for (size_t edge = starts_[bucket]; edge < starts_[bucket + 1]; ++edge) {
        const size_t i = edges_[edge];
        const Vec a = polygon_[i], b = polygon_[(i + 1) % polygon_.size()];
        if (a.y >= top && a.y <= bottom) take(a.x);
        for (const double row : {top, bottom}) {
          if (a.y == b.y || row < std::min(a.y, b.y) || row > std::max(a.y, b.y)) continue;
          take(a.x + (b.x - a.x) * (row - a.y) / (b.y - a.y));
        }
      }
    }
    return span;
  }

  // The polygon's chord along one row.
  std::optional<Span> chordAt(double row) const { return extentBetween(row, row); }

 private:
  // Buckets as tall as a strip, and no more of them than this however far
  // the polygon reaches.
  static constexpr double kRowsPerBucket = kStripRows;
  static constexpr double kMaxBuckets = 4096;

  // Rows beyond the polygon's go to its first or last bucket.
  size_t bucketOf(double row) const {
    return size_t(std::clamp(std::floor((row - top_) / rowsPerBucket_), 0.0,
                             std::floor((bottom_ - top_) / rowsPerBucket_)));
  }

  Polygon polygon_;
  double top_ = 0, bottom_ = 0, rowsPerBucket_ = kRowsPerBucket;
  // Where each bucket's edges start in `edges_`, and one past the last.
  std::vector<size_t> starts_;
  std::vector<size_t> edges_;
};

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

// Rows planned as one: the columns the figure reaches on any of them and
// those where it is flat on all of them. The function runs on the reached
// columns beside the flat ones.
struct Band {
  int top = 0, end = 0;
  PixelRun reach, flat;

  // With the band just below.
  Band joined(const Band& below) const {
    return {top,
            below.end,
            {std::min(reach.from, below.reach.from), std::max(reach.to, below.reach.to)},
            {std::max(flat.from, below.flat.from), std::min(flat.to, below.flat.to)}};
  }
  PixelRun left() const { return flat.empty() ? reach : PixelRun{reach.from, flat.from - 1}; }
  PixelRun right() const { return flat.empty() ? PixelRun{} : PixelRun{flat.to + 1, reach.to}; }
  // Pixels the function runs on, a draw counted as so many more.
  double cost() const {
    const auto width = [](PixelRun run) { return run.empty() ? 0 : run.to - run.from + 1; };
    const PixelRun computed[] = {left(), right()};
    double pixels = 0;
    for (const PixelRun run : computed)
      if (!run.empty()) pixels += kDrawPixels + double(width(run)) * (end - top);
    return pixels;
  }
  void addTo(oZMaskFigurePass::Regions& regions) const {
    addBox(regions.constant, flat, top, end);
    addBox(regions.computed, left(), top, end);
    addBox(regions.computed, right(), top, end);
  }
};

class BandPlanner {
 public:
  BandPlanner(const Outlines& pixels, double margin, int width)
      : outer_(pixels.outer), inner_(pixels.inner), margin_(margin), width_(width) {}

  // Strips of a few rows, fitted closely, then joined where a draw costs
  // more than the pixels a closer fit would spare.
  void plan(PixelRun rows, oZMaskFigurePass::Regions& regions) const {
    std::vector<Band> strips;
    for (int top = rows.from; top <= rows.to;) {
      const int end = std::min(rows.to + 1, (top / kStripRows + 1) * kStripRows);
      if (auto strip = stripOf(top, end)) strips.push_back(*strip);
      top = end;
    }
    const std::vector<size_t> firsts = cheapestJoins(strips);
    for (size_t end = strips.size(); end > 0; end = firsts[end]) {
      Band band = strips[end - 1];
      for (size_t strip = end - 1; strip-- > firsts[end];) band = strips[strip].joined(band);
      band.addTo(regions);
    }
  }

 private:
  std::optional<Band> stripOf(int top, int end) const {
    const double above = top - margin_, below = end - 1 + margin_;
    const auto outer = outer_.extentBetween(above, below);
    if (!outer) return std::nullopt;
    const PixelRun reach = wholeWithin({outer->from - margin_, outer->to + margin_}, width_);
    if (reach.empty()) return std::nullopt;
    const PixelRun flat = flatColumns(above, below);
    return Band{top, end, reach, {std::max(flat.from, reach.from), std::min(flat.to, reach.to)}};
  }

  // The inner contour is convex: its chords along the first and last rows
  // bound the columns inside it on every row between.
  PixelRun flatColumns(double above, double below) const {
    if (inner_.empty()) return {};
    const auto first = inner_.chordAt(above), last = inner_.chordAt(below);
    if (!first || !last) return {};
    return wholeWithin({std::max(first->from, last->from) + margin_, std::min(first->to, last->to) - margin_},
                       width_);
  }

  // For each count of leading strips, where the last band of the cheapest
  // plan for them starts: adjacent strips only, a few at most.
  static std::vector<size_t> cheapestJoins(const std::vector<Band>& strips) {
    std::vector<double> best(strips.size() + 1, 0);
    std::vector<size_t> firsts(strips.size() + 1, 0);
    for (size_t last = 0; last < strips.size(); ++last) {
      best[last + 1] = HUGE_VAL;
      Band band = strips[last];
      for (size_t first = last + 1; first-- > 0 && last - first < kMaxJoined;) {
        if (first < last) {
          if (strips[first].end != strips[first + 1].top) break;
          band = strips[first].joined(band);
        }
        if (const double cost = best[first] + band.cost(); cost < best[last + 1]) {
          best[last + 1] = cost;
          firsts[last + 1] = first;
        }
      }
    }
    return firsts;
  }

  IndexedPolygon outer_, inner_;
  double margin_;
  int width_;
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
  BandPlanner(pixels, margin, int(width)).plan(reached, regions);
  return regions;
}
