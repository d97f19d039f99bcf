/*
 * Turns touches, taps, gestures and button presses into changes of a mask figure, and those
 * changes into tasks. Handlers leave a single task in currentTask_ and ask the delegate for a
 * redraw; runMetalTask later takes the task out and does the image work, so a newer task replaces
 * one still waiting. The figure itself is reached through hooks such as figureCreated, pinchBy,
 * renderMask and forgetFigure. Accepting and cancelling both forget the figure first and leave the
 * mask to their task. The painting helpers at the end draw grips, outlines and handles on the
 * overlay.
 */
#include "masks/oZMaskFigureTool.h"

#include <cmath>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kAllChannels = 15;
constexpr float kPi = 3.1415927f;

using plat::ui::GestureState;

}  // namespace

oZMaskFigureTool::~oZMaskFigureTool() {
  // A single tap may still be waiting for its delay when the tool goes away.
  if (mSingleTapTimer) mSingleTapTimer->invalidate();
}

// ---- Helpers ----

double oZMaskFigureTool::now() {
  return plat::RunLoop::main().clock()->now();
}

std::optional<plat::Point> oZMaskFigureTool::viewPointOf(plat::Point layerPoint) {
  return KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(layerPoint);
}

std::optional<plat::Point> oZMaskFigureTool::layerPointOf(plat::Point viewPoint) {
  return KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(viewPoint);
}

void oZMaskFigureTool::requestRedraw() {
  // Without a delegate the request is simply dropped, as in the two helpers below.
  if (const auto host = delegate()) host->redrawRequired();
}

void oZMaskFigureTool::requestButtonUpdate() {
  if (const auto host = delegate()) host->updateButtons();
}

void oZMaskFigureTool::setGesturesEnabled(bool enabled) {
  if (const auto host = delegate()) host->enableGestureRecognizer(enabled);
}

bool oZMaskFigureTool::gesturesEnabled() const {
  const auto host = delegate();
  // No delegate counts as gestures disabled.
  return host && host->isGestureEnabled();
}

std::shared_ptr<KPMetalImage> oZMaskFigureTool::installTargetWithMaxSide(int maxSide) {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  // Leaves before setMaskTarget, so without a layer image the mask target already installed stays
  // in place.
  if (!layer || !layer->image()) return nullptr;
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(maxSide, layer->image()->size());
  auto target = KPMetalImage::createWithSize(size);
  appData->setMaskTarget(target);
  // A new target starts at 1 in all channels, the same state a cancelled figure is wiped back to.
  // The target is handed to the caller; mRenderTarget is not set here.
  target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  return target;
}

// ---- Quarter turns ----

float oZMaskFigureTool::rotateOrthogonal(float angle) {
  // An angle that is already a quarter turn moves on to the next one, while others snap to the
  // nearest. So pi / 2 is 90 degrees and gives pi, whereas 1.75 is about 100 degrees and gives pi
  // / 2.
  float degrees = angle * 180 / kPi;
  // Brings negative angles into the range the tests below use: -90 becomes 270.
  if (degrees < 0) degrees += 360;
  // Multiples of pi in single precision, as the angle is kept.
  constexpr float kQuarter = 282.74335f / 180, kHalf = 565.4867f / 180, kThreeQuarters = 848.23004f / 180,
                  kWhole = 1130.9734f / 180;
  // These tests must come before the ranges, which would otherwise send 90 degrees back to 90 and
  // the turn would never advance.
  if (isNumberIsAbout(degrees, 0)) return kQuarter;
  if (isNumberIsAbout(degrees, 90)) return kHalf;
  if (isNumberIsAbout(degrees, 180)) return kThreeQuarters;
  if (isNumberIsAbout(degrees, 270)) return kWhole;
  if (isNumberIsAbout(degrees, 360)) return kQuarter;
  if (degrees <= 45) return 0;
  if (degrees <= 135) return kQuarter;
  if (degrees <= 225) return kHalf;
  // A quarter turn backwards points the same way as 270 degrees.
  if (degrees <= 315) return -kQuarter;
  return 0;
}

// ---- Buttons and tasks ----

std::optional<std::string> oZMaskFigureTool::buttonImageForIndex(int index) const {
  // Only accept has an image here; index 0, which buttonPressed takes as cancel, gets none.
  if (index == 1) return std::string("accept");
  return std::nullopt;
}

bool oZMaskFigureTool::isButtonEnabled(int index) const {
  return (index == 0 || index == 1) && figureCreated();
}

void oZMaskFigureTool::acceptFigure() {
  // The flag tells the two ways of forgetting apart: true when the figure is accepted, false when
  // it is cancelled.
  forgetFigure(true);
  setGesturesEnabled(false);
  currentTask_ = kTaskCommit;
  requestRedraw();
  requestButtonUpdate();
}

void oZMaskFigureTool::doApplyFloatingMask() {
  acceptFigure();
}

void oZMaskFigureTool::buttonPressed(int index) {
  // A layer that is not accepted blocks both buttons, and the figure stays as it is.
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  if (index == 1) {
    acceptFigure();
  } else if (index == 0) {
    forgetFigure(false);
    if (cancelDisablesGestures()) setGesturesEnabled(false);
    currentTask_ = kTaskCancel;
    requestRedraw();
    requestButtonUpdate();
  }
}

void oZMaskFigureTool::runMetalTask() {
  // The cases clear currentTask_ before they do their work, so a task set during that work is kept
  // for the next call instead of being wiped afterwards.
  const int task = currentTask_;
  switch (task) {
    case kTaskSetUp:
      currentTask_ = kTaskNone;
      initTool();
      break;
    case kTaskRender:
      currentTask_ = kTaskNone;
      // The figure can be gone by the time the task runs; the mask is then left untouched.
      if (!figureCreated()) break;
      renderMask();
      oZMaskTool::maskModified();
      KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
      break;
    case kTaskCancel:
      // Every figure tool wipes a cancelled preview, so the canvas never
      // keeps showing a figure that can no longer be accepted.
      currentTask_ = kTaskNone;
      if (mRenderTarget) mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
      oZMaskTool::maskModified();
      KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
      break;
    case kTaskCommit:
      currentTask_ = kTaskNone;
      // Unlike the render task this does not ask for figureCreated, because acceptFigure has
      // already called forgetFigure.
      commitMaskAction();
      oZInfoView::showMessage(kAcceptedMessage);
      break;
    default:
      break;
  }
}

// ---- Touches and taps ----

bool oZMaskFigureTool::countTouchesBegan(long touches) {
  // True only while a single finger is down: the first touch gives 1 and true, a second gives 2
  // and false, and two arriving at once give false straight away.
  mNumberOfTouches += touches;
  return mNumberOfTouches <= 1;
}

void oZMaskFigureTool::countTouchesEnded(long touches) {
  // Clamped because a cancel resets the count to 0, and an end arriving after it would otherwise
  // make the count negative and let a later second finger pass as the first.
  mNumberOfTouches = std::max(0L, mNumberOfTouches - touches);
}

void oZMaskFigureTool::countTouchesCancelled() {
  mNumberOfTouches = 0;
  requestButtonUpdate();
}

// Returns false when the touch completed a double tap, true otherwise. A single tap only starts a
// timer, which leaves time for a second tap to turn the pair into a double tap.
bool oZMaskFigureTool::handleTapsAtEndOfTouch(plat::Point viewPoint, bool doubleTapAllowed,
                                              const std::function<bool()>& ownTap) {
  const double t = now();
  const bool still = mMoveCount == 0;
  // The clock counts in seconds and the limit is in milliseconds, hence the factor of 1000.
  if (still && doubleTapAllowed && (t - mLastTapTime) * 1000 < kDoubleTapMilliseconds &&
      oZUtility::distanceOfPointFromPoint(mLastTapPoint, viewPoint) < kDoubleTapDistance) {
    // Stops the first tap's timer, so a double tap does not also switch the gestures. The last tap
    // point and time stay unrefreshed, so a third tap is measured against the first.
    if (mSingleTapTimer) mSingleTapTimer->invalidate();
    mSingleTapTimer.reset();
    if (const auto host = delegate()) host->highlightApplyButton();
    return false;
  }
  // ownTap is asked only for a short touch that did not move; when it returns true it has used up
  // the tap and no timer starts.
  if (still && t - mLastTapBeginTime < kTapSeconds && !(ownTap && ownTap())) {
    if (mSingleTapTimer) mSingleTapTimer->invalidate();
    mSingleTapTimer.reset();
    if (const auto self = weak_from_this().lock())
      mSingleTapTimer = plat::Timer::scheduledWithWeakTarget(kSingleTapDelay, self,
                                                             &oZMaskFigureTool::fireSingleTap, false);
  }
  // Touches that moved or lasted long are recorded too, not just taps.
  mLastTapPoint = viewPoint;
  mLastTapTime = t;
  return true;
}

void oZMaskFigureTool::fireSingleTap() {
  mSingleTapTimer.reset();
  // Without a figure there is no mode to switch, and the tap only causes a redraw.
  if (figureCreated()) {
    const bool enable = !gesturesEnabled();
    setGesturesEnabled(enable);
    oZInfoView::showMessage(enable ? kMaskModeMessage : kImageModeMessage);
  }
  requestRedraw();
}

// ---- Two-finger gestures ----

void oZMaskFigureTool::figureChangedByGesture() {
  requestRedraw();
  // Several changes before the next runMetalTask collapse into one render of the latest figure.
  currentTask_ = kTaskRender;
}

// The recognizer reports the scale since the pinch began, while pinchBy gets a factor for this
// step only: going from 1.2 to 1.5 passes 1 + 0.3 = 1.3.
void oZMaskFigureTool::scaleView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) {
  const auto* pinch = dynamic_cast<plat::ui::PinchGestureRecognizer*>(&recognizer);
  if (!pinch) return;
  const double value = pinch->scale();
  if (recognizer.state() == GestureState::Began) {
    // Began goes on to the code below, so a scale that already differs from 1 is applied at once.
    lastScale = 1;
    gestureCenter = recognizer.locationInView(&view);
  } else if (recognizer.state() == GestureState::Ended) {
    lastScale = 1;
    return;
  }
  if (figureCreated()) {
    pinchBy(1 + (value - lastScale));
    figureChangedByGesture();
  }
  lastScale = value;
}

void oZMaskFigureTool::rotateView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) {
  const auto* rotation = dynamic_cast<plat::ui::RotationGestureRecognizer*>(&recognizer);
  if (!rotation || !handlesRotation()) return;
  const double value = rotation->rotation();
  if (recognizer.state() == GestureState::Began) {
    // Starting from the reported value makes the first step a turn by 0. After that only
    // differences are passed on: from 0.10 to 0.25 turns by 0.15.
    lastRotation = value;
    gestureCenter = recognizer.locationInView(&view);
  } else if (recognizer.state() == GestureState::Ended) {
    lastRotation = 0;
    return;
  }
  if (figureCreated()) {
    rotateBy(value - lastRotation);
    figureChangedByGesture();
  }
  lastRotation = value;
}

void oZMaskFigureTool::moveView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) {
  const auto* pan = dynamic_cast<plat::ui::PanGestureRecognizer*>(&recognizer);
  if (!pan) return;
  const plat::Point value = pan->translationInView(&view);
  // The first and last events only record the translation and move nothing. In between, going from
  // (12, 5) to (15, 4) pans by (3, -1).
  if (recognizer.state() == GestureState::Began || recognizer.state() == GestureState::Ended) {
    lastTransPoint = value;
    return;
  }
  if (figureCreated()) {
    panBy({float(value.x - lastTransPoint.x), float(value.y - lastTransPoint.y)});
    figureChangedByGesture();
  }
  lastTransPoint = value;
}

// ---- Overlay painting ----

void oZMaskFigureTool::drawGripOnContext(plat::graphics::GraphicsContext& context,
                                         const std::optional<plat::graphics::Image>& image, plat::Point point,
                                         float angle) {
  constexpr double kIconRadius = 10, kDiscRadius = 8;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // Moving the origin before rotating makes the grip turn about its own point; the saver undoes
  // both at the end of the scope.
  context.translateBy(point.x, point.y);
  context.rotateBy(angle);
  // The disc first and the tinted icon over it: the same look as filling the
  // icon's square and keeping it where the icon is opaque, without touching
  // what lies under the square on the overlay.
  context.setFillColor(plat::graphics::Color::white());
  context.fillEllipseInRect({-kDiscRadius, -kDiscRadius, 2 * kDiscRadius, 2 * kDiscRadius});
  if (image) {
    context.drawImage(image->tintedAsTemplate(oZSettings::getSettings().getSchemeColorPrimary()),
                      {-kIconRadius, -kIconRadius, 2 * kIconRadius, 2 * kIconRadius});
  }
}

void oZMaskFigureTool::strokeFigurePath(plat::graphics::GraphicsContext& context,
                                        const plat::graphics::Path& path, double whiteAlpha, bool dashed) {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setShouldAntialias(true);
  // A wide, translucent stroke goes down first and the thin white one on top of it, leaving 1.5
  // units of tint on either side.
  context.setStrokeColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.4));
  context.setLineWidth(4);
  context.stroke(path);
  context.setStrokeColor(plat::graphics::Color::white(whiteAlpha));
  context.setLineWidth(1);
  // Set after the wide stroke, so only the white line is dashed.
  if (dashed) context.setLineDash(0, {3});
  context.stroke(path);
}

void oZMaskFigureTool::drawHandleOnContext(plat::graphics::GraphicsContext& context, plat::Point point,
                                           double radius, bool fill) {
  const plat::Rect disc{point.x - radius, point.y - radius, 2 * radius, 2 * radius};
  {
    plat::graphics::GraphicsContext::StateSaver saver(context);
    // Erases whatever the overlay already holds under the handle, such as a figure line running
    // through it. The inner scope restores the blend mode before the outline is stroked.
    context.setBlendMode(plat::graphics::BlendMode::Clear);
    context.fillEllipseInRect(disc);
  }
  strokeFigurePath(context, plat::graphics::Path::ellipseInRect(disc), 0.8);
  if (!fill) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setFillColor(oZSettings::getSettings().getSchemeColorPrimary());
  // Inset by 1 on each side to stay clear of the white outline: a radius of 6 gives a disc 12
  // across and a fill 10 across.
  context.fillEllipseInRect(
      {disc.origin.x + 1, disc.origin.y + 1, disc.size.width - 2, disc.size.height - 2});
}
