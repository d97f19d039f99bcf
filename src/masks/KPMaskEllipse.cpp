/*
 * Lets the user draw, reshape and turn an ellipse or rectangle and renders it as a mask. The
 * centre and size are kept as fractions of the layer, while touches and grips are worked out in
 * view points, so edits convert to the view, change the figure there and convert back. A touch
 * picks a grip, moves apply it to the stored geometry, and each asks for a render that turns the
 * geometry into a uniform block. The overlay draws its outline and grips from the same geometry.
 */
#include "masks/KPMaskEllipse.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZMaskFigureBands.h"
#include "masks/oZMaskFigurePass.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/graphics/GraphicsContext.h"

using plat::Point;

namespace {

// Grip images, by index into the tool's table.
enum GripImage { kOrthogonal, kSizeNE, kSizeNW, kSizeHorizontal, kSizeVertical, kRotate };
// The order must match GripImage, whose values index this table and the images loaded from it.
constexpr std::array<const char*, 6> kGripImageNames{
    "transformOrthogonalIndicator", "transformSizeIndicator1", "transformSizeIndicator2",
    "transformSizeIndicator3",      "transformSizeIndicator4", "transformRotateIndicator"};

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point rotated(Point p, Point about, float angle) {
  return oZUtility::rotatePointWithMidPointWithAngle(p, about, angle);
}

// The image of a grip (-1 for none).
int gripImageOf(int grip) {
  switch (grip) {
    case 1:
      return kOrthogonal;
    case 2:
    case 4:
      return kSizeNE;
    case 3:
      return kSizeNW;
    case 5:
    case 6:
      return kSizeVertical;
    case 7:
    case 8:
      return kSizeHorizontal;
    case 13:
      return kRotate;
    default:
      return -1;
  }
}

// Falls back to default settings, so callers need no null check.
std::shared_ptr<KPMaskSettings> settings() {
  auto value = oZAppData::getAppData()->maskSettings();
  return value ? value : std::make_shared<KPMaskSettings>();
}

}  // namespace

KPMaskEllipse::KPMaskEllipse() : pass_(std::make_unique<oZMaskFigurePass>("MaskEllipse")) {
  for (size_t i = 0; i < gripImages_.size(); ++i) gripImages_[i] = oZUtility::imageNamed(kGripImageNames[i]);
}

KPMaskEllipse::~KPMaskEllipse() = default;

// ---- Set-up and rendering ----

void KPMaskEllipse::initTool() {
  mRenderTarget = installTargetWithMaxSide(kMaxTargetSide);
  createRenderPipeline();
}

std::string KPMaskEllipse::fragmentFunctionForType(int type, bool isEllipse) {
  static constexpr std::array<const char*, 4> kTemplates{
      "mask_SHAPE_solid_in_fragment_shader", "mask_SHAPE_solid_out_fragment_shader",
      "mask_SHAPE_gradient_in_fragment_shader", "mask_SHAPE_gradient_out_fragment_shader"};
  // A type outside 1 to 3 counts as 0. Type 2 for a rectangle gives
  // "mask_rect_gradient_in_fragment_shader".
  std::string name = kTemplates[type >= 1 && type <= 3 ? size_t(type) : 0];
  name.replace(name.find("SHAPE"), 5, isEllipse ? "ellipse" : "rect");
  return name;
}

void KPMaskEllipse::createRenderPipeline() {
  const int type = settings()->ellipseType();
  // Called before every render, so a changed type setting takes effect then, while an unchanged
  // one costs no rebuild.
  if (type == lastEllipseType_ && pass_->hasPipeline()) return;
  lastEllipseType_ = type;
  pass_->buildWithFunctions("mask_ellipse_vertex_shader", fragmentFunctionForType(type, isEllipse_));
}

KPMaskEllipseUniforms KPMaskEllipse::uniforms() const {
  const auto appData = oZAppData::getAppData();
  const auto values = settings();
  KPMaskEllipseUniforms block;
  block.centre[0] = float(ellipseCenter_.x);
  block.centre[1] = float(ellipseCenter_.y);
  // A drag past the opposite edge can leave a stored size negative, and only its magnitude matters
  // to the shader.
  block.size[0] = float(std::abs(ellipseSize_.width));
  block.size[1] = float(std::abs(ellipseSize_.height));
  block.angle = -ellipseAngle_;
  const plat::Size canvas = appData->layerStack().baseSize();
  const auto layer = appData->getCurrentLayer();
  const plat::Size scale = layer ? layer->blendInfo().scale : plat::Size{1, 1};
  const double tall = canvas.height * scale.height;
  // The aspect is that of the layer as placed: a 1000 x 500 canvas with scale 0.5 x 1 gives 1. A
  // zero height falls back to 1 rather than dividing by it.
  block.aspect = tall > 0 ? float(canvas.width * scale.width / tall) : 1.0f;
  block.hardness = 1 - values->shapeFeatherAmount();
  block.cornerRadius = values->shapeCornerRadius();
  return block;
}

bool KPMaskEllipse::renderMask() {
  createRenderPipeline();
  const KPMaskEllipseUniforms block = uniforms();
  // Regions limit the pass to parts of the target. Without a target, or when none can be worked
  // out, the plain full pass is used.
  const auto regions =
      mRenderTarget ? oZMaskFigureBands::regions(block, figureKind(settings()->ellipseType(), isEllipse_),
                                                 mRenderTarget->size())
                    : std::nullopt;
  if (regions)
    pass_->renderOnTargetWithin(mRenderTarget, &block, sizeof(block), *regions);
  else
    pass_->renderOnTarget(mRenderTarget, &block, sizeof(block));
  return true;
}

oZMaskFigureBands::Kind KPMaskEllipse::figureKind(int type, bool isEllipse) {
  // The same fallback to 0 as in fragmentFunctionForType, so that the regions describe the figure
  // the chosen shader draws.
  const int kind = type >= 1 && type <= 3 ? type : 0;
  // Types 1 and 3 are the "out" kinds; 2 and 3 the gradients.
  return {isEllipse, kind >= 2, kind == 1 || kind == 3};
}

std::optional<oZMaskFigurePass::PixelBox> KPMaskEllipse::figurePixelBox(const KPMaskEllipseUniforms& figure,
                                                                        plat::Size target) {
  // The figure's turned rectangle (the ellipse lies inside it) in the
  // shader's units, where x is scaled by the aspect: its half extents on
  // the target's axes.
  const double aspect = figure.aspect;
  const double halfX = std::abs(double(figure.size[0])) * aspect * 0.5,
               halfY = std::abs(double(figure.size[1])) * 0.5;
  const double turnSin = std::abs(std::sin(double(figure.angle))),
               turnCos = std::abs(std::cos(double(figure.angle)));
  const double reachX = (halfX * turnCos + halfY * turnSin) / aspect,
               reachY = halfX * turnSin + halfY * turnCos;
  // Pixel centres are at (i + 0.5) / side; a margin of two pixels covers the
  // single-precision rounding of the shader.
  constexpr double kMargin = 2;
  // Gives the first pixel and the pixel count along one axis. Centre 0.5 with reach 0.1 on a side
  // of 1000 runs from 397 up to but not including 603, which is 206 pixels.
  const auto span = [](double centre, double reach,
                       double side) -> std::optional<std::pair<uint32_t, uint32_t>> {
    const double from = std::floor((centre - reach) * side - 0.5 - kMargin);
    const double to = std::ceil((centre + reach) * side - 0.5 + kMargin) + 1;
    // Infinity and NaN have no defined conversion to an unsigned integer, so they end here.
    if (!std::isfinite(from) || !std::isfinite(to)) return std::nullopt;
    // The end is never below the start, so a figure wholly off the target gives a count of 0
    // instead of a wrapped negative.
    const double first = std::clamp(from, 0.0, side), end = std::clamp(to, first, side);
    return std::pair{uint32_t(first), uint32_t(end - first)};
  };
  // The negated comparisons refuse NaN as well. A zero aspect has already been divided by, but
  // that only yields an infinity or NaN that is dropped here.
  if (!(aspect > 0) || !(target.width >= 1) || !(target.height >= 1)) return std::nullopt;
  const auto columns = span(figure.centre[0], reachX, std::trunc(target.width));
  const auto rows = span(figure.centre[1], reachY, std::trunc(target.height));
  if (!columns || !rows) return std::nullopt;
  return oZMaskFigurePass::PixelBox{columns->first, rows->first, columns->second, rows->second};
}

// ---- Geometry ----

float KPMaskEllipse::layerAngle() const {
  // With only the layer in view its placement on the canvas does not apply, so its angle counts as
  // 0.
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  return layer && !appData->viewOnlyLayer() ? layer->blendInfo().angle : 0.0f;
}

Point KPMaskEllipse::figureViewCentre() const {
  return viewPointOf(ellipseCenter_).value_or(Point{});
}

void KPMaskEllipse::setFigureViewCentre(Point viewCentre) {
  // When the point cannot be converted, the old centre stays.
  if (const auto centre = layerPointOf(viewCentre)) ellipseCenter_ = *centre;
}

plat::Size KPMaskEllipse::layerExtentInView() const {
  // Distances are used instead of coordinate differences because the layer may be turned: at 90
  // degrees its top edge has no horizontal extent at all. An empty size reports a failed
  // conversion, and edgeDrag checks for it.
  const auto origin = viewPointOf({0, 0}), right = viewPointOf({1, 0}), down = viewPointOf({1, 1});
  if (!origin || !right || !down) return {};
  return {oZUtility::distanceOfPointFromPoint(*origin, *right),
          oZUtility::distanceOfPointFromPoint(*right, *down)};
}

plat::Rect KPMaskEllipse::getEllipseRect() const {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  oZBlendInfo placement = layer && !appData->viewOnlyLayer() ? layer->blendInfo() : oZBlendInfoMakeDefault();
  // Leaving out the layer's angle keeps the rectangle upright, so two opposite corners describe
  // it. Callers add the turns themselves. Width or height is negative when the stored size is.
  placement.angle = 0;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point first = ui->convertBlendInfoPointToViewPointForBlendInfo(
      {ellipseCenter_.x - ellipseSize_.width / 2, ellipseCenter_.y - ellipseSize_.height / 2}, placement);
  const Point second = ui->convertBlendInfoPointToViewPointForBlendInfo(
      {ellipseCenter_.x + ellipseSize_.width / 2, ellipseCenter_.y + ellipseSize_.height / 2}, placement);
  return {first.x, first.y, second.x - first.x, second.y - first.y};
}

Point KPMaskEllipse::getPointForTypeUseRotation(int type, bool useRotation) const {
  const plat::Rect r = getEllipseRect();
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  Point point;
  // Corners 1 to 4 run clockwise from the upper left; 5 to 8 are the middles of the top, bottom,
  // left and right edges; 13 is the rotate handle, set off to the right of the figure.
  switch (type) {
    case 1:
      point = {x, y};
      break;
    case 2:
      point = {x + w, y};
      break;
    case 3:
      point = {x + w, y + h};
      break;
    case 4:
      point = {x, y + h};
      break;
    case 5:
      point = {x + w / 2, y};
      break;
    case 6:
      point = {x + w / 2, y + h};
      break;
    case 7:
      point = {x, y + h / 2};
      break;
    case 8:
      point = {x + w, y + h / 2};
      break;
    case 13:
      point = {x + w + kRotateHandleDistance, y + h / 2};
      break;
    default:
      return {0, 0};
  }
  if (!useRotation) return point;
  // The layer's turn goes first, about the layer's middle, and the figure's own turn follows about
  // the figure's centre.
  if (const float turn = layerAngle(); turn != 0) {
    const auto appData = oZAppData::getAppData();
    const auto layer = appData->getCurrentLayer();
    oZBlendInfo placement = layer ? layer->blendInfo() : oZBlendInfoMakeDefault();
    placement.angle = 0;
    const Point middle =
        KPDataUIInterface::getDataUIInterface()->convertBlendInfoPointToViewPointForBlendInfo({0.5, 0.5},
                                                                                              placement);
    point = rotated(point, middle, turn);
  }
  return rotated(point, figureViewCentre(), ellipseAngle_);
}

int KPMaskEllipse::getGripAtPoint(Point viewPoint) const {
  // The first grip within the radius wins, so this order settles overlaps on a small figure:
  // corners come before edges, and the rotate handle is last. The result 0 means no grip, which a
  // move takes as dragging the whole figure.
  for (const int grip : {3, 2, 1, 4, 8, 6, 5, 7, 13}) {
    if (oZUtility::distanceOfPointFromPoint(getPointForTypeUseRotation(grip, true), viewPoint) < kGripRadius)
      return grip;
  }
  return 0;
}

void KPMaskEllipse::rotateOrthogonal() {
  ellipseAngle_ = oZMaskFigureTool::rotateOrthogonal(ellipseAngle_);
  requestRedraw();
}

// ---- Drags ----

void KPMaskEllipse::computeNewRectRectPrevPoint(Point point, Point previous) {
  // A corner drag shifts one corner by the finger's step and holds the opposite one. Slot 0 stays
  // unused so that indices equal grip numbers.
  std::array<Point, 5> corner;
  for (int i = 1; i <= 4; ++i) corner[size_t(i)] = getPointForTypeUseRotation(i, true);
  const double dx = float(point.x - previous.x), dy = float(point.y - previous.y);
  Point moved, fixed;
  // The moved corner is held at least one view point from its neighbours. With corner 1 at x 100,
  // corner 2 at 105 and a step of -20, the result is 101, not 85.
  switch (mCurrentGrip) {
    case 2:
      moved = {std::max(corner[1].x + 1, corner[2].x + dx), std::min(corner[3].y - 1, corner[2].y + dy)};
      fixed = corner[4];
      break;
    case 3:
      moved = {std::max(corner[1].x + 1, corner[3].x + dx), std::max(corner[2].y + 1, corner[3].y + dy)};
      fixed = corner[1];
      break;
    default:
      moved = {std::min(corner[3].x - 1, corner[4].x + dx), std::max(corner[1].y + 1, corner[4].y + dy)};
      fixed = corner[2];
      break;
  }
  const Point pivot = midpoint(moved, fixed);
  mRotateAboutPoint = pivot;
  // Undoing the figure's turn about the new centre makes the corner differences a plain width and
  // height.
  const auto a = layerPointOf(rotated(moved, pivot, -ellipseAngle_));
  const auto b = layerPointOf(rotated(fixed, pivot, -ellipseAngle_));
  const auto centre = layerPointOf(pivot);
  // Checked before the size and centre are written, so a failed conversion changes neither.
  if (!a || !b || !centre) return;
  // The moved corner is upper-right (2), lower-right (3) or lower-left (4).
  switch (mCurrentGrip) {
    case 2:
      ellipseSize_ = {a->x - b->x, b->y - a->y};
      break;
    case 3:
      ellipseSize_ = {a->x - b->x, a->y - b->y};
      break;
    default:
      ellipseSize_ = {b->x - a->x, a->y - b->y};
      break;
  }
  ellipseCenter_ = *centre;
}

void KPMaskEllipse::edgeDrag(int grip, Point point) {
  const float theta = ellipseAngle_ + layerAngle();
  const Point c = figureViewCentre();
  std::array<Point, 5> corner;
  for (int i = 1; i <= 4; ++i) corner[size_t(i)] = getPointForTypeUseRotation(i, true);
  // Takes the combined turn of figure and layer out of a point. One coordinate then tells how far
  // the finger is across the dragged edge, and movement along that edge has no effect.
  const auto u = [&](Point v) { return rotated(v, c, -theta); };
  const bool vertical = grip == 5 || grip == 6;
  // The moving edge's end that moves, the one it is scaled from, and the
  // corner diagonal to the moved one.
  int movedIndex = 2, fromIndex = 3, diagonalIndex = 4;
  double near = 0, far = 0, finger = vertical ? u(point).y : u(point).x;
  // Here near is the moving edge's coordinate and far the fixed edge's, each read from a corner
  // lying on that edge.
  switch (grip) {
    case 5:
      near = u(corner[2]).y, far = u(corner[4]).y, movedIndex = 2, fromIndex = 3, diagonalIndex = 4;
      break;
    case 6:
      near = u(corner[4]).y, far = u(corner[2]).y, movedIndex = 4, fromIndex = 1, diagonalIndex = 2;
      break;
    case 7:
      near = u(corner[1]).x, far = u(corner[3]).x, movedIndex = 1, fromIndex = 2, diagonalIndex = 3;
      break;
    default:
      near = u(corner[2]).x, far = u(corner[4]).x, movedIndex = 2, fromIndex = 1, diagonalIndex = 4;
      break;
  }
  const double span = std::abs(far - near);
  // A collapsed figure has no length to scale, and the span is a divisor below.
  if (span <= 0) return;
  // Distance of the finger from the fixed edge, towards the moving edge.
  const double reach = near < far ? far - finger : finger - far;
  // With a span of 100, a finger 150 from the fixed edge gives 1.5. A finger 20 beyond it gives
  // -0.01, which flips the figure to a thickness of one point; the near and far test then follows
  // the finger on that side.
  const double k = reach > 0 ? reach / span : -1 / span;
  const Point movedCorner = oZUtility::scalePointFromPointWithScale(corner[size_t(movedIndex)],
                                                                    corner[size_t(fromIndex)], float(k));
  const Point diagonal = corner[size_t(diagonalIndex)];
  // The diagonal corner does not move, so the centre must shift to halfway between it and the
  // moved corner; this keeps the fixed edge in place on a turned figure too.
  const Point newCentre = midpoint(diagonal, movedCorner);
  const Point m = rotated(movedCorner, newCentre, -theta), d = rotated(diagonal, newCentre, -theta);
  // Right minus left and bottom minus top of the un-turned figure.
  double width = 0, height = 0;
  switch (movedIndex) {
    case 1:
      width = d.x - m.x, height = d.y - m.y;
      break;
    case 2:
      width = m.x - d.x, height = d.y - m.y;
      break;
    default:
      width = d.x - m.x, height = m.y - d.y;
      break;
  }
  const plat::Size extent = layerExtentInView();
  const auto centre = layerPointOf(newCentre);
  if (!centre || extent.width <= 0 || extent.height <= 0) return;
  ellipseCenter_ = *centre;
  // View lengths become fractions of the layer: 150 points on a layer shown 600 wide is 0.25.
  ellipseSize_ = {width / extent.width, height / extent.height};
}

void KPMaskEllipse::computeNewEllipseRectPrevPoint(Point point) {
  const Point before = figureViewCentre();
  if (mCurrentGrip == 13) {
    // The angle is measured from the start of the touch rather than from the last move, so
    // rounding does not build up over a long turn.
    ellipseAngle_ =
        mStartAngle + oZUtility::angleOfVertexFromPointAndPoint(mRotateAboutPoint, mStartPoint, point);
  } else {
    edgeDrag(mCurrentGrip, point);
  }
  // Turning leaves the centre where it was, so the pivot holds still throughout a rotation; after
  // an edge drag it is the centre from before that step.
  mRotateAboutPoint = before;
}

// ---- Touches ----

void KPMaskEllipse::touchesBeganAndTouches(Point point, long touches) {
  if (!countTouchesBegan(touches) || !pass_->hasPipeline()) return;
  const auto p = viewPointOf(point);
  if (!p) return;
  mCurrentGrip = getGripAtPoint(*p);
  mLastTapBeginTime = now();
  mMoveCount = 0;
  mLastPoint = *p;
  // A new figure starts with no size at the touch and is pulled out by its lower-right grip. It
  // counts as added only once a move arrives, so a touch that never moves leaves none.
  if (!ellipseAdded_) {
    ellipseCenter_ = point;
    ellipseSize_ = {0, 0};
    ellipseAngle_ = 0;
    mCurrentGrip = 3;
  }
  // Taken after the reset above, so that a new figure starts from its own centre and angle 0.
  mStartPoint = *p;
  mRotateAboutPoint = figureViewCentre();
  mStartAngle = ellipseAngle_;
  setCurrentTask(kTaskRender);
}

void KPMaskEllipse::touchesMovedAndTouches(Point point, long) {
  if (multipleTouches() || !pass_->hasPipeline()) return;
  const auto p = viewPointOf(point);
  // A repeated point is dropped before it can count as a move.
  if (!p || *p == mLastPoint) return;
  switch (mCurrentGrip) {
    case 0: {
      const Point centre = figureViewCentre();
      setFigureViewCentre({centre.x + p->x - mLastPoint.x, centre.y + p->y - mLastPoint.y});
      break;
    }
    // The quarter-turn grip does nothing while dragged; it acts when the touch ends as a tap.
    case 1:
      break;
    case 2:
    case 3:
    case 4:
      computeNewRectRectPrevPoint(*p, mLastPoint);
      break;
    default:
      computeNewEllipseRectPrevPoint(*p);
      break;
  }
  ellipseAdded_ = true;
  setGesturesEnabled(true);
  ++mMoveCount;
  // Updated after the grip has been applied, since the steps above are measured from the previous
  // point.
  mLastPoint = *p;
  setCurrentTask(kTaskRender);
}

void KPMaskEllipse::touchesEndedAndTouches(Point point, long touches) {
  // Counted before the early return, so that a point without a view position still lowers the
  // touch count.
  countTouchesEnded(touches);
  const auto p = viewPointOf(point);
  if (!p) return;
  const bool onQuarterGrip = mCurrentGrip == 1;
  // The callback answers whether it used up the tap, which it does only for a touch that began on
  // the quarter-turn grip.
  if (!handleTapsAtEndOfTouch(*p, ellipseAdded_, [&] {
        if (!onQuarterGrip) return false;
        rotateOrthogonal();
        return true;
      }))
    return;
  requestButtonUpdate();
  setCurrentTask(kTaskRender);
}

void KPMaskEllipse::touchesCancelledAndTouches(Point, long) {
  // The figure keeps the shape it had reached; nothing is rolled back.
  countTouchesCancelled();
  setCurrentTask(kTaskRender);
}

// ---- Gestures ----

void KPMaskEllipse::pinchBy(double factor) {
  // The centre moves as well as the size, so the figure grows about the fingers: at factor 2, a
  // centre 30 points from the gesture's centre ends up 60 away.
  setFigureViewCentre(
      oZUtility::scalePointFromPointWithScale(figureViewCentre(), gestureCentre(), float(factor)));
  ellipseSize_ = {ellipseSize_.width * factor, ellipseSize_.height * factor};
}

void KPMaskEllipse::rotateBy(double delta) {
  // The centre circles the gesture's centre while the figure turns by the same angle, so both move
  // as one rigid shape.
  setFigureViewCentre(rotated(figureViewCentre(), gestureCentre(), float(delta)));
  ellipseAngle_ += float(delta);
}

void KPMaskEllipse::panBy(Point delta) {
  // The step is in view points, so it is added to the view centre and not to the stored fractions.
  const Point centre = figureViewCentre();
  setFigureViewCentre({centre.x + delta.x, centre.y + delta.y});
}

// ---- Overlay ----

void KPMaskEllipse::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                     plat::Size, float, plat::Size) {
  if (!ellipseAdded_ || !gesturesEnabled()) return;
  const float phi = ellipseAngle_ + layerAngle();
  const plat::Rect r = getEllipseRect();
  const double w = r.size.width, h = r.size.height;
  {
    // The shifted and turned context must end with this block: the grip points below already
    // include both turns and would otherwise be turned twice.
    plat::graphics::GraphicsContext::StateSaver saver(context);
    const Point centre = figureViewCentre();
    context.translateBy(centre.x, centre.y);
    context.rotateBy(phi);
    const plat::Rect outline{-w / 2, -h / 2, w, h};
    strokeFigurePath(
        context,
        isEllipse_ ? plat::graphics::Path::ellipseInRect(outline) : plat::graphics::Path::rect(outline), 1.0,
        true);
  }
  // Each grip listed must have an image in gripImageOf, because its -1 would index far outside the
  // table.
  for (const int grip : {1, 2, 3, 4, 5, 7, 6, 8, 13})
    drawGripOnContext(context, gripImages_[size_t(gripImageOf(grip))], getPointForTypeUseRotation(grip, true),
                      phi);
}
