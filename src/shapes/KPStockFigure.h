#pragma once

// The drawing of one stock figure as data: its parts in drawing order, each
// an outline in the 100 × 100 design box (x right, y down) and how it is
// painted. One painting routine serves all 54 figures, so that the common
// steps are written once:
//   the fill colour made current once (by figures that can fill); then per
//   part: a fresh path from its outline, the stroke colour made current, the
//   width set unchanged, round cap and join unless the part keeps the
//   defaults (butt, miter), the fill under the flag when the part is filled
//   (non-zero or even-odd), and the stroke after it (before it, or both).
// A clip part installs "everything but its outline" (even-odd against the
// infinite rectangle) and stays installed; the caller's restore drops it.
// A framed part (figure 15's toes) draws in a frame of its own between a
// save and a restore of the graphics state.
//
// Outlines are text, parsed on every drawing (fresh paths each call):
//   M x y | L x y | C x1 y1 x2 y2 x y (controls first, end last) | Z
//   O x y w h (oval in a rectangle) | R x y w h (rectangle)
//   A cx cy r a0 a1 cw (arc, degrees, cw 1 for growing angles)

#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

struct KPStockFigurePart {
  enum class Role { Paint, Clip };
  enum class Strokes { After, Before, Twice };
  struct Frame {
    plat::Point center;
    double degrees = 0;
  };
  std::string_view outline;
  bool fills = false;
  bool round = true;
  bool evenOdd = false;
  Strokes strokes = Strokes::After;
  Role role = Role::Paint;
  std::optional<Frame> frame;
};

struct KPStockFigure {
  int number = 0;
  std::string_view subject;
  bool canFill = true;
  // Geometry given for the product, rather than drawn for this build.
  bool given = false;
  std::vector<KPStockFigurePart> parts;

  void paint(plat::graphics::GraphicsContext& context, const plat::graphics::Color& strokeColor,
             const plat::graphics::Color& fillColor, double width, bool fill) const;

  // Figure 1..54; null outside.
  static const KPStockFigure* figureNumbered(int number);
  static constexpr int kCount = 54;
  // The outline text as a path; an unreadable token is logged and ends it.
  static plat::graphics::Path pathOfOutline(std::string_view outline);
};

// The tables, kept apart by where their geometry comes from.
const std::vector<KPStockFigure>& stockFiguresGiven();
const std::vector<KPStockFigure>& stockFiguresDrawn();
