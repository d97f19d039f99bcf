/*
 * Checks the arguments of the public drawing calls, records styles in the current state held by
 * Impl, and passes each drawing to Impl::draw(). A drawing consists of two callbacks and optional
 * device bounds: the first callback sets the real source and paints, the second covers the same
 * area with whatever source is already set. The two must therefore lay the same shape, which is
 * why they share a `shape` or `region` lambda. These lambdas capture locals by reference and are
 * valid only until the drawing method returns.
 */
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContextImpl.h"

namespace plat::graphics {

namespace {

constexpr double kFar = 1e7;  // "infinitely" far in user units for half-plane clips

bool isFinite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Takes ownership of `raw`. The stops go in as Gradient sorted them.
cairo::PatternPtr makeGradientPattern(cairo_pattern_t* raw, const Gradient& gradient) {
  cairo::PatternPtr pattern(raw);
  for (const GradientStop& stop : gradient.stops())
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop.location, stop.color.red, stop.color.green,
                                      stop.color.blue, stop.color.alpha);
  // Both ends are padded whatever the extend flags say; the callers clip away the ends that should
  // stay unpainted.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  return pattern;
}

// Clips cr to the side of the line through `origin` (perpendicular to
// `direction`) that `direction` points into.
void clipToHalfPlane(cairo_t* cr, const AffineTransform& toDevice, Point origin, Point direction) {
  // `direction` must not be zero, or the division below yields NaN; drawLinearGradient() returns
  // early when start and end coincide.
  const double length = std::hypot(direction.x, direction.y);
  const Point along{direction.x / length * kFar, direction.y / length * kFar};
  // `along` turned by a right angle, at the same length. For origin (0, 0) and direction (5, 0)
  // the corners have x = 0 or x = 1e7 and y = -1e7 or 1e7, so the half-plane x >= 0 remains.
  const Point across{-along.y, along.x};
  Path half;
  half.moveTo({origin.x + across.x, origin.y + across.y});
  half.lineTo({origin.x - across.x, origin.y - across.y});
  half.lineTo({origin.x - across.x + along.x, origin.y - across.y + along.y});
  half.lineTo({origin.x + across.x + along.x, origin.y + across.y + along.y});
  half.closeSubpath();
  cairo_new_path(cr);
  cairo::appendDevicePath(cr, half, toDevice);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

void clipToCircle(cairo_t* cr, const AffineTransform& toDevice, Point center, double radius, bool outside) {
  // Under the even-odd rule a circle inside the infinite rectangle is covered twice and drops out,
  // leaving all but the disc. Without the rectangle the disc itself is the region.
  Path region = outside ? Path::infiniteRect() : Path();
  region.addEllipseInRect({center.x - radius, center.y - radius, 2 * radius, 2 * radius});
  cairo_new_path(cr);
  cairo::appendDevicePath(cr, region, toDevice);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
}

}  // namespace

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GraphicsContext::~GraphicsContext() = default;

void GraphicsContext::saveGState() {
  impl_->save();
}
void GraphicsContext::restoreGState() {
  impl_->restore();
}

double GraphicsContext::scale() const {
  return impl_->scale();
}

void GraphicsContext::translateBy(double dx, double dy) {
  concatCTM(AffineTransform::translation(dx, dy));
}
void GraphicsContext::scaleBy(double sx, double sy) {
  concatCTM(AffineTransform::scaling(sx, sy));
}
void GraphicsContext::rotateBy(double angle) {
  concatCTM(AffineTransform::rotation(angle));
}
void GraphicsContext::concatCTM(const AffineTransform& transform) {
  impl_->concat(transform);
}
AffineTransform GraphicsContext::ctm() const {
  return impl_->ctmFromBase();
}

void GraphicsContext::setFillColor(const Color& color) {
  impl_->state().fillColor = color;
  // Colour and pattern exclude each other, so choosing a colour ends the pattern.
  impl_->state().fillPattern.reset();
}

void GraphicsContext::setStrokeColor(const Color& color) {
  impl_->state().strokeColor = color;
}

// The tile is converted to a surface once, here, and not at each fill. If that fails, the earlier
// colour or pattern stays in force.
void GraphicsContext::setFillPattern(const Image& tile, Point phase) {
  // A new object for each call: the state holds it by shared pointer, so changing the current one
  // in place could alter other holders too.
  auto pattern = std::make_shared<Impl::Pattern>();
  pattern->tile = cairo::surfaceFromImage(tile);
  if (!pattern->tile) {
    logWarning("GraphicsContext: empty pattern tile ignored");
    return;
  }
  pattern->tileScale = tile.scale();
  pattern->phase = phase;
  impl_->state().fillPattern = std::move(pattern);
}

void GraphicsContext::setLineWidth(double width) {
  // A negative or non-finite width leaves the earlier one in place; zero is accepted.
  if (std::isfinite(width) && width >= 0) impl_->state().lineWidth = width;
}
void GraphicsContext::setLineCap(LineCap cap) {
  impl_->state().lineCap = cap;
}
void GraphicsContext::setLineJoin(LineJoin join) {
  impl_->state().lineJoin = join;
}
void GraphicsContext::setMiterLimit(double limit) {
  // The limit is a ratio of miter length to line width, which is never below 1.
  if (std::isfinite(limit) && limit >= 1) impl_->state().miterLimit = limit;
}

void GraphicsContext::setLineDash(double phase, std::vector<double> lengths) {
  // One bad length rejects the whole pattern, and the earlier dashes and phase stay.
  const bool valid = std::isfinite(phase) && std::all_of(lengths.begin(), lengths.end(),
                                                         [](double v) { return std::isfinite(v) && v >= 0; });
  if (!valid) {
    logWarning("GraphicsContext: invalid dash pattern ignored");
    return;
  }
  // Cairo treats an all-zero dash array as an error, so {0, 0} is stored as the empty list,
  // meaning solid, while {4, 0} is kept. An empty list also passes this test, since all_of is true
  // for no elements.
  const bool solid = std::all_of(lengths.begin(), lengths.end(), [](double v) { return v == 0; });
  impl_->state().dashPhase = phase;
  impl_->state().dashes = solid ? std::vector<double>{} : std::move(lengths);
}

void GraphicsContext::setAlpha(double alpha) {
  // Out-of-range values are clamped, so 1.5 is stored as 1, but a non-finite one is ignored.
  if (std::isfinite(alpha)) impl_->state().alpha = std::clamp(alpha, 0.0, 1.0);
}
void GraphicsContext::setBlendMode(BlendMode mode) {
  impl_->state().blendMode = mode;
}
void GraphicsContext::setInterpolationQuality(InterpolationQuality quality) {
  impl_->state().interpolation = quality;
}
void GraphicsContext::setShouldAntialias(bool antialias) {
  impl_->state().antialias = antialias;
}

void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
  auto& s = impl_->state();
  // Unlike the other setters, a non-finite argument does not keep the earlier value: it turns the
  // shadow off. The blur is capped at 1000 pixels.
  const bool valid = std::isfinite(offset.width) && std::isfinite(offset.height) && std::isfinite(blur);
  s.shadowOffset = valid ? offset : Size{};
  s.shadowBlur = valid ? std::clamp(blur, 0.0, 1000.0) : 0;
  s.shadowColor = valid ? color : Color::clear();
}

void GraphicsContext::beginPath() {
  impl_->currentPath() = Path();
}
void GraphicsContext::addPath(const Path& path) {
  impl_->currentPath().append(path);
}

void GraphicsContext::fillPath(FillRule rule) {
  // The path is taken out first, so the current path is already empty while fill() runs. The
  // assignment after the move is needed because a moved-from object is left in an unspecified
  // state.
  const Path path = std::move(impl_->currentPath());
  impl_->currentPath() = Path();
  fill(path, rule);
}

void GraphicsContext::strokePath() {
  const Path path = std::move(impl_->currentPath());
  impl_->currentPath() = Path();
  stroke(path);
}

void GraphicsContext::clip(FillRule rule) {
  // The clip reads the current path, so the path may be cleared only afterwards.
  impl_->clip(impl_->currentPath(), rule);
  impl_->currentPath() = Path();
}

void GraphicsContext::fill(const Path& path, FillRule rule) {
  Impl& impl = *impl_;
  const cairo_fill_rule_t cairoRule =
      rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
  const AffineTransform toDevice = impl.userToDevice();
  // The path is mapped to device space by `toDevice`, computed once, so both callbacks lay exactly
  // the same outline.
  auto shape = [&path, &toDevice, cairoRule](cairo_t* cr) {
    cairo_new_path(cr);
    cairo::appendDevicePath(cr, path, toDevice);
    cairo_set_fill_rule(cr, cairoRule);
  };
  impl.draw({[&](cairo_t* cr) {
               shape(cr);
               impl.applyFillSource(cr);
               cairo_fill(cr);
             },
             [&](cairo_t* cr) {
               shape(cr);
               cairo_fill(cr);
             },
             impl.deviceBoundsOfPath(path, false)});
}

// The path is added without the mapping that fill() applies. The stroke style belongs to `shape`,
// so both callbacks stroke with the same style; only the first sets the colour.
void GraphicsContext::stroke(const Path& path) {
  Impl& impl = *impl_;
  auto shape = [&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo::appendPath(cr, path);
    impl.applyStrokeStyle(cr);
  };
  impl.draw({[&](cairo_t* cr) {
               shape(cr);
               cairo::setSourceColor(cr, impl.state().strokeColor);
               cairo_stroke(cr);
             },
             [&](cairo_t* cr) {
               shape(cr);
               cairo_stroke(cr);
             },
             impl.deviceBoundsOfPath(path, true)});
}

// clearWholePixels() gets the first try and, when it reports success, nothing else is needed.
// Otherwise the rectangle is filled in Clear mode.
void GraphicsContext::clearRect(const Rect& rect) {
  if (impl_->clearWholePixels(rect)) return;
  // Brings back the caller's blend mode and shadow. The shadow has to be off during the fill, as
  // it would otherwise take part in the clearing.
  StateSaver saver(*this);
  setBlendMode(BlendMode::Clear);
  clearShadow();
  fill(Path::rect(rect));
}

void GraphicsContext::clipToRect(const Rect& rect) {
  impl_->clip(Path::rect(rect), FillRule::NonZero);
}

Rect GraphicsContext::clipBoundingBox() const {
  return impl_->clipBoundingBox();
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end,
                                         GradientExtend extend) {
  // Coinciding ends give no direction to paint along, so nothing is drawn.
  if (gradient.isEmpty() || !isFinite(start) || !isFinite(end) || (start.x == end.x && start.y == end.y))
    return;
  const Point direction{end.x - start.x, end.y - start.y};
  const AffineTransform toDevice = impl_->userToDevice();
  auto region = [&](cairo_t* cr) {
    // With neither flag set, the two clips leave the band between the perpendiculars through the
    // ends: from x = 10 to x = 30 for a horizontal line between those points. The second direction
    // is reversed so that it points back to the start.
    if (!hasFlag(extend, GradientExtend::DrawsBeforeStart)) clipToHalfPlane(cr, toDevice, start, direction);
    if (!hasFlag(extend, GradientExtend::DrawsAfterEnd))
      clipToHalfPlane(cr, toDevice, end, {-direction.x, -direction.y});
  };
  // The paint covers all that the clip leaves, so there is no shape to take bounds from and none
  // are passed.
  impl_->draw({[&](cairo_t* cr) {
                 region(cr);
                 cairo::PatternPtr pattern = makeGradientPattern(
                     cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient);
                 cairo_set_source(cr, pattern.get());
                 cairo_paint(cr);
               },
               [&](cairo_t* cr) {
                 region(cr);
                 cairo_paint(cr);
               },
               std::nullopt});
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, GradientExtend extend) {
  // Written as !(radius >= 0) so that NaN is rejected along with negative radii.
  if (gradient.isEmpty() || !isFinite(startCenter) || !isFinite(endCenter) || !(startRadius >= 0) ||
      !(endRadius >= 0) || !std::isfinite(startRadius) || !std::isfinite(endRadius))
    return;
  // Beyond the ends means inside the start circle and outside the end circle
  // (exact when one circle holds the other, the usual case).
  const AffineTransform toDevice = impl_->userToDevice();
  auto region = [&](cairo_t* cr) {
    // A start radius of 0 encloses nothing that would need to be left out.
    if (!hasFlag(extend, GradientExtend::DrawsBeforeStart) && startRadius > 0)
      clipToCircle(cr, toDevice, startCenter, startRadius, true);
    if (!hasFlag(extend, GradientExtend::DrawsAfterEnd))
      clipToCircle(cr, toDevice, endCenter, endRadius, false);
  };
  impl_->draw({[&](cairo_t* cr) {
                 region(cr);
                 cairo::PatternPtr pattern = makeGradientPattern(
                     cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x,
                                                 endCenter.y, endRadius),
                     gradient);
                 cairo_set_source(cr, pattern.get());
                 cairo_paint(cr);
               },
               [&](cairo_t* cr) {
                 region(cr);
                 cairo_paint(cr);
               },
               std::nullopt});
}

namespace {

// Where the fixed parts of a resizable image end along one axis: its cuts
// in the source (points) and in the destination, the insets shrunk in
// proportion when the destination is too short for both.
struct SliceAxis {
  // Entries i and i + 1 bound slice i, so four cuts make three slices.
  double source[4];
  double destination[4];
};

SliceAxis sliceAxis(double sourceLength, double first, double last, double origin, double length) {
  // The first inset takes precedence: with a source of 10, insets 4 and 8 become 4 and 6, and the
  // middle slice is empty.
  first = std::min(first, sourceLength);
  last = std::min(last, sourceLength - first);
  // Insets 10 and 30 in a length of 20 shrink by 0.5 to 5 and 15; both inner cuts then fall at 5
  // and the middle slice vanishes.
  const double shrink = first + last > length && first + last > 0 ? length / (first + last) : 1.0;
  return {{0, first, sourceLength - last, sourceLength},
          {origin, origin + first * shrink, origin + length - last * shrink, origin + length}};
}

}  // namespace

// Requires an image with cap insets, which drawImage() checks before calling. The insets are
// applied to the upright image, so its left and top are the ones seen.
void GraphicsContext::drawResizableImage(const Image& image, const Rect& rect) {
  const Image upright = image.uprightImage();
  const CapInsets insets = *image.capInsets();
  const Size size = upright.size();
  // The slices need ascending cuts, so a negative width or height does not mirror the image here
  // as it does in the plain case of drawImage().
  const Rect r = rect.standardized();
  const SliceAxis columns = sliceAxis(size.width, insets.left, insets.right, r.x(), r.width());
  const SliceAxis rows = sliceAxis(size.height, insets.top, insets.bottom, r.y(), r.height());
  const double scale = upright.scale();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Neighbouring slices round the same cut and so meet without a gap or an overlap in the
      // source: a cut at 3.25 points at scale 2 is pixel 7 for both.
      const int x0 = static_cast<int>(std::lround(columns.source[column] * scale));
      const int x1 = static_cast<int>(std::lround(columns.source[column + 1] * scale));
      const int y0 = static_cast<int>(std::lround(rows.source[row] * scale));
      const int y1 = static_cast<int>(std::lround(rows.source[row + 1] * scale));
      const Rect piece{columns.destination[column], rows.destination[row],
                       columns.destination[column + 1] - columns.destination[column],
                       rows.destination[row + 1] - rows.destination[row]};
      // Skips slices without pixels or without room, such as the middle column when the insets use
      // up the width.
      if (x1 <= x0 || y1 <= y0 || piece.width() <= 0 || piece.height() <= 0) continue;
      // Each piece goes through drawImage() again, so it must carry no cap insets of its own, or
      // the calls would not end.
      drawImage(upright.croppedToPixels(x0, y0, x1 - x0, y1 - y0), piece);
    }
  }
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, ImageRows rows) {
  if (image.capInsets() && rows == ImageRows::TopDown && !image.isEmpty()) {
    drawResizableImage(image, rect);
    return;
  }
  // A zero width or height would be a divisor below. Negative ones pass and mirror the image.
  if (image.isEmpty() || rect.width() == 0 || rect.height() == 0 || !std::isfinite(rect.width()) ||
      !std::isfinite(rect.height()) || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
    return;
  cairo::SurfacePtr surface = cairo::surfaceFromImage(image);
  if (!surface) return;
  // The surface's size in pixels, not the image's in points, so the image's scale needs no
  // separate handling.
  const double w = cairo_image_surface_get_width(surface.get());
  const double h = cairo_image_surface_get_height(surface.get());
  // Maps user space to image pixels. An image 200 pixels wide in a rectangle at x = 10 with width
  // 50 has a factor of 4, so x = 35 reads pixel 100, the middle. For BottomUp the shift uses the
  // far edge and the y factor is negative, which puts row 0 at y + height.
  const AffineTransform userToPixels =
      rows == ImageRows::TopDown
          ? AffineTransform::translation(-rect.x(), -rect.y())
                .concatenating(AffineTransform::scaling(w / rect.width(), h / rect.height()))
          : AffineTransform::translation(-rect.x(), -(rect.y() + rect.height()))
                .concatenating(AffineTransform::scaling(w / rect.width(), -h / rect.height()));
  Impl& impl = *impl_;
  auto shape = [&](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  };
  impl.draw({[&](cairo_t* cr) {
               shape(cr);
               cairo::PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
               const cairo_matrix_t m = cairo::toMatrix(userToPixels);
               // Cairo's pattern matrix runs from user space to the pattern, the inverse of a
               // drawing transform, so `userToPixels` goes in as it is.
               cairo_pattern_set_matrix(pattern.get(), &m);
               // Samples beyond the border repeat the edge pixels; otherwise a smoothing filter
               // would blend the edges with transparency.
               cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
               cairo_pattern_set_filter(pattern.get(), impl.imageFilter());
               cairo_set_source(cr, pattern.get());
               cairo_fill(cr);
             },
             [&](cairo_t* cr) {
               shape(cr);
               cairo_fill(cr);
             },
             impl.deviceBoundsOfPath(Path::rect(rect), false)});
}

}  // namespace plat::graphics
