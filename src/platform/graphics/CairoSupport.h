#pragma once

// cairo helpers for the graphics layer's own sources; not for other layers.

#include <cairo.h>

#include <memory>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace plat::graphics::cairo {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_matrix_t toMatrix(const AffineTransform& t);
bool isInvertible(const AffineTransform& t);
void setSourceColor(cairo_t* cr, const Color& color);
// Replays the path onto cr's current path (user space of cr).
void appendPath(cairo_t* cr, const Path& path);
// Replays the path mapped by `userToDevice` in device space, with every
// point clamped to where cairo's fixed-point numbers hold it; the path is
// then usable under any matrix (fills and clips do not depend on it).
void appendDevicePath(cairo_t* cr, const Path& path, const AffineTransform& userToDevice);
// An ARGB32 surface with the image's upright pixels, premultiplied.
SurfacePtr surfaceFromImage(const Image& image);
// Straight RGBA of an ARGB32 surface.
Image imageFromSurface(cairo_surface_t* surface, double scale = 1);

}  // namespace plat::graphics::cairo
