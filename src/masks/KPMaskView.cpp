/*
 * Stands between the user's fingers and the current mask tool. Touch events run through forward,
 * which tells the host, filters, converts the position and calls the tool's matching hook;
 * two-finger gestures reach the tool through handlers made in installGestureRecognizers. After a
 * hook has run, the view marks itself for display, and draw later sets up the layer's frame and
 * lets the same tool paint. Tool and host are held weakly, so they are looked up again for each
 * use and may be absent.
 */
#include "masks/KPMaskView.h"

#include <fmt/format.h>
#include <cmath>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskViewDelegate.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/oZInfoView.h"

using plat::ui::GestureRecognizer;

namespace {

// Stamps lastActivityTime_; the limit on moves uses the times of the events instead.
double now() {
  return plat::RunLoop::main().clock()->now();
}

double distance(plat::Point a, plat::Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

// Two-finger pans take their touches alone; pinch and rotation go together.
class KPMaskView::RecognizerDelegate : public plat::ui::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                           GestureRecognizer&) override {
    return dynamic_cast<plat::ui::PanGestureRecognizer*>(&recognizer) == nullptr;
  }
};

KPMaskView::KPMaskView(plat::Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
  // The locked copy is refreshed here, in setFrame and in layoutSubviews, so that it follows the
  // view's size.
  setViewBounds(bounds());
}

void KPMaskView::setFrame(const plat::Rect& frame) {
  View::setFrame(frame);
  setViewBounds(bounds());
}

void KPMaskView::layoutSubviews() {
  View::layoutSubviews();
  setViewBounds(bounds());
}

// Returns a copy made under the lock, so a caller gets a whole rectangle from a single write.
plat::Rect KPMaskView::viewBounds() const {
  std::scoped_lock guard(boundsLock_);
  return viewBounds_;
}

void KPMaskView::setViewBounds(const plat::Rect& bounds) {
  std::scoped_lock guard(boundsLock_);
  viewBounds_ = bounds;
}

// ---- Gestures ----

void KPMaskView::installGestureRecognizers() {
  setUserInteractionEnabled(true);
  if (!recognizerDelegate_) recognizerDelegate_ = std::make_shared<RecognizerDelegate>();
  // The view owns the recognizers, so a strong reference in their handlers would keep it alive
  // through a cycle. shared_from_this also means the view must already be owned by a shared_ptr
  // when this method is called.
  const std::weak_ptr<KPMaskView> weakSelf = std::static_pointer_cast<KPMaskView>(shared_from_this());
  // Builds a handler around a pointer to a tool method. The tool is looked up when the gesture
  // fires, so changing tools needs no new recognizers, and a gesture without a tool is dropped.
  const auto route = [weakSelf](void (oZMaskTool::*hook)(GestureRecognizer&, plat::ui::View&)) {
    return [weakSelf, hook](GestureRecognizer& recognizer) {
      const auto self = weakSelf.lock();
      const auto tool = self ? self->maskTool() : nullptr;
      if (tool) ((*tool).*hook)(recognizer, *self);
    };
  };
  mPinchRecognizer = GestureRecognizer::make<plat::ui::PinchGestureRecognizer>(route(&oZMaskTool::scaleView));
  mRotationRecognizer =
      GestureRecognizer::make<plat::ui::RotationGestureRecognizer>(route(&oZMaskTool::rotateView));
  auto pan = GestureRecognizer::make<plat::ui::PanGestureRecognizer>(route(&oZMaskTool::moveView));
  // Exactly two fingers, which leaves one-finger drags to the touch methods.
  pan->setMinimumNumberOfTouches(2);
  pan->setMaximumNumberOfTouches(2);
  mPanRecognizer = pan;
  for (const auto& recognizer : {mPinchRecognizer, mRotationRecognizer, mPanRecognizer}) {
    recognizer->setDelegate(recognizerDelegate_);
    addGestureRecognizer(recognizer);
  }
  isGestureEnabled_ = true;
}

void KPMaskView::uninstallGestureRecognizers() {
  setUserInteractionEnabled(false);
  // Goes over pointers to the members, so that reset clears the members themselves and not copies
  // of them.
  for (auto* recognizer : {&mPinchRecognizer, &mRotationRecognizer, &mPanRecognizer}) {
    if (*recognizer) removeGestureRecognizer(*recognizer);
    recognizer->reset();
  }
  isGestureEnabled_ = false;
}

// ---- Touches ----

void KPMaskView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  forward(Phase::Began, touches, event.timestamp());
}

void KPMaskView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  forward(Phase::Moved, touches, event.timestamp());
}

void KPMaskView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  forward(Phase::Ended, touches, event.timestamp());
}

void KPMaskView::touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  forward(Phase::Cancelled, touches, event.timestamp());
}

void KPMaskView::forward(Phase phase, const plat::ui::TouchList& touches, double eventTime) {
  const auto host = delegate();
  // Comes before the filters below, so the host hears of an end even when no tool will.
  if (phase == Phase::Ended && host) host->maskViewTouchEnded();
  if (ignoreTouch_) {
    if (phase == Phase::Ended && host) host->maskViewTouched();
    return;
  }
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || layer->hidden()) {
    // Shown at the end of a touch, so that dragging over a hidden layer does not bring the message
    // up with every move.
    if (phase == Phase::Ended && layer) oZInfoView::showMessage(oZMaskTool::kHiddenLayerMessage);
    return;
  }
  if (phase == Phase::Moved) {
    // Stamped before the limit, so a dropped move still counts as activity.
    lastActivityTime_ = now();
    // By when the moves happened: a move handled late, after the main
    // thread was busy, is no closer to the next than the finger was.
    if (eventTime - mLastDrawTime < kMoveInterval) return;
    // Measured from the last move let through, not from the last one received. With the interval
    // at about 0.0143 s and moves at 10.000, 10.008 and 10.016, the second is dropped (0.008) and
    // the third passes (0.016). Other phases are not limited, so a tool does not lose a begin or
    // an end this way.
    mLastDrawTime = eventTime;
  }
  if (touches.empty()) return;
  // The first touch alone gives the position; the others reach the tool as a count.
  const auto& touch = touches.front();
  const auto point = KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(
      touch->locationInView(this));
  const auto tool = maskTool();
  if (!point || !tool) return;
  // Set before the hook runs, because hooks read the touch from the tool, as KPPaintedStrokeTool
  // does for its loupe.
  tool->setMTouch(touch);
  tool->setMImagePoint(*point);
  const auto count = long(touches.size());
  switch (phase) {
    case Phase::Began:
      tool->touchesBeganAndTouches(*point, count);
      break;
    case Phase::Moved:
      tool->touchesMovedAndTouches(*point, count);
      break;
    case Phase::Ended:
      tool->touchesEndedAndTouches(*point, count);
      break;
    case Phase::Cancelled:
      tool->touchesCancelledAndTouches(*point, count);
      break;
  }
  oZMaskTool::maskModified();
  setNeedsDisplay();
  // Stamped again, so the time spent inside the hook does not count as idle.
  lastActivityTime_ = now();
}

// ---- Overlay ----

void KPMaskView::draw(plat::graphics::GraphicsContext& context) {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  // Without a stack the values become 0 and -1, which fail the check below and show up as such in
  // the logged event.
  const int count = stack ? stack->numberOfLayers() : 0;
  const int index = stack ? stack->currentLayerIndex() : -1;
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  if (!layer || index < 0 || index >= count) {
    plat::Analytics::logEvent(
        "draw_rect_layer_error",
        plat::Value::dictionary({{"N", fmt::format("{}", count)},
                                 {"I", fmt::format("{}", index)},
                                 {"T", fmt::format("{}", appData->currentMaskToolIndex())}}));
    return;
  }
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // Three corners of the layer, projected into the view. The lengths of the two edges give its
  // size on screen even when it is turned, since distance ignores direction.
  const auto origin = ui->convertLayerPointToViewPointForLayer({0, 0}, index);
  const auto right = ui->convertLayerPointToViewPointForLayer({1, 0}, index);
  const auto down = ui->convertLayerPointToViewPointForLayer({0, 1}, index);
  const auto tool = maskTool();
  const auto target = appData->maskTarget();
  if (!origin || !right || !down || !tool || !target) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // A tool that returns true has set its own transform. Otherwise the context's origin moves to
  // the layer's top-left corner and turns with the layer, except in the view of the layer alone,
  // where no angle is applied.
  if (!tool->transformContext(context)) {
    context.translateBy(origin->x, origin->y);
    if (!appData->viewOnlyLayer()) context.rotateBy(layer->blendInfo().angle);
  }
  const plat::Size targetSize = target->size();
  // View points per mask target pixel: a layer 400 points wide on screen with a target 1024 pixels
  // wide gives about 0.39. The tool multiplies its target coordinates by this.
  const plat::Size drawScale{distance(*origin, *right) / targetSize.width,
                             distance(*origin, *down) / targetSize.height};
  tool->drawOnContextWithDrawScaleZoomScaleAndCanvasSize(context, drawScale, ui->zoomInfo().zoomScale,
                                                         viewBounds().size);
}
