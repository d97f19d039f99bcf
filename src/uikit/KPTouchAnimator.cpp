/*
 * Places a touch marker on the top-most screen's view and at once hands it to KPTouchWatcher,
 * whose burst removes it and then runs the completion.
 */
#include "uikit/KPTouchAnimator.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchWatcher.h"
#include "uikit/NRTouch.h"

void KPTouchAnimator::animateTouchOnViewAtPointCompletionHandler(const plat::ui::View& view,
                                                                 plat::Point point,
                                                                 std::function<void()> completion) {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("Touch animation: no top-most screen to show it on");
    // Without a screen the completion still runs, but before this call returns, so callers must
    // cope with both timings.
    if (completion) completion();
    return;
  }
  const auto host = top->view();
  const auto image = oZUtility::imageNamed("NRTouchImage");
  if (!image) plat::logWarning("No resource image \"NRTouchImage\"");
  // The marker becomes a child of the host, so the point is converted to its coordinates. A
  // missing picture yields an empty marker image, and the burst and completion still take place.
  const auto marker = nrtouch::makeMarker(image.value_or(plat::graphics::Image()),
                                          view.convertPointToView(point, host.get()));
  host->addSubview(marker);
  KPTouchWatcher::removeView(marker, std::move(completion));
}

void KPTouchAnimator::animateTouchOnViewCompletionHandler(const plat::ui::View& view,
                                                          std::function<void()> completion) {
  const plat::Rect bounds = view.bounds();
  animateTouchOnViewAtPointCompletionHandler(view, {bounds.midX(), bounds.midY()}, std::move(completion));
}
