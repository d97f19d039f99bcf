/*
 * Turns two end points into a linear gradient mask and draws the lines and handles for them.
 * uniforms() nudges B off A's coordinates, finds a short line through each point and packs both
 * with the aspect, and renderMask() passes that block on to be rendered. The overlay starts from
 * the same mEndPoints but scales them to the canvas first, so its perpendiculars need no aspect
 * correction.
 */
#include "masks/oZMaskLinearGradient.h"

#include <cmath>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/GraphicsContext.h"

using plat::Point;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr double kHandleSide = 16;

// The touched end after a touch ends; nothing is dragged until the next one.
constexpr int kTouchEnded = -1;

plat::Point shiftBy(Point p, double dx, double dy) {
  return {p.x + dx, p.y + dy};
}

// The ellipses nest in half-point steps: the dark ring is centred on radius 8, the light one on
// 7.5, and the fill of radius 7 goes on last, over their inner edge.
void drawLinearHandle(plat::graphics::GraphicsContext& context, Point centre) {
  const plat::Rect square{centre.x - kHandleSide / 2, centre.y - kHandleSide / 2, kHandleSide, kHandleSide};
  const auto inset = [&](double by) {
    return plat::Rect{square.origin.x + by, square.origin.y + by, square.size.width - 2 * by,
                      square.size.height - 2 * by};
  };
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setLineWidth(1);
  context.setStrokeColor(plat::graphics::Color::black(0.3));
  context.stroke(plat::graphics::Path::ellipseInRect(square));
  context.setStrokeColor(plat::graphics::Color::white(0.7));
  context.stroke(plat::graphics::Path::ellipseInRect(inset(0.5)));
  context.setFillColor(oZSettings::getSettings().getSchemeColorPrimary());
  context.fillEllipseInRect(inset(1));
}

}  // namespace

oZMaskLinearGradient::oZMaskLinearGradient()
    : oZMaskGradientTool("MaskLinearGradient", "mask_linear_gradient_fragment_shader") {
  setCurrentTask(kTaskNone);
  setUpTargetAndPass(kMaxTargetSide);
}

// ---- Geometry ----

Point oZMaskLinearGradient::shiftedPointB(Point a, Point b) {
  // Each coordinate is tested by itself, so even A = B = (0.5, 0.5) gives (0.501, 0.501) and the
  // gradient still has a direction.
  return {b.x == a.x ? b.x + kCoincidenceShift : b.x, b.y == a.y ? b.y + kCoincidenceShift : b.y};
}

std::array<oZMaskLinearGradient::Segment, 2> oZMaskLinearGradient::computeGLParallenLines(Point a, Point b,
                                                                                          float aspect) {
  float e = 0;
  if (b.y - a.y == 0) {
    e = 0;
  } else if (a.x == b.x) {
    e = kHalfPi;
  } else {
    // Dividing by aspect squared makes the segment perpendicular in pixels, not in fractions. With
    // aspect 2 and B - A = (0.1, 0.1), tan e is 0.25; on a 200 x 100 layer A->B is (20, 10) and
    // the segment runs along (50, -100), so their dot product is 0.
    e = float(std::atan((b.y - a.y) / ((b.x - a.x) * aspect * aspect)));
  }
  const float phi = kHalfPi - e;
  const float g = kSegmentHalfLength * std::cos(phi), h = kSegmentHalfLength * std::sin(phi);
  const auto through = [&](Point p) {
    const Segment segment{shiftBy(p, g, -h), shiftBy(p, -g, h)};
    // atan covers only half a turn and gives the same angle for opposite directions; swapping the
    // ends when B lies left of A keeps the first end on the same side as seen along A->B.
    return a.x < b.x ? segment : Segment{segment[1], segment[0]};
  };
  return {through(a), through(b)};
}

std::array<oZMaskLinearGradient::Segment, 2> oZMaskLinearGradient::computeParallelLines(Point a, Point b,
                                                                                        double length) {
  // Equal heights are caught first because coincident points would divide 0 by 0; a vertical A->B
  // divides into an infinity, whose atan is a proper quarter turn.
  const double e = b.y == a.y ? 0 : std::atan((b.y - a.y) / (b.x - a.x));
  const double phi = std::numbers::pi / 2 - e;
  const double g = length * std::cos(phi), h = length * std::sin(phi);
  const auto through = [&](Point p) {
    const Segment segment{shiftBy(p, g, -h), shiftBy(p, -g, h)};
    return a.x < b.x ? segment : Segment{segment[1], segment[0]};
  };
  return {through(a), through(b)};
}

oZLinearGradientUniforms oZMaskLinearGradient::uniforms() const {
  const Point a = mEndPoints[0];
  const Point b = shiftedPointB(a, mEndPoints[1]);
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const plat::Size image = layer && layer->image() ? layer->image()->size() : plat::Size{1, 1};
  const float aspect = float(image.width / image.height);
  const auto lines = computeGLParallenLines(a, b, aspect);
  oZLinearGradientUniforms block;
  block.pointA[0] = float(a.x), block.pointA[1] = float(a.y);
  block.pointB[0] = float(b.x), block.pointB[1] = float(b.y);
  for (size_t i = 0; i < 2; ++i) {
    block.lineA[2 * i] = float(lines[0][i].x), block.lineA[2 * i + 1] = float(lines[0][i].y);
    block.lineB[2 * i] = float(lines[1][i].x), block.lineB[2 * i + 1] = float(lines[1][i].y);
  }
  block.aspect = aspect;
  return block;
}

bool oZMaskLinearGradient::renderMask() {
  const oZLinearGradientUniforms block = uniforms();
  renderUniforms(&block, sizeof(block));
  return true;
}

// ---- Touches ----

void oZMaskLinearGradient::touchesEndedAndTouches(Point point, long touches) {
  countTouchesEnded(touches);
  const auto viewPoint = viewPointOf(point);
  // A false answer leaves the grabbed end and the buttons as they are; without a view point the
  // tap handling is skipped but the handle is still released.
  if (viewPoint && !handleTapsAtEndOfTouch(*viewPoint, mPointsAdded && mGradientCreated)) return;
  mActionType = kTouchEnded;
  requestButtonUpdate();
}

void oZMaskLinearGradient::touchesCancelledAndTouches(Point, long) {
  countTouchesCancelled();
}

// ---- Overlay ----

void oZMaskLinearGradient::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(
    plat::graphics::GraphicsContext& context, plat::Size drawScale, float, plat::Size) {
  if (!mPointsAdded || !gesturesEnabled()) return;
  const plat::Size size = targetSize();
  const auto onCanvas = [&](Point p) {
    return Point{p.x * size.width * drawScale.width, p.y * size.height * drawScale.height};
  };
  const Point a = onCanvas(mEndPoints[0]), b = onCanvas(mEndPoints[1]);
  plat::graphics::Path lines;
  // The length counts to either side of the point, so each line is 4000 long in canvas units.
  for (const auto& line : computeParallelLines(a, b, kLineLength)) {
    lines.moveTo(line[0]);
    lines.lineTo(line[1]);
  }
  strokeFigurePath(context, lines, 0.8);
  for (const Point handle : {a, b, Point{(a.x + b.x) / 2, (a.y + b.y) / 2}})
    drawLinearHandle(context, handle);
}
