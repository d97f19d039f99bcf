/*
 * Places a picture over the current layer, previews it as a mask and commits it at the layer's
 * resolution. The picture's tick entry, runMetalTask, takes a waiting picture through initTool and
 * resetBlendInfo, then has renderMask redraw the preview. Touches and gestures turn blendInfo_
 * into view-point corners, change those, and turn them back through setVertices, so blendInfo_ is
 * the one state that preview, overlay and commit share. Accepting goes through doApplyFloatingMask
 * to commitMask, after which imageAdded_ is 0 and touches and overlay do nothing until another
 * picture arrives.
 */
#include "masks/KPMaskTexture.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPImageTransformer.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/graphics/GraphicsContext.h"
#include "uikit/oZInfoView.h"

using plat::Point;

namespace {

constexpr int kAllChannels = 15;
constexpr float kTextModeSetting = 0.5f;

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point rotated(Point p, Point about, float angle) {
  return oZUtility::rotatePointWithMidPointWithAngle(p, about, angle);
}

// Falls back to default settings when the editor state holds none, so callers can dereference the
// result without a check.
std::shared_ptr<KPMaskSettings> settings() {
  auto value = oZAppData::getAppData()->maskSettings();
  return value ? value : std::make_shared<KPMaskSettings>();
}

// View distances of the layer's width and height.
plat::Size layerExtentInView() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto origin = ui->convertCurrentLayerPointToViewPoint({0, 0});
  const auto right = ui->convertCurrentLayerPointToViewPoint({1, 0});
  const auto down = ui->convertCurrentLayerPointToViewPoint({1, 1});
  if (!origin || !right || !down) return {};
  return {oZUtility::distanceOfPointFromPoint(*origin, *right),
          oZUtility::distanceOfPointFromPoint(*right, *down)};
}

}  // namespace

KPMaskTexture::KPMaskTexture()
    : mOrthogonalBitmap(oZUtility::imageNamed("transformOrthogonalIndicator")),
      mSizeNEBitmap(oZUtility::imageNamed("transformSizeIndicator1")),
      mSizeNWBitmap(oZUtility::imageNamed("transformSizeIndicator2")),
      mRotateBitmap(oZUtility::imageNamed("transformRotateIndicator")) {
  setCurrentTask(kTaskNone);
}

// Defined here, where KPImageTransformer is included: the header only forward-declares it, and the
// unique_ptr needs the complete type to delete it.
KPMaskTexture::~KPMaskTexture() = default;

// ---- Taking a picture ----

void KPMaskTexture::applyTransformerSettings() {
  // The clear colour fills what the picture doesn't cover: opaque white normally, transparent
  // black when inverted. Text takes the fixed contrast and brightness instead of the user's, but
  // still follows the inversion setting.
  const auto values = settings();
  const bool invert = values->imageInvertColors();
  if (invert) {
    mTransformer->setClearColorWithRedGreenBlueAlpha(0, 0, 0, 0);
  } else {
    mTransformer->setClearColorWithRedGreenBlueAlpha(1, 1, 1, 1);
  }
  mTransformer->setUseLuminanceAsAlpha(true);
  mTransformer->setInvertAlpha(invert);
  mTransformer->setContrast(isText_ ? kTextModeSetting : values->imageContrast());
  mTransformer->setBrightness(isText_ ? kTextModeSetting : values->imageBrightness());
}

// Needs a waiting picture, since its size is read at once; runMetalTask checks for it. The full
// picture is kept for commitMask, while the reduced copy serves the preview. Clearing
// maskImageMask marks the picture as taken, otherwise each later tick would start over and reset
// the placement.
void KPMaskTexture::initTool() {
  const auto appData = oZAppData::getAppData();
  mOriginalImage = appData->maskImageMask();
  const plat::Size pictureSize = mOriginalImage->size();
  mSourceImage =
      KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreviewMaxSide, pictureSize));
  mSourceImage->copyImage(mOriginalImage);
  mRenderTarget = installTargetWithMaxSide(kPreviewMaxSide);
  appData->setMaskImageMask(nullptr);
  mTransformer = std::make_unique<KPImageTransformer>();
  applyTransformerSettings();
  imageAdded_ = 1;
  setGesturesEnabled(true);
  requestRedraw();
  requestButtonUpdate();
}

void KPMaskTexture::resetBlendInfo() {
  blendInfo_ = oZBlendInfoMakeDefault();
  if (!mRenderTarget || !mSourceImage) return;
  // Width over height of target and picture. With t = 2 and p = 1 the picture is narrower, so it
  // fills the height: scale {0.5, 1}, offset {0.25, 0}, a quarter of the width free on each side.
  const double t = mRenderTarget->size().width / mRenderTarget->size().height;
  const double p = mSourceImage->size().width / mSourceImage->size().height;
  if (p <= t) {
    blendInfo_.scale = {p / t, 1};
    blendInfo_.offset = {(1 - p / t) / 2, 0};
  } else {
    blendInfo_.scale = {1, t / p};
    blendInfo_.offset = {0, (1 - t / p) / 2};
  }
}

void KPMaskTexture::runMetalTask() {
  const auto appData = oZAppData::getAppData();
  if (!mOriginalImage && !appData->maskImageMask()) return;
  // The order matters: resetBlendInfo and aspect_ read the images that initTool makes, and
  // imageChanged_ forces a draw even if the new picture's placement equals the last one.
  if (appData->maskImageMask()) {
    initTool();
    resetBlendInfo();
    aspect_ = mSourceImage->size().width / mSourceImage->size().height;
    imageChanged_ = true;
  }
  if (renderMask()) {
    oZMaskTool::maskModified();
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  }
}

// Returns true only when it drew. The placement and settings are compared with those of the last
// draw, so code that changes blendInfo_ need not report it here; the next tick finds the
// difference.
bool KPMaskTexture::renderMask() {
  if (!mSourceImage || !mRenderTarget || !mTransformer) return false;
  const auto values = settings();
  if (!imageChanged_ && oZBlendInfoEqualToBlendInfo(blendInfo_, lastBlendInfo_) &&
      lastContrast_ == values->imageContrast() && lastBrightness_ == values->imageBrightness() &&
      lastInvert_ == values->imageInvertColors())
    return false;
  imageChanged_ = false;
  lastBlendInfo_ = blendInfo_;
  lastContrast_ = values->imageContrast();
  lastBrightness_ = values->imageBrightness();
  lastInvert_ = values->imageInvertColors();
  applyTransformerSettings();
  mTransformer->transformImageWithInfoOnTarget(mSourceImage, blendInfo_, mRenderTarget);
  return true;
}

// ---- Accept ----

void KPMaskTexture::commitMask() {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  // Without a picture or a layer image nothing is committed and the pictures stay held.
  if (!mOriginalImage || !mTransformer || !layer || !layer->image()) return;
  auto target = KPMetalImage::createWithSize(layer->image()->size());
  appData->setMaskTarget(target);
  // White first, then the picture over it, drawn from mOriginalImage with the same fractional
  // placement as the preview. The transformer keeps the settings last given to it by initTool or
  // renderMask.
  target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  mTransformer->transformImageWithInfoOnTarget(mOriginalImage, blendInfo_, target);
  commitMaskAction();
  // With both pictures released, runMetalTask returns early and shouldShowMaskCover turns false
  // until a new picture is handed over.
  mSourceImage.reset();
  mOriginalImage.reset();
  appData->setMaskImageMask(nullptr);
  oZInfoView::showMessage(kAcceptedMessage);
}

void KPMaskTexture::doApplyFloatingMask() {
  commitMask();
  imageAdded_ = 0;
  setGesturesEnabled(false);
  requestRedraw();
  requestButtonUpdate();
}

void KPMaskTexture::buttonPressed(int index) {
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  if (index == 1) doApplyFloatingMask();
}

// True from the moment a picture waits, before the tick has taken it, until it is committed,
// except in zoom mode.
bool KPMaskTexture::shouldShowMaskCover() const {
  if (oZAppData::getAppData()->maskImageMask() || mOriginalImage) return !isZoomMode();
  return false;
}

// ---- The frame ----

KPMaskTexture::Vertices KPMaskTexture::verticesFromBlendInfo(const oZBlendInfo& info) {
  const double left = 1 - info.offset.x - info.scale.width, right = 1 - info.offset.x;
  const double top = 1 - info.offset.y - info.scale.height, bottom = 1 - info.offset.y;
  Vertices vertices;
  const std::array<Point, 4> corners{Point{left, top}, Point{right, top}, Point{right, bottom},
                                     Point{left, bottom}};
  for (size_t i = 0; i < 4; ++i) vertices[i] = viewPointOf(corners[i]).value_or(Point{});
  const Point middle = midpoint(vertices[0], vertices[2]);
  for (auto& vertex : vertices) vertex = rotated(vertex, middle, info.angle);
  return vertices;
}

// Inverse of verticesFromBlendInfo. Fractions are multiplied by the layer's view size so that
// angles are true, the angle is read from the centre to the middle of the right side, and the
// corners are turned back before measuring. For a 200 by 100 layer, corners (50, 0), (150, 0) and
// (150, 100) give angle 0, scale {0.5, 1} and offset {0.25, 0}. Corners that can't be mapped, or
// an empty extent, give the default placement.
oZBlendInfo KPMaskTexture::getBlendInfoFromVertices(const Vertices& vertices) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  const auto a = layerPointOf(vertices[0]), b = layerPointOf(vertices[1]), c = layerPointOf(vertices[2]);
  const plat::Size extent = layerExtentInView();
  const double w = extent.width, h = extent.height;
  if (!a || !b || !c || w <= 0 || h <= 0) return info;
  const Point pa{a->x * w, a->y * h}, pb{b->x * w, b->y * h}, pc{c->x * w, c->y * h};
  const Point m = midpoint(pa, pc), n = midpoint(pb, pc);
  // The far point only marks the direction of the positive x axis; its distance has no effect on
  // the angle.
  info.angle = oZUtility::angleOfVertexFromPointAndPoint(m, {m.x + 10000, m.y}, n);
  const Point ua = rotated(pa, m, -info.angle), uc = rotated(pc, m, -info.angle);
  info.scale = {(uc.x - ua.x) / w, (uc.y - ua.y) / h};
  info.offset = {(w - uc.x) / w, (h - uc.y) / h};
  return info;
}

void KPMaskTexture::setVertices(const Vertices& vertices) {
  blendInfo_ = getBlendInfoFromVertices(vertices);
}

Point KPMaskTexture::getCenter() const {
  const Vertices v = verticesFromBlendInfo(blendInfo_);
  return midpoint(v[0], v[2]);
}

Point KPMaskTexture::getRotateGrip() const {
  const Vertices v = verticesFromBlendInfo(blendInfo_);
  const Point m = midpoint(v[0], v[2]), n = midpoint(v[1], v[2]);
  const double d = oZUtility::distanceOfPointFromPoint(m, n);
  // A frame without width has no direction to push the grip in, and the division below needs d
  // above zero. With d = 100 the factor is 1.6, which puts the grip 60 points outside the side.
  if (!(d > 0)) return n;
  return oZUtility::scalePointFromPointWithScale(n, m, float((d + kRotateGripDistance) / d));
}

int KPMaskTexture::getGripAt(Point viewPoint) const {
  const Vertices v = verticesFromBlendInfo(blendInfo_);
  // The first grip within reach wins, so on a small frame with overlapping grips the order
  // decides: bottom-right sizing comes first and rotation last.
  const std::array<std::pair<Point, int>, 5> grips{
      std::pair{v[2], int(kGripBottomRight)}, std::pair{v[1], int(kGripTopRight)},
      std::pair{v[0], int(kGripOrthogonal)}, std::pair{v[3], int(kGripBottomLeft)},
      std::pair{getRotateGrip(), int(kGripRotate)}};
  for (const auto& [point, grip] : grips) {
    if (oZUtility::distanceOfPointFromPoint(point, viewPoint) < kGripRadius) return grip;
  }
  return kGripNone;
}

// blendInfo_.angle is relative to the layer, so the turn seen in the view adds the layer's own
// angle, unless only the layer is being viewed.
float KPMaskTexture::frameTurn() const {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  return blendInfo_.angle + (layer && !appData->viewOnlyLayer() ? layer->blendInfo().angle : 0.0f);
}

void KPMaskTexture::computeVerticesForPoint(Point viewPoint) {
  // Adds just the turn since the previous point, which is why touchesMovedAndTouches updates
  // lastPoint_ after this call.
  if (currentGrip_ == kGripRotate) {
    blendInfo_.angle += oZUtility::angleOfVertexFromPointAndPoint(getCenter(), lastPoint_, viewPoint);
    return;
  }
  // This grip works by tap alone; dragging it leaves the frame as it is.
  if (currentGrip_ == kGripOrthogonal) return;
  const Point c = getCenter();
  const float turn = frameTurn();
  Vertices u = verticesFromBlendInfo(blendInfo_);
  // Turned back about its centre, the frame has upright sides, so a drag splits into a width and a
  // height change. Turning the result forward about the same c, the old centre, keeps the fixed
  // corner where it was.
  for (auto& vertex : u) vertex = rotated(vertex, c, -turn);
  const Point p = rotated(viewPoint, c, -turn), last = rotated(lastPoint_, c, -turn);
  const plat::Rect canvas = KPDataUIInterface::getDataUIInterface()->getImageRect();
  const double maxSize = kMaxSizeFactor * std::max(canvas.size.width, canvas.size.height);
  // Taken before the sides move, so it is the proportion to keep.
  const double ratio =
      oZUtility::distanceOfPointFromPoint(u[0], u[1]) / oZUtility::distanceOfPointFromPoint(u[0], u[3]);
  const double dx = float(p.x - last.x), dy = float(p.y - last.y);
  double left = u[0].x, right = u[1].x, top = u[0].y, bottom = u[3].y;
  const bool growsRight = currentGrip_ != kGripBottomLeft, growsDown = currentGrip_ != kGripTopRight;
  // The moving sides, then the limits, each measured from the fixed corner.
  (growsRight ? right : left) += dx;
  (growsDown ? bottom : top) += dy;
  const auto holdWidth = [&](double width) {
    if (growsRight) {
      right = left + width;
    } else {
      left = right - width;
    }
  };
  const auto holdHeight = [&](double height) {
    if (growsDown) {
      bottom = top + height;
    } else {
      top = bottom - height;
    }
  };
  if (right - left < kMinSize) holdWidth(kMinSize);
  if (bottom - top < kMinSize) holdHeight(kMinSize);
  if (right - left > maxSize) holdWidth(maxSize);
  if (bottom - top > maxSize) holdHeight(maxSize);
  if (aspect_ != 0 && ratio > 0) {
    // The side dragged further leads and the other follows; equal distances let the height lead. A
    // 200 by 100 frame dragged by (20, 5) at the bottom right becomes 220 wide, then 110 high.
    // This runs after the limits, so the following side may end up outside them.
    if (std::abs(dx) > std::abs(dy)) {
      holdHeight((right - left) / ratio);
    } else {
      holdWidth(ratio * (bottom - top));
    }
  }
  Vertices moved{Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
  for (auto& vertex : moved) vertex = rotated(vertex, c, turn);
  setVertices(moved);
}

void KPMaskTexture::rotateOrthogonal() {
  blendInfo_.angle = oZMaskFigureTool::rotateOrthogonal(blendInfo_.angle);
  requestRedraw();
}

// ---- Touches ----

void KPMaskTexture::touchesBeganAndTouches(Point point, long touches) {
  mMoveCount = 0;
  // Counted before the early return, as in touchesEndedAndTouches, so the count stays right even
  // when there is no picture.
  countTouchesBegan(touches);
  const auto p = viewPointOf(point);
  if (!imageAdded_ || !p) return;
  currentGrip_ = getGripAt(*p);
  mLastTapBeginTime = now();
  lastPoint_ = *p;
}

void KPMaskTexture::touchesMovedAndTouches(Point point, long) {
  const auto p = viewPointOf(point);
  // With several fingers down the gestures place the picture, so single-finger dragging stands
  // aside. A repeated point is not counted as a move.
  if (multipleTouches() || !imageAdded_ || !p || *p == lastPoint_) return;
  ++mMoveCount;
  if (currentGrip_ != kGripNone) {
    computeVerticesForPoint(*p);
  } else {
    Vertices v = verticesFromBlendInfo(blendInfo_);
    for (auto& vertex : v) vertex = {vertex.x + p->x - lastPoint_.x, vertex.y + p->y - lastPoint_.y};
    setVertices(v);
  }
  lastPoint_ = *p;
  setGesturesEnabled(true);
}

void KPMaskTexture::touchesEndedAndTouches(Point point, long touches) {
  countTouchesEnded(touches);
  const auto p = viewPointOf(point);
  if (!imageAdded_ || !p) return;
  const bool onQuarterGrip = currentGrip_ == kGripOrthogonal;
  // The callback turns the frame only if the touch began on the top-left grip, and its result
  // tells whether it did.
  handleTapsAtEndOfTouch(*p, true, [&] {
    if (!onQuarterGrip) return false;
    rotateOrthogonal();
    return true;
  });
}

// Only the count is updated; moves already made stay in the placement.
void KPMaskTexture::touchesCancelledAndTouches(Point, long) {
  countTouchesCancelled();
}

// ---- Gestures ----

void KPMaskTexture::pinchBy(double factor) {
  Vertices v = verticesFromBlendInfo(blendInfo_);
  for (auto& vertex : v)
    vertex = oZUtility::scalePointFromPointWithScale(vertex, gestureCentre(), float(factor));
  setVertices(v);
}

void KPMaskTexture::rotateBy(double delta) {
  Vertices v = verticesFromBlendInfo(blendInfo_);
  for (auto& vertex : v) vertex = rotated(vertex, gestureCentre(), float(delta));
  setVertices(v);
}

void KPMaskTexture::panBy(Point delta) {
  Vertices v = verticesFromBlendInfo(blendInfo_);
  for (auto& vertex : v) vertex = {vertex.x + delta.x, vertex.y + delta.y};
  setVertices(v);
}

// ---- Overlay ----

void KPMaskTexture::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                     plat::Size, float, plat::Size) {
  if (!gesturesEnabled() || !imageAdded_) return;
  const Vertices v = verticesFromBlendInfo(blendInfo_);
  plat::graphics::Path frame;
  frame.moveTo(v[0]);
  for (size_t i = 1; i < 4; ++i) frame.lineTo(v[i]);
  frame.closeSubpath();
  {
    // The wider dark line under the thin light one keeps the frame visible on both light and dark
    // pictures. The saver restores the context before the grips are drawn.
    plat::graphics::GraphicsContext::StateSaver saver(context);
    context.setShouldAntialias(true);
    context.setStrokeColor(plat::graphics::Color::black(0.3));
    context.setLineWidth(2);
    context.stroke(frame);
    context.setStrokeColor(plat::graphics::Color::white(0.8));
    context.setLineWidth(1);
    context.stroke(frame);
  }
  const float turn = frameTurn();
  drawGripOnContext(context, mOrthogonalBitmap, v[0], turn);
  drawGripOnContext(context, mSizeNEBitmap, v[1], turn);
  drawGripOnContext(context, mSizeNWBitmap, v[2], turn);
  // Opposite corners are sized along the same diagonal, so this one shares the top-right corner's
  // bitmap.
  drawGripOnContext(context, mSizeNEBitmap, v[3], turn);
  drawGripOnContext(context, mRotateBitmap, getRotateGrip(), turn);
}
