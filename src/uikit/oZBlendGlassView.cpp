/*
 * Shows a loupe near the finger with a live rendering of the canvas around a point and the brush
 * size drawn at its centre. Two separate inputs drive it: setTouchPoint moves the loupe, and
 * setImagePoint chooses what is rendered in it. Placement is left to oZLoupePlacement, with
 * showingBelow_ carrying the chosen side from one call to the next. The rendering goes through the
 * editor screen into one reused target, and the last point rendered is kept for showing the loupe
 * again.
 */
#include "uikit/oZBlendGlassView.h"

#include <atomic>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMTLImageView.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZLoupePlacement.h"
#include "uikit/oZPhoneRotation.h"

using plat::graphics::Color;

namespace {

// One size for the class, not one per loupe: constructing a loupe sets it for all of them. It
// reads 100 until the first is made.
std::atomic<float>& sharedSize() {
  static std::atomic<float> size{100};
  return size;
}

float sizeForDevice() {
  return plat::DeviceProfile::current().idiom == plat::InterfaceIdiom::Phone ? 100.0f : 160.0f;
}

double now() {
  return plat::RunLoop::main().clock()->now();
}

}  // namespace

float oZBlendGlassView::loupeSize() {
  return sharedSize();
}

oZBlendGlassView::oZBlendGlassView(int size)
    : View({0, 0, static_cast<double>(size), static_cast<double>(size)}) {
  // Must come before initialize, which takes the corner radius, brush position and lift from the
  // shared size.
  sharedSize() = static_cast<float>(size);
  initialize();
}

oZBlendGlassView::oZBlendGlassView() : oZBlendGlassView(static_cast<int>(sizeForDevice())) {}

void oZBlendGlassView::initialize() {
  const float size = loupeSize();
  viewBounds_ = bounds();
  setBackgroundColor(Color{0.2, 0.2, 0.2, 1});
  setBorderColor(Color::clear());
  setBorderWidth(1);
  setCornerRadius(size / 2);
  setClipsToBounds(true);
  setUserInteractionEnabled(false);

  const auto overlay = oZUtility::imageNamed("magnifyingGlass");
  if (!overlay) plat::logWarning("No resource image \"magnifyingGlass\"");
  theGlass_ = plat::ui::View::make<plat::ui::ImageView>(overlay.value_or(plat::graphics::Image()));
  theGlass_->setFrame(bounds());
  mBrushIndicator = plat::ui::View::make<plat::ui::View>(bounds());
  mBrushIndicator->setUserInteractionEnabled(false);
  // Needs mBrushIndicator, so it comes after that view is made.
  adjustZoom();
  renderView_ = plat::ui::View::make<KPMTLImageView>(bounds(), KPMetalContext::defaultContext());
  renderView_->setScalingMode(0);
  renderView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  renderView_->setTag(kRenderViewTag);
  // The rendering lies at the bottom, the glass over it and the brush mark on top.
  addSubview(renderView_);
  addSubview(theGlass_);
  addSubview(mBrushIndicator);
  // A 100-point loupe gets a lift of 110.
  liftBy_ = static_cast<int>(size) + 10;
}

void oZBlendGlassView::setFrame(const plat::Rect& frame) {
  View::setFrame(frame);
  // setImagePoint works from this copy of the bounds, so it is renewed here and after each layout.
  viewBounds_ = bounds();
}

void oZBlendGlassView::layoutSubviews() {
  View::layoutSubviews();
  viewBounds_ = bounds();
}

void oZBlendGlassView::setIsSquare(bool square) {
  isSquare_ = square;
  setCornerRadius(square ? 0 : loupeSize() / 2);
  theGlass_->setHidden(square);
  setBorderColor(square ? Color{0.5, 0.5, 0.5, 1} : Color::clear());
}

void oZBlendGlassView::adjustZoom() {
  // With edges on, the brush is a white outline. Otherwise it is a half-transparent disc, green
  // when only the layer is viewed in mask mode 1 and red in other cases.
  if (showEdges_) {
    mBrushIndicator->setBackgroundColor(Color::clear());
    mBrushIndicator->setBorderColor(Color::white());
    mBrushIndicator->setBorderWidth(1);
  } else {
    const auto appData = oZAppData::getAppData();
    const bool maskOnly = appData->viewOnlyLayer() && appData->viewMaskMode() == 1;
    mBrushIndicator->setBackgroundColor(maskOnly ? Color{0, 1, 0, 0.5} : Color{1, 0, 0, 0.5});
    mBrushIndicator->setBorderWidth(0);
  }
  const double half = loupeSize() / 2.0;
  // A brush of 30 in a loupe of 100 gets the frame (35, 35, 30, 30) and a radius of 15, which
  // makes it a circle.
  mBrushIndicator->setFrame({half - brushSize_ / 2.0, half - brushSize_ / 2.0, brushSize_, brushSize_});
  mBrushIndicator->setCornerRadius(brushSize_ / 2.0);
}

void oZBlendGlassView::setTouchPoint(plat::Point point) {
  if (isSquare_) {
    setTouchPointSquare(point);
  } else {
    setTouchPointRound(point);
  }
}

void oZBlendGlassView::setTouchPointRound(plat::Point point) {
  touchPoint_ = point;
  const float g = loupeSize();
  // Saved first because the placement call may change showingBelow_. The comparison afterwards
  // tells placeAt whether the loupe has switched sides.
  const bool wasBelow = showingBelow_;
  const plat::Point c =
      oZLoupePlacement::roundCenter(point, liftBy_, {g, g}, oZLoupePlacement::current(false), showingBelow_);
  oZLoupePlacement::placeAt(*this, {c.x - g / 2, c.y - g / 2, g, g}, wasBelow != showingBelow_,
                            kSideChangeDuration);
}

void oZBlendGlassView::setTouchPointSquare(plat::Point point) {
  touchPoint_ = point;
  const float g = loupeSize();
  const bool wasBelow = showingBelow_;
  // Unlike the round case this gives a corner, so it serves as the frame's origin without
  // subtracting half the size.
  const plat::Point corner = oZLoupePlacement::squareCorner(
      point, g, oZLoupePlacement::clearOfBars(oZLoupePlacement::current(true)), showingBelow_);
  oZLoupePlacement::placeAt(*this, {corner.x, corner.y, g, g}, wasBelow != showingBelow_,
                            kSideChangeDuration);
}

void oZBlendGlassView::setImagePoint(plat::Point point) {
  const double time = now();
  // Calls that come too soon are dropped, not queued, and their point is not remembered. The time
  // is stored before the checks below, so failed attempts are spaced out as well.
  if ((time - mLastLoupUpdateTime) * 1000 < kMinimumRenderInterval) return;
  mLastLoupUpdateTime = time;
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto canvas = geometry->imageView();
  const auto screen = geometry->viewController();
  if (!canvas || !screen) {
    plat::logError("Loupe: no {} to render from", canvas ? "editor screen" : "canvas view");
    return;
  }
  const plat::Size w = viewBounds_.size;
  const plat::Size view = canvas->bounds().size;
  if (w.width <= 0 || w.height <= 0 || view.width <= 0 || view.height <= 0) {
    plat::logError("Loupe: nothing to render between a {}x{} loupe and a {}x{} canvas view", w.width,
                   w.height, view.width, view.height);
    return;
  }
  // The area is given in fractions of the canvas view. For a 100-point loupe at (200, 300) on a
  // 400 by 800 canvas it is (0.375, 0.3125, 0.25, 0.125). Near an edge it reaches outside 0 to 1:
  // at x = 0 it starts at -0.125.
  const plat::Rect rect{(point.x - w.width / 2) / view.width, (point.y - w.height / 2) / view.height,
                        w.width / view.width, w.height / view.height};
  // Created at the first rendering with the loupe's size at that moment, then reused.
  if (!mTarget) mTarget = KPMetalImage::createWithSize(w);
  screen->renderOnTarget(rect, mTarget);
  renderView_->setTexture(mTarget->texture());
  mLastImagePoint = point;
}

void oZBlendGlassView::showAnimated() {
  // The view mode may have changed since the brush mark was last styled.
  adjustZoom();
  const auto turned = plat::AffineTransform::rotation(phoneRotationAngle());
  const auto self = std::static_pointer_cast<oZBlendGlassView>(shared_from_this());
  // The callback shares ownership of the loupe and renders the last point again, subject to the
  // same minimum interval.
  oZLoupePlacement::popOut(*this, turned, oZLoupePlacement::poppedCenter(center(), showingBelow_, liftBy_),
                           [self] { self->setImagePoint(self->mLastImagePoint); });
}

void oZBlendGlassView::hideAnimated() {
  // The turn given by showAnimated is dropped before the loupe pops away.
  setTransform(plat::AffineTransform::identity());
  oZLoupePlacement::popAway(shared_from_this(),
                            oZLoupePlacement::poppedCenter(center(), showingBelow_, liftBy_));
}
