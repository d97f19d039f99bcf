#pragma once

// What the text benchmarks' cairo references share: owning handles and the
// tracing of a path of the graphics layer on a cairo context.

#include <cairo.h>

#include <memory>

#include "platform/graphics/Path.h"

namespace benchcairo {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Appends the path's elements to cairo's current path (quadratic curves
// raised to cubic ones).
inline void appendPath(cairo_t* cairo, const plat::graphics::Path& path) {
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
      case Type::QuadCurveTo: {
        double x0 = 0, y0 = 0;
        cairo_get_current_point(cairo, &x0, &y0);
        cairo_curve_to(cairo, x0 + 2.0 / 3 * (p[0].x - x0), y0 + 2.0 / 3 * (p[0].y - y0),
                       p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x,
                       p[1].y);
        break;
      }
      case Type::CurveTo:
        cairo_curve_to(cairo, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case Type::CloseSubpath:
        cairo_close_path(cairo);
        break;
    }
  }
}

}  // namespace benchcairo
