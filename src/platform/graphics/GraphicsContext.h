#pragma once

// A 2-D drawing context in the manner of the editor's drawing code: a current
// path, fill and stroke styles, a save/restore stack of graphics states,
// transforms, clipping, gradients, shadows, pattern fills, blend modes and
// images. Contexts are made by BitmapContext.
//
// Coordinates: user space is mapped to device pixels by the current transform
// (CTM) on top of the context's base transform. Device pixel (0, 0) is the
// top-left pixel of the bitmap; see BitmapContext for which way y grows in
// the base space.
//
// Shadows are in device pixels along the base space's axes: their offset and
// blur are changed neither by the CTM nor by the context's scale (a rotated
// or scaled drawing casts its shadow in the same direction and distance as an
// unrotated one). Pattern fills are anchored in the base space, so
// transforming the CTM does not move the tiles.
//
// Blend modes act only where a drawing covers: outside the filled shape,
// stroke or image rectangle the bitmap is left as it was, whatever the mode.
//
// What it does not do: text (TextLayout draws interface text, GlyphLine
// draws glyph outlines through this API), windows or presentation.
//
// One context is used by one thread at a time.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace plat::graphics {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };
enum class BlendMode { Normal, Clear, Copy, SourceIn, DestinationIn, DestinationAtop, Multiply, Screen };
enum class InterpolationQuality { Default, None, Low, Medium, High };

// How an image's rows are laid into the destination rectangle.
enum class ImageRows {
  TopDown,   // row 0 at the rectangle's minimum y: upright in a y-down space
  BottomUp,  // row 0 at the rectangle's maximum y: upright in a y-up space
};

class GraphicsContext {
 public:
  class Impl;

  virtual ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  // Graphics state: CTM, clip, colours, line style, alpha, blend mode,
  // shadow, pattern, interpolation. Unbalanced restores are ignored.
  void saveGState();
  void restoreGState();

  // Saves the state now and restores it when the guard leaves its scope, so
  // that an early return cannot leave a changed state behind.
  class StateSaver {
   public:
    explicit StateSaver(GraphicsContext& context) : context_(context) { context_.saveGState(); }
    ~StateSaver() { context_.restoreGState(); }
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

   private:
    GraphicsContext& context_;
  };

  // Device pixels per point of the base space.
  double scale() const;

  void translateBy(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotateBy(double angle);
  void concatCTM(const AffineTransform& transform);
  // User space to base space.
  AffineTransform ctm() const;

  void setFillColor(const Color& color);
  void setStrokeColor(const Color& color);
  // Fills use the tile, repeated, its origin at `phase` in base space; a
  // later setFillColor ends it.
  void setFillPattern(const Image& tile, Point phase = {});
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);  // 10 by default
  // Dash lengths in user units; empty (or all zero) means solid.
  void setLineDash(double phase, std::vector<double> lengths);
  void setAlpha(double alpha);
  void setBlendMode(BlendMode mode);
  void setInterpolationQuality(InterpolationQuality quality);
  void setShouldAntialias(bool antialias);
  // Offset and blur radius in device pixels (Gaussian, sigma = blur / 2)
  // and colour; a clear colour turns the shadow off.
  void setShadow(Size offset, double blur, const Color& color);
  void clearShadow() { setShadow({}, 0, Color::clear()); }

  // The current path (in user space when added; not part of the state).
  void beginPath();
  void addPath(const Path& path);
  void fillPath(FillRule rule = FillRule::NonZero);
  void strokePath();
  // Intersects the clip with the current path and clears the path.
  void clip(FillRule rule = FillRule::NonZero);

  void fill(const Path& path, FillRule rule = FillRule::NonZero);
  void stroke(const Path& path);
  void fillRect(const Rect& rect) { fill(Path::rect(rect)); }
  void strokeRect(const Rect& rect) { stroke(Path::rect(rect)); }
  void fillEllipseInRect(const Rect& rect) { fill(Path::ellipseInRect(rect)); }
  // Makes the rectangle fully transparent, whatever the blend mode.
  void clearRect(const Rect& rect);
  void clipToRect(const Rect& rect);
  // Bounds of the clip in user space.
  Rect clipBoundingBox() const;

  // Paints the gradient over the clip: along the line from start to end, or
  // between the two circles.
  void drawLinearGradient(const Gradient& gradient, Point start, Point end,
                          GradientExtend extend = GradientExtend::None);
  void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                          double endRadius, GradientExtend extend = GradientExtend::None);

  // Draws the image's upright pixels stretched over the rectangle.
  // A resizable image (see Image::resizableWithCapInsets) is drawn in nine
  // pieces; rows from the bottom draw it stretched whole.
  void drawImage(const Image& image, const Rect& rect, ImageRows rows = ImageRows::TopDown);

  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 protected:
  explicit GraphicsContext(std::unique_ptr<Impl> impl);

 private:
  void drawResizableImage(const Image& image, const Rect& rect);

  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::graphics
